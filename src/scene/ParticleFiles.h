#pragma once
// The four particle data files read into plain records:
//   "Data\particles.dat", "Data\spots.dat": one template per line, nine
//     fields separated by single spaces (two spaces give an empty field):
//     name texture effect columns rows frames flag kind keys, where keys is
//     empty or "a:r:g:b:size" keys separated by ",";
//   "Data\particlesystems.dat": one emitter description per line, seventeen
//     fields separated by single spaces: name template lifetime size growth
//     fade speed spread dx dy dz ax ay az jx jy jz;
//   "Data\flames.dat": one flame per line, "desc1,desc2;interval;lifetime;damage".
// A line with a missing or malformed field is reported to the message log
// with the file name and line number and skipped; the other lines load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/Particle.h"

// One colour and size key; the colour channels run from 0 to 1.
struct ParticleKey {
    float alpha = 0.0f, red = 0.0f, green = 0.0f, blue = 0.0f, size = 0.0f;
};

struct ParticleTemplateLine {
    std::string name;
    std::string texture;
    std::string effect;
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t frames = 1;
    uint8_t flag = 0;
    int32_t kind = 0; // the material's pass key is kind + a base of the file
    std::vector<ParticleKey> keys;
};

struct NamedParticleSystemDesc {
    std::string name;
    ParticleSystemDesc desc;
};

struct FlameLine {
    // False for a line that could not be read: it keeps its place, so the
    // flame types of the later lines still name their own lines.
    bool valid = false;
    std::vector<std::string> descriptions;
    float interval = 0.0f;
    float lifetime = 0.0f; // 0 or less: endless
    float damage = 0.0f;
};

void ReadParticleTemplates(const char* text, size_t length, const std::string& fileName,
                           std::vector<ParticleTemplateLine>* out);
void ReadParticleSystemDescs(const char* text, size_t length, const std::string& fileName,
                             std::vector<NamedParticleSystemDesc>* out);
void ReadFlameLines(const char* text, size_t length, const std::string& fileName, std::vector<FlameLine>* out);

// A whole finite number in the standard notation (a leading "+" or "-",
// digits with an optional fraction and exponent); false for anything else.
bool ParseParticleFloat(const std::string& text, float* out);
// A number as above, its fraction dropped; false outside the int32 range.
bool ParseParticleInt(const std::string& text, int32_t* out);
