#pragma once
// One day-cycle state of the sky (a block of the settings file). The sky's
// working copies (the state shown, its overcast variant and the rates toward
// the next block) are the same record.
#include <cstdint>
#include <vector>

#include "platform/gfx/math/Math3D.h"

struct SkyState {
    // The dome's colour gradient, red, green, blue in 0..255, horizon first.
    std::vector<VECTOR3> points;
    float duration = 0.0f;
    float spare = 0.0f;
    float domeAngle = 0.0f; // radians; kept, never drawn
    float domeAlpha = 0.0f;
    // One entry per sky body.
    std::vector<float> orbitAngles;
    std::vector<float> scales;
    std::vector<int32_t> effectIndexes;
    std::vector<int32_t> textureSteps;
    VECTOR3 ambient;
    VECTOR3 sun;
    VECTOR3 extra2; // kept, never used
    VECTOR3 extra1; // kept, never used
    VECTOR3 fog;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    float extraValue = 0.0f; // kept, never used
    int32_t bright = 0;
    // The component (0 red, 1 green, 2 blue) the overcast variant is made from.
    int32_t overcastChannel = 0;
};
