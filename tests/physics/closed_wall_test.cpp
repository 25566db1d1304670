// Bodies thrown at race speed into walls that have a back as well as a
// front: a closed block of triangles, or one sheet with a face on each side.
// A body that gets into such a wall in one step sees the back faces pushing
// it on, away from where it came; none may come out on the far side.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhysicsTestHelpers.h"
#include "physics/LevelCollision.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Solver.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

struct WallRoad
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;

    uint16_t Add(const VECTOR3& p)
    {
        CPVertex v;
        v.x = p.x, v.y = p.y, v.z = p.z, v.nz = 1.0f;
        vertices.push_back(v);
        return uint16_t(vertices.size() - 1);
    }
    // Counter-clockwise seen from the side the quad faces.
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) { indices.insert(indices.end(), {a, b, c, a, c, d}); }
};

// A flat road of side 400 at z = 0 and on it, across the way of a body that
// runs along +y from y < 0, a wall 200 long and 3 high whose middle plane
// passes through the origin, turned about z by `turn`. Thickness 0 makes one
// sheet with a face on each side; otherwise a closed block, every face
// looking out.
struct WallScene
{
    WallScene(float thickness, float turn)
    {
        const float h = 200.0f;
        road.Quad(road.Add({-h, -h, 0}), road.Add({h, -h, 0}), road.Add({h, h, 0}), road.Add({-h, h, 0}));
        // The wall's frame: along its length, out of its front (towards the
        // bodies) and up.
        along = VECTOR3(std::cos(turn), std::sin(turn), 0);
        front = VECTOR3(std::sin(turn), -std::cos(turn), 0);
        const float length = 100.0f, height = 3.0f, half = 0.5f * thickness;
        auto at = [&](float u, float v, float z) { return along * u + front * v + VECTOR3(0, 0, z); };
        if (thickness == 0.0f)
        {
            const uint16_t a = road.Add(at(-length, 0, 0)), b = road.Add(at(length, 0, 0)),
                           c = road.Add(at(length, 0, height)), d = road.Add(at(-length, 0, height));
            road.Quad(a, b, c, d);  // faces the bodies
            road.Quad(b, a, d, c);  // faces away
            return;
        }
        // Corners: u -, +; v front +, back -; z 0, height.
        uint16_t k[2][2][2];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int l = 0; l < 2; ++l)
                    k[i][j][l] = road.Add(at(i ? length : -length, j ? half : -half, l ? height : 0.0f));
        road.Quad(k[0][1][0], k[1][1][0], k[1][1][1], k[0][1][1]);  // front
        road.Quad(k[1][0][0], k[0][0][0], k[0][0][1], k[1][0][1]);  // back
        road.Quad(k[0][1][1], k[1][1][1], k[1][0][1], k[0][0][1]);  // top
        road.Quad(k[0][0][0], k[1][0][0], k[1][1][0], k[0][1][0]);  // bottom
        road.Quad(k[0][0][0], k[0][1][0], k[0][1][1], k[0][0][1]);  // end at u -
        road.Quad(k[1][1][0], k[1][0][0], k[1][0][1], k[1][1][1]);  // end at u +
    }
    // How far a point lies in front of the wall's middle plane.
    float InFront(const VECTOR3& p) const { return p.x * front.x + p.y * front.y; }

    WallRoad road;
    VECTOR3 along, front;
};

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

enum class Shape
{
    Car,      // a box 2 x 4 x 1, its long side along its way
    Sideways, // the same box sliding along its short side
    Plate,    // a box 2 x 4 x 0.3
    Cube,     // a unit box
    Capsule,  // diameter 0.8, length 2, lying along its way
    TwoBoxes  // a car of two boxes, body and cabin
};

const char* NameOf(Shape s)
{
    switch (s)
    {
    case Shape::Car: return "car";
    case Shape::Sideways: return "sideways car";
    case Shape::Plate: return "plate";
    case Shape::Cube: return "cube";
    case Shape::Capsule: return "capsule";
    case Shape::TwoBoxes: return "two-box car";
    }
    return "?";
}

