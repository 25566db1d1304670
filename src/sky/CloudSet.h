#pragma once
// One cloud set: particles read from a set file, scaled and turned about z
// as the layer file says, with the set's fade state. The sky keeps clouds
// as data only; nothing draws them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"

class CPSkyText;
class CloudSet;

struct CloudParticle {
    VECTOR3 position;
    int32_t valueA = 0;
    int32_t valueB = 0;
    float valueC = 0.0f;
    // From the set's point k to the particle, normalised (0 when k names no
    // point or the two coincide).
    VECTOR3 direction;
    float sizeA = 0.0f;
    float sizeB = 0.0f;
    CloudSet* owner = nullptr;
};

class CloudSet
{
public:
    virtual ~CloudSet() = default;

    // Reads a set file's lines: its points and particles scaled by scale and
    // turned about z by angle (radians), then the eight closing values.
    void Read(CPSkyText& text, float scale, float angle);

    std::vector<CloudParticle> particles;
    float fadeValue1 = 0.0f;
    float fadeValue2 = 255.0f;
    bool fadingOut = false;
    bool fadingIn = false;
    float valueB = 20.0f;
    float valueA = 20.0f;
    float spare[3] = {0.0f, 0.0f, 0.0f};
    float valuesCtoH[6] = {128.0f, 128.0f, 128.0f, 128.0f, 128.0f, 128.0f};
    float halfWidth = 0.0f;
    float extent = 0.0f;
    VECTOR3 position;
    bool updateFlag1 = false;
    float scale = 1.0f;
    float angle = 0.0f;
    VECTOR3 filePosition;
    bool updateFlag2 = false;
};
