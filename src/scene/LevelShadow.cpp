#include "scene/LevelShadow.h"

#include <vector>

MATRIX LevelShadowMatrix;
uint32_t g_levelShadowGeneration = 0;

namespace
{
std::vector<MATRIX>& Generations()
{
    static std::vector<MATRIX> generations(1, MATRIX());
    return generations;
}

void StartGeneration()
{
    Generations().push_back(LevelShadowMatrix);
    g_levelShadowGeneration = uint32_t(Generations().size() - 1);
}
}

void SetLevelShadowLight(const VECTOR3& direction)
{
    const VECTOR4 light(direction, 0.0f);
    const PLANE ground(0.0f, 0.0f, -1.0f, 0.5f);
    MatrixShadow(&LevelShadowMatrix, &light, &ground);
    StartGeneration();
}

void ClearLevelShadowMatrix()
{
    LevelShadowMatrix = MATRIX();
    StartGeneration();
}

const MATRIX& LevelShadowMatrixOf(uint32_t generation)
{
    const std::vector<MATRIX>& generations = Generations();
    return generations[generation < generations.size() ? generation : generations.size() - 1];
}
