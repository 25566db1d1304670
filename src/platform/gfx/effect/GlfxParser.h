#pragma once
// The parser of our effect files ("glfx"): the shape of an extension-library
// effect file with GLSL in place of HLSL.
//
//   // glfx 1
//   shared float4 g_vLight, g_vAmbient;  float SpeedRatio = 0;  texture tex0;
//   glsl_vertex VS {{ ...GLSL... }}
//   glsl_fragment PS {{ ...GLSL... }}
//   technique Name { pass P0 { FragmentProgram = PS; ZEnable = false; Texture[0] = <tex0>; } }
//
// The first line must be the marker; without it the file is not ours. This
// step only checks syntax: state names and values are resolved when the
// effect is built. Every error names its line.
#include <cstddef>
#include <string>
#include <vector>

enum class GlfxType { Float, Float2, Float3, Float4, Float4x4, Int, Bool, Texture };

// Number of scalar values the type holds (0 for a texture).
int GlfxTypeSize(GlfxType type);
const char* GlfxTypeName(GlfxType type);

struct GlfxParameter
{
    std::string Name;
    GlfxType Type = GlfxType::Float;
    bool Shared = false;
    std::vector<double> Init; // empty, or exactly GlfxTypeSize values
    int Line = 0;
};

enum class GlfxStage { Vertex, Fragment };

struct GlfxProgram
{
    std::string Name;
    GlfxStage Stage = GlfxStage::Vertex;
    std::string Source; // the text between the double braces
    int Line = 0;       // line on which Source starts
};

enum class GlfxValueKind { Identifier, Number, Reference };

struct GlfxStateValue
{
    GlfxValueKind Kind = GlfxValueKind::Number;
    std::string Text; // identifier, referenced parameter, or the number as written
    double Number = 0;
};

struct GlfxAssignment
{
    std::string State;
    int Index = -1; // State[Index]; -1 when not indexed
    GlfxStateValue Value;
    int Line = 0;
};

struct GlfxPass
{
    std::string Name;
    std::vector<GlfxAssignment> States;
    int Line = 0;
};

struct GlfxTechnique
{
    std::string Name;
    std::vector<GlfxPass> Passes;
    int Line = 0;
};

struct GlfxFile
{
    std::vector<GlfxParameter> Parameters; // in declaration order
    std::vector<GlfxProgram> Programs;
    std::vector<GlfxTechnique> Techniques;
};

// True when the first line is the format marker.
bool GlfxHasMarker(const char* text, size_t size);

// Parses a whole file. On failure `error` holds "line N: what".
bool GlfxParse(const char* text, size_t size, GlfxFile* file, std::string* error);
