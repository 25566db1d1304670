// Roads of small triangles through the level's collision grid, as the game
// steps them: the grid lists hundreds of triangles in each 4-unit cell, and
// a body's query must still hand the engine every triangle under it; and
// a wall of boxes stood on a sloping road of the same kind.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "PhysicsTestHelpers.h"
#include "physics/LevelCollision.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Solver.h"
#include "scene/LogCapture.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr const char* kCapLine = "triangle query reached";

// A square road of `cells` x `cells` quads of the given side from (x0, y0),
// each split along its (i, j)-(i + 1, j + 1) diagonal, heights from `height`.
template <class Height>
struct Road
{
    Road(float x0, float y0, float side, int cells, Height height) : x0(x0), y0(y0), side(side), cells(cells), h(height)
    {
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i)
            {
                CPVertex v;
                v.x = x0 + side * float(i);
                v.y = y0 + side * float(j);
                v.z = h(v.x, v.y);
                vertices.push_back(v);
            }
        const int row = cells + 1;
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i)
            {
                const int a = j * row + i, b = a + 1, c = a + row + 1, d = a + row;
                for (int k : {a, b, c, a, c, d})
                    indices.push_back(uint16_t(k));
            }
    }
    // The surface under (x, y) as the triangles lie.
    float SurfaceAt(float x, float y) const
    {
        const float fx = (x - x0) / side, fy = (y - y0) / side;
        const float i = std::floor(fx), j = std::floor(fy), u = fx - i, v = fy - j;
        const float ax = x0 + side * i, ay = y0 + side * j;
        const float a = h(ax, ay), b = h(ax + side, ay), c = h(ax + side, ay + side), d = h(ax, ay + side);
        return u >= v ? a + u * (b - a) + v * (c - b) : a + v * (d - a) + u * (c - d);
    }
    float x0, y0, side;
    int cells;
    Height h;
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
};

// The game's triangle query: the level grid into a buffer of its capacity.
CPLevelCollision* g_level = nullptr;
std::vector<int32_t> g_gathered;
void LevelQuery(const VECTOR3& boxMin, const VECTOR3& boxMax, const int32_t** indices,
                const StaticTriangle** triangles, const float** vertices, int32_t* indexCount, int32_t* triangleCount,
                PhysicsBody*)
{
    *indexCount = g_level->Query(boxMin, boxMax, g_gathered);
    *indices = g_gathered.data();
    *triangles = g_level->GetTriangles();
    *vertices = g_level->GetVertices();
    *triangleCount = g_level->GetTriangleCount();
}

MATRIX Identity() { return MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

class LevelWorld
{
public:
    template <class Height>
    explicit LevelWorld(const Road<Height>& road)
    {
        EXPECT_TRUE(m_level.Build(road.vertices, road.indices, Identity()));
        g_level = &m_level;
        g_gathered.reserve(CPLevelCollision::kQueryCapacity);
        PhysicsSizeInfo size;
        size.rigidBodiesCount = 300;
        size.geometriesCount = 310;
        size.overlapPairsCount = 4000;
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -9.8f);
        world = CreatePhysicsWorld(&size, nullptr, &params);
        m_stage = new NarrowPhaseStage(*world);
        EXPECT_TRUE(InstallSolverStages(*world));
        world->SetMaterial(0, 0.5f, 0.0f);
        world->SetTriangleQueryCallback(LevelQuery);
    }
    ~LevelWorld()
    {
        DestroyPhysicsWorld(world);
        delete m_stage;
        g_level = nullptr;
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            world->Step(kStep, 1);
    }

    PhysicsWorld* world = nullptr;

private:
    CPLevelCollision m_level;
    NarrowPhaseStage* m_stage = nullptr;
};

QUATERNION Yaw(float angle) { return QUATERNION(0, 0, std::sin(0.5f * angle), std::cos(0.5f * angle)); }
}  // namespace

