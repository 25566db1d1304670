#pragma once
// The planar shadow projection of the level's light, which grows the bounds
// of shadow-casting objects by where their shadow falls. The level sets it
// once when it loads; before any level it is all zeros, and a zero matrix
// grows nothing.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

extern MATRIX LevelShadowMatrix;

// The projection of the direction light (x, y, z, 0) onto the plane z = 0.5
// (plane (0, 0, -1, 0.5)).
void SetLevelShadowLight(const VECTOR3& direction);
// Back to all zeros (no level).
void ClearLevelShadowMatrix();
// Every change of the matrix above starts a generation; the matrix of each
// is kept, so a box worked out after a change is grown as it was when its
// object moved. Generation 0 is the zero matrix before any level.
// Read at every update of every part, so it is inline.
inline uint32_t LevelShadowGeneration()
{
    extern uint32_t g_levelShadowGeneration;
    return g_levelShadowGeneration;
}
const MATRIX& LevelShadowMatrixOf(uint32_t generation);