RigidBody* AddBody(PhysicsWorld& world, Shape shape, const VECTOR3& at, float heading)
{
    const QUATERNION q(0, 0, std::sin(0.5f * heading), std::cos(0.5f * heading));
    switch (shape)
    {
    case Shape::Car: return AddBoxBody(world, VECTOR3(2, 4, 1), at + VECTOR3(0, 0, 0.5f), q, 4.0f);
    case Shape::Sideways:
    {
        const QUATERNION side(0, 0, std::sin(0.5f * heading + 0.25f * kPi), std::cos(0.5f * heading + 0.25f * kPi));
        return AddBoxBody(world, VECTOR3(2, 4, 1), at + VECTOR3(0, 0, 0.5f), side, 4.0f);
    }
    case Shape::Plate: return AddBoxBody(world, VECTOR3(2, 4, 0.3f), at + VECTOR3(0, 0, 0.15f), q, 2.0f);
    case Shape::Cube: return AddBoxBody(world, VECTOR3(1, 1, 1), at + VECTOR3(0, 0, 0.5f), q, 1.0f);
    case Shape::Capsule:
    {
        RigidBody* body = world.CreateRigidBody();
        Geometry* g = body->CreateGeometry();
        g->SetCylinder(0.8f, 2.0f);
        body->SetMass(1.0f);
        body->SetInertia(VECTOR3(0.4f, 0.1f, 0.4f));
        body->SetPosition(at + VECTOR3(0, 0, 0.4f));
        body->SetOrientation(q);
        body->UpdateBounds();
        return body;
    }
    case Shape::TwoBoxes:
    {
        RigidBody* body = world.CreateRigidBody();
        Geometry* lower = body->CreateGeometry();
        lower->SetBox(VECTOR3(2, 4, 0.6f));
        Geometry* cabin = body->CreateGeometry();
        cabin->SetBox(VECTOR3(1.6f, 2, 0.5f));
        MATRIX up = MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.3f, 0.55f, 1);
        cabin->SetLocalTransform(up);
        body->SetMass(4.0f);
        body->SetInertia(VECTOR3(5.5f, 1.6f, 6.7f));
        body->SetPosition(at + VECTOR3(0, 0, 0.31f));
        body->SetOrientation(q);
        body->UpdateBounds();
        return body;
    }
    }
    return nullptr;
}

MATRIX Identity() { return MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }
}  // namespace

// 100 m/s is the top speed of a race; at 1/60 s a step that is 1.7 m, more
// than a cube's side or a thin wall's thickness. From the wall's normal and
// from 30 and 60 degrees off it, on the level grid and on the world's own
// mesh, every body stays on its side of every wall.
TEST(ClosedWall, NoBodyAtARaceSpeedComesOutBehindAWallOfTwoFaces)
{
    const float thicknesses[] = {0.0f, 0.2f, 1.0f, 3.0f};
    const float angles[] = {0.0f, 30.0f, 60.0f};
    const Shape shapes[] = {Shape::Car, Shape::Sideways, Shape::Plate, Shape::Cube, Shape::Capsule, Shape::TwoBoxes};
    int through = 0, cases = 0;
    for (const bool grid : {true, false})
        for (const float thickness : thicknesses)
            for (const float angle : angles)
            {
                // The wall turned, the bodies always along +y: the angle is
                // between their way and the wall's normal.
                const WallScene scene(thickness, angle * kPi / 180.0f);
                CPLevelCollision level;
                ASSERT_TRUE(level.Build(scene.road.vertices, scene.road.indices, Identity()));
                PhysicsSizeInfo size;
                PhysicsWorldParams params;
                params.gravity = VECTOR3(0, 0, -9.8f);
                PhysicsWorld* world = CreatePhysicsWorld(&size, nullptr, &params);
                ASSERT_NE(world, nullptr);
                auto* stage = new NarrowPhaseStage(*world);
                ASSERT_TRUE(InstallSolverStages(*world));
                world->SetMaterial(0, 0.5f, 0.0f);
                if (grid)
                {
                    g_level = &level;
                    world->SetTriangleQueryCallback(LevelQuery);
                }
                else
                    stage->GetStaticMesh().Build(level.GetVertices(), level.GetVertexCount(), level.GetTriangles(),
                                                 level.GetTriangleCount(), 8, 8);
                // Side by side along x, 8 m apart, their fronts 3 m from the
                // wall (a step and a half at this speed): they reach it in
                // the second or third step, at different phases of the
                // step for different shapes.
                std::vector<RigidBody*> bodies;
                for (size_t s = 0; s < std::size(shapes); ++s)
                {
                    const float x = 8.0f * (float(s) - 2.5f);
                    // Where the wall's middle plane crosses x = const.
                    const float wallY = -x * scene.front.x / scene.front.y;
                    const float start = wallY - 0.5f * thickness / std::fabs(scene.front.y) - 5.0f;
                    RigidBody* body = AddBody(*world, shapes[s], VECTOR3(x, start, 0.0f), 0.0f);
                    body->SetLinearVelocity(VECTOR3(0, 100.0f, 0));
                    bodies.push_back(body);
                }
                for (int step = 0; step < 45; ++step)
                {
                    world->Step(kStep, 1);
                    for (size_t s = 0; s < bodies.size(); ++s)
                    {
                        const float d = scene.InFront(bodies[s]->GetPosition());
                        if (d < 0.0f)
                        {
                            ++through;
                            ADD_FAILURE() << NameOf(shapes[s]) << " behind the middle of a wall "
                                          << thickness << " thick at " << angle << " degrees"
                                          << (grid ? " (level grid)" : " (own mesh)") << " after step " << step
                                          << ": " << d << " m";
                            bodies[s]->SetLinearVelocity(VECTOR3());
                            bodies[s]->SetPosition(VECTOR3(bodies[s]->GetPosition().x, -150.0f, 5.0f));
                        }
                    }
                }
                cases += int(bodies.size());
                DestroyPhysicsWorld(world);
                delete stage;
                g_level = nullptr;
            }
    EXPECT_EQ(through, 0) << "of " << cases;
}
