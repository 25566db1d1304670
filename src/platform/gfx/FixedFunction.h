#pragma once
// The fixed-function pipeline in GLSL 330: keys taken from the device state,
// the shaders generated from them (and kept, one per key), and the preludes
// that join a caller's GLSL stage to a generated one. Only strings here; the
// GL device compiles and links them.
//
// What is emulated: world, view and projection transforms; lighting in view
// space with up to 30 directional, point and spot lights (normals by the
// inverse transpose of world * view, normalised only with NORMALIZENORMALS),
// material colour sources, global ambient; linear, exp and exp2 vertex fog on
// view-space z; pre-transformed vertices in pixels; texture stages 0 to 2
// with their operations and arguments; specular add; alpha test.
//
// The generated shaders carry only the code the state in use needs: the fog
// mode, the alpha test's function and the number of lights of each kind are
// part of the keys, so a shader never branches on them at run time (on a
// software rasteriser both sides of a branch cost).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

struct GfxDeviceState;

// Attribute locations of the vertex inputs.
enum GfxAttribute : uint32_t {
    GFXATTR_POSITION = 0,
    GFXATTR_NORMAL = 1,
    GFXATTR_DIFFUSE = 2,
    GFXATTR_SPECULAR = 3,
    GFXATTR_TEX0 = 4,
    GFXATTR_TEX1 = 5,
    GFXATTR_COUNT = 6,
};
const char* GfxAttributeName(GfxAttribute attribute);

// The stages of the fixed-function fragment processing that are generated.
constexpr uint32_t GFX_FF_STAGES = 3;

struct GfxFFVertexKey {
    bool pretransformed = false;
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    bool lighting = false;
    bool specular = false;         // SPECULARENABLE
    bool localViewer = true;
    bool normalizeNormals = false;
    uint8_t diffuseSource = 0;     // material source actually used (vertex colour missing: MATERIAL)
    uint8_t ambientSource = 0;
    uint8_t specularSource = 0;
    uint8_t emissiveSource = 0;
    uint8_t fogMode = GFXFOG_NONE;  // the mode the fog parameters say (GfxFogModeOf)
    // Enabled lights of each kind, in the order the light uniforms hold them
    // (see GfxShaderLights); all zero without lighting.
    uint8_t directionalLights = 0;
    uint8_t pointLights = 0;
    uint8_t spotLights = 0;

    std::string Encode() const;
};

struct GfxFFStageKey {
    uint8_t colorOp = GFXTOP_DISABLE;
    uint8_t colorArg[3] = {};      // arg0, arg1, arg2
    uint8_t alphaOp = GFXTOP_DISABLE;
    uint8_t alphaArg[3] = {};
    uint8_t texCoord = 0;          // 0: v_tex0, 1: v_tex1
    uint8_t textureKind = 0;       // 0 none, 1 2D, 2 cube
    bool toTemp = false;           // RESULTARG TEMP
};

// What d3d_finish does after the colour is made: the fog and the alpha test
// the state asks for. Generated stages and callers' stages alike are made
// for one such key, so the finish never branches on it at run time.
struct GfxFFFinishKey {
    bool fog = false;              // a fog mode is on
    uint8_t alphaFunc = GFXCMP_ALWAYS;  // ALWAYS when the test is off; NEVER for unknown functions

    std::string Encode() const;
};

struct GfxFFFragmentKey {
    GfxFFStageKey stages[GFX_FF_STAGES];
    uint32_t stageCount = 0;       // stages before the first disabled one
    bool specularAdd = false;
    GfxFFFinishKey finish;

    std::string Encode() const;
};

// The fog mode in effect: the table mode if set, else the vertex mode; none
// when fog is off or the mode is unknown.
uint32_t GfxFogModeOf(const GfxDeviceState& state);
// The enabled lights (at most GFX_MAX_ACTIVE_LIGHTS) as the light uniforms
// hold them: directional lights first, then point, then spot lights, each
// kind in index order.
std::vector<GfxLight> GfxShaderLights(const GfxDeviceState& state);

GfxFFVertexKey GfxMakeVertexKey(const GfxDeviceState& state);
GfxFFFinishKey GfxMakeFinishKey(const GfxDeviceState& state);
GfxFFFragmentKey GfxMakeFragmentKey(const GfxDeviceState& state);

// Complete shaders ("#version 330 core" first).
std::string GfxGenerateVertexShader(const GfxFFVertexKey& key);
std::string GfxGenerateFragmentShader(const GfxFFFragmentKey& key);
// A caller's stage with the prelude in front (see GfxDevice.h).
std::string GfxWrapVertexStage(const std::string& source);
// The fragment stage's d3d_finish does what the key says.
std::string GfxWrapFragmentStage(const std::string& source, const GfxFFFinishKey& finish);

// Names of the uniforms the device sets (beside the caller's own).
extern const char* const kGfxSamplerUniforms[GFX_FF_STAGES];  // d3d_Texture0..2 for the generated stages

// The generated sources, made once per key.
class GfxFixedFunctionCache
{
public:
    const std::string& VertexShader(const GfxFFVertexKey& key, std::string* encodedKey = nullptr);
    const std::string& FragmentShader(const GfxFFFragmentKey& key, std::string* encodedKey = nullptr);
    size_t Size() const { return m_vertex.size() + m_fragment.size(); }

private:
    std::map<std::string, std::string> m_vertex;
    std::map<std::string, std::string> m_fragment;
};