// A car-sized box dropped from half a metre onto flat floors whose cells
// list from 8 up to some 500 triangles, across the borders of four cells:
// it comes to rest on the floor at every density. The densest floors make
// the query reach its capacity, which the level reports once.
TEST(DenseRoad, BoxRestsOnFlatFloorsOfEverySize)
{
    struct Case
    {
        float side;
        bool capped;
    };
    for (const Case c : {Case{2.0f, false}, Case{1.0f, false}, Case{0.5f, true}, Case{0.25f, true}})
    {
        SCOPED_TRACE(testing::Message() << c.side << " m triangles");
        scene_test::LogCapture log;
        const Road road(-8.0f, -8.0f, c.side, int(std::lround(16.0f / c.side)), [](float, float) { return 0.0f; });
        LevelWorld scene(road);
        RigidBody* box = AddBoxBody(*scene.world, VECTOR3(2, 4, 1), VECTOR3(0.1f, 0.2f, 1.0f), Yaw(0.3f));
        scene.Run(240);
        EXPECT_TRUE(box->IsResting());
        EXPECT_GT(box->GetPosition().z, 0.48f) << "sunk into the floor";
        EXPECT_LT(box->GetPosition().z, 0.51f);
        EXPECT_GT(std::fabs(box->state.transform._33), std::cos(1.0f * 3.14159265f / 180.0f)) << "tilted";
        EXPECT_EQ(log.Count(kCapLine), c.capped ? 1u : 0u);
    }
}

// 200 car-sized boxes dropped from 1 to 3 m onto a bumpy road of 0.25 m
// triangles (130,050 of them): none ends below its surface.
TEST(DenseRoad, TwoHundredBoxesStayOnABumpyRoadOfQuarterMetreTriangles)
{
    auto height = [](float x, float y) {
        return 0.35f * std::sin(0.9f * x) * std::cos(0.7f * y) + 0.2f * std::sin(0.37f * x + 0.5f * y);
    };
    const Road road(-31.875f, -31.875f, 0.25f, 255, height);
    scene_test::LogCapture log;
    LevelWorld scene(road);
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> jitter(-0.4f, 0.4f), drop(1.0f, 3.0f), turn(-3.1f, 3.1f);
    std::vector<RigidBody*> boxes;
    for (int k = 0; k < 200; ++k)
    {
        const float x = -24.0f + 3.7f * float(k % 14) + jitter(rng), y = -26.0f + 3.7f * float(k / 14) + jitter(rng);
        boxes.push_back(AddBoxBody(*scene.world, VECTOR3(2, 4, 1),
                                   VECTOR3(x, y, road.SurfaceAt(x, y) + 0.5f + drop(rng)), Yaw(turn(rng))));
    }
    scene.Run(240);
    int below = 0;
    for (size_t k = 0; k < boxes.size(); ++k)
    {
        const VECTOR3& p = boxes[k]->GetPosition();
        ASSERT_LT(std::fmax(std::fabs(p.x), std::fabs(p.y)), 31.0f) << "box " << k << " left the road";
        if (p.z < road.SurfaceAt(p.x, p.y))
        {
            ++below;
            ADD_FAILURE() << "box " << k << " is under the road at (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
    }
    EXPECT_EQ(below, 0);
    EXPECT_EQ(log.Count(kCapLine), 1u) << "the level reports its first capped query once";
}

// A wall of 10 columns of 3 unit boxes, face on face, stood on a road that
// climbs at 5 degrees: it is at rest within half a second and stays where it
// was put. Were the side contacts between neighbours to take the supports
// under a box, it would tip on what was left and the whole row would rock
// for over a second before it came to rest.
TEST(DenseRoad, AWallOfTouchingBoxesOnASlopeRestsAtOnce)
{
    const float tilt = 5.0f * 3.14159265f / 180.0f, rise = std::tan(tilt);
    const Road road(-16.0f, -16.0f, 2.0f, 16, [rise](float, float y) { return y * rise; });
    LevelWorld scene(road);
    const QUATERNION withRoad(std::sin(0.5f * tilt), 0, 0, std::cos(0.5f * tilt));
    const VECTOR3 up(0, -std::sin(tilt), std::cos(tilt));
    std::vector<RigidBody*> boxes;
    std::vector<VECTOR3> placed;
    for (int c = 0; c < 10; ++c)
        for (int k = 0; k < 3; ++k)
        {
            placed.push_back(VECTOR3(float(c) - 4.5f, 0, 0) + up * (0.5f + float(k)));
            boxes.push_back(AddBoxBody(*scene.world, VECTOR3(1, 1, 1), placed.back(), withRoad));
        }
    auto allResting = [&] {
        for (const RigidBody* b : boxes)
            if (!b->IsResting())
                return false;
        return true;
    };
    int restStep = -1;
    for (int step = 0; step < 120; ++step)
    {
        scene.Run(1);
        if (restStep < 0 && allResting())
            restStep = step;
    }
    EXPECT_GE(restStep, 0) << "not at rest after 2 s";
    EXPECT_LE(restStep, 30);
    EXPECT_TRUE(allResting()) << "woke again";
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const VECTOR3 moved = boxes[i]->GetPosition() - placed[i];
        EXPECT_LT(Vec3Length(&moved), 0.05f) << "box " << i << " moved";
    }
}
