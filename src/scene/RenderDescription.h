#pragma once
// A model description (".rdf") read into plain records.
//
// The first line is "anything=<model value>": a mesh file name, "anim"
// followed by ";"-separated "name,file" entries, or "empty". The model value
// keeps its letter case; every later line is lower-cased. "[name]" opens the
// section of the part of that name; "key=value" lines either add to the
// model (the model keys, recognised anywhere) or describe the current part.
// Model-key values are fields separated by "," with double quotes keeping a
// field whole; a missing or malformed number reads as 0.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"

// Key -> value of one part, both lower case.
using RenderSection = std::map<std::string, std::string>;

struct SpriteLine {
    std::string name;
    VECTOR3 position;
    float halfSize = 0.0f;
    std::string parent;
    // Set when the tenth field (the fade angle) is there and not empty.
    bool hasDirection = false;
    VECTOR3 direction;
    float fadeAngle = 0.0f;
};

struct LightLine {
    std::string name;
    std::string parent;
    VECTOR3 position;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    float attenuation = 0.0f; // the linear term
    float range = 0.0f;
};

struct ParticleSystemLine {
    std::string name;
    std::string parent;
    VECTOR3 position;
    float interval = 0.0f;                 // seconds
    std::vector<std::string> descriptions; // emitter names, in order
};

struct LodLine {
    std::string model; // a description name, or "null" for nothing
    int32_t distance = 0;
};

struct RenderDescription {
    std::string modelValue;
    std::map<std::string, RenderSection> sections;
    // In file order.
    std::vector<SpriteLine> sprites;
    std::vector<LightLine> lights;
    std::vector<ParticleSystemLine> particleSystems;
    std::vector<LodLine> lods;
    std::vector<VECTOR3> lineKeyPoints;
    // The last line of each wins; empty when absent.
    std::string lineColor;
    std::string description;
    std::string shadowTextures;
};

// Reads a description's text. Lines that cannot mean anything (a key the
// format does not know, a "vertexeffect" entry with an unknown word or the
// wrong number of parameters, "[]", a part key before any section) are
// reported to the message log with the file name and line number and
// skipped; the rest of the text is still read.
void ParseRenderDescription(const char* text, size_t length, const std::string& fileName, RenderDescription* out);

// The fields of a model-key value: split at "," with quotes kept whole.
std::vector<std::string> SplitDescriptionFields(const std::string& value);
// "linecolor": unsigned hexadecimal without a prefix; 0 when unreadable.
uint32_t ParseLineColor(const std::string& value);
// The standard conversions: missing or malformed text reads as 0.
float DescriptionFloat(const std::vector<std::string>& fields, size_t index);
int32_t DescriptionInt(const std::vector<std::string>& fields, size_t index);
