#include "scene/LevelShadow.h"

MATRIX LevelShadowMatrix;

void SetLevelShadowLight(const VECTOR3& direction)
{
    const VECTOR4 light(direction, 0.0f);
    const PLANE ground(0.0f, 0.0f, -1.0f, 0.5f);
    MatrixShadow(&LevelShadowMatrix, &light, &ground);
}

void ClearLevelShadowMatrix() { LevelShadowMatrix = MATRIX(); }
