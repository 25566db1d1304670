#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "physics/engine/ContactResult.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/SphereCapsule.h"
#include "physics/engine/StaticTriangle.h"
#include "PhysicsTestHelpers.h"

namespace
{
Geometry Box(float sx, float sy, float sz)
{
    Geometry g;
    g.SetBox(sx, sy, sz);
    return g;
}
Geometry Sphere(float r)
{
    Geometry g;
    g.SetSphere(r);
    return g;
}
Geometry Capsule(float r, float halfLength)
{
    Geometry g;
    g.SetCylinder(2 * r, 2 * halfLength);
    return g;
}

// One large triangle in the plane z = 0 facing +z, test mode as given.
struct Ground
{
    explicit Ground(int mode = 0, float size = 10)
    {
        const float v[] = {-size, -size, 0, 0, size, -size, 0, 0, 0, size, 0, 0};
        vertices.assign(v, v + 12);
        triangle.vertexIndex[0] = 0;
        triangle.vertexIndex[1] = 1;
        triangle.vertexIndex[2] = 2;
        triangle.testMode = mode;
        triangle.material = 4;
        set.SetTriangleSet(&index, 1, &triangle, 1, vertices.data(), 3);
    }
    std::vector<float> vertices;
    StaticTriangle triangle;
    int32_t index = 0;
    Geometry set;
};

struct Expect
{
    bool contact;
    float depth;
    VECTOR3 normal;
};

void Check(const ContactResult& r, const Expect& e)
{
    ASSERT_EQ(r.contact, e.contact ? 1 : 0);
    if (!e.contact)
        return;
    EXPECT_NEAR(r.depth, e.depth, 1e-4f);
    ExpectVec(r.normal, e.normal);
}
}  // namespace

TEST(SphereCapsule, BoxSphereRegions)
{
    struct Case
    {
        const char* name;
        VECTOR3 box;  // full sizes
        VECTOR3 centre;
        float radius;
        Expect want;
    };
    const float d = 0.3f * std::sqrt(3.0f);
    const Case cases[] = {
        // Equal distances to the y and z faces: z wins.
        {"centre inside", {4, 2, 2}, {0, 0.2f, 0.2f}, 0.5f, {true, 1.3f, {0, 0, -1}}},
        {"beyond a face", {2, 2, 2}, {1.5f, 0, 0}, 1.0f, {true, 0.5f, {-1, 0, 0}}},
        {"corner region", {2, 2, 2}, {1.3f, 1.3f, 1.3f}, 0.6f, {true, 0.6f - d, VECTOR3(-1, -1, -1) / std::sqrt(3.0f)}},
        {"edge region", {2, 2, 2}, {1.3f, 1.3f, 0.2f}, 0.5f,
         {true, 0.5f - 0.3f * std::sqrt(2.0f), VECTOR3(-1, -1, 0) / std::sqrt(2.0f)}},
        {"out of reach of a corner", {2, 2, 2}, {1.5f, 1.5f, 1.5f}, 0.8f, {false, 0, {}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Geometry box = Box(c.box.x, c.box.y, c.box.z), sphere = Sphere(c.radius);
        ContactResult r;
        CollideBoxSphere(r, box, Pose(0, 0, 0), sphere, Pose(c.centre.x, c.centre.y, c.centre.z));
        Check(r, c.want);
        if (r.contact)
            ExpectVec(r.pointB, c.centre + r.normal * c.radius);
    }
}

TEST(SphereCapsule, SphereBoxIsBoxSphereTurnedAround)
{
    const Geometry box = Box(2, 1, 1), sphere = Sphere(0.7f);
    const MATRIX boxPose = Pose(0.2f, 0, 0, VECTOR3(1, 2, 3), 30), spherePose = Pose(1.1f, 0.4f, 0.3f);
    ContactResult direct, swapped;
    CollideShapes(direct, box, boxPose, sphere, spherePose);
    CollideShapes(swapped, sphere, spherePose, box, boxPose);
    ASSERT_EQ(direct.contact, 1);
    ASSERT_EQ(swapped.contact, 1);
    EXPECT_FLOAT_EQ(swapped.depth, direct.depth);
    ExpectVec(swapped.normal, -direct.normal, 0);
    ExpectVec(swapped.pointA, direct.pointB, 0);
    ExpectVec(swapped.pointB, direct.pointA, 0);
}

TEST(SphereCapsule, SpheresAndCapsules)
{
    struct Case
    {
        const char* name;
        Geometry a, b;
        MATRIX poseA, poseB;
        Expect want;
    };
    const VECTOR3 x(1, 0, 0), z(0, 0, 1);
    const Case cases[] = {
        {"spheres overlapping", Sphere(1), Sphere(1), Pose(1.5f, 0, 0), Pose(0, 0, 0), {true, 0.5f, {1, 0, 0}}},
        {"spheres with one centre", Sphere(1), Sphere(1), Pose(0, 0, 0), Pose(0, 0, 0), {false, 0, {}}},
        {"spheres apart", Sphere(1), Sphere(1), Pose(0, 2.5f, 0), Pose(0, 0, 0), {false, 0, {}}},
        {"capsule side on a sphere", Capsule(0.5f, 2), Sphere(0.5f), Pose(0, 0.5f, 0.8f), Pose(0, 0, 0),
         {true, 0.2f, {0, 0, 1}}},
        {"sphere beyond a capsule end", Capsule(0.5f, 2), Sphere(0.5f), Pose(0, 0, 0), Pose(0, 2.9f, 0),
         {true, 0.1f, {0, -1, 0}}},
        {"parallel capsules", Capsule(0.5f, 1), Capsule(0.5f, 1), Pose(0.8f, 0, 0), Pose(0, 0.5f, 0),
         {true, 0.2f, {1, 0, 0}}},
        {"capsules end to end", Capsule(0.5f, 1), Capsule(0.5f, 1), Pose(0, 2.9f, 0), Pose(0, 0, 0),
         {true, 0.1f, {0, 1, 0}}},
        {"crossed capsules", Capsule(0.5f, 1), Capsule(0.5f, 1), Pose(0, 0, 0.7f, z, 90), Pose(0, 0, 0),
         {true, 0.3f, {0, 0, 1}}},
        {"crossed capsules apart", Capsule(0.5f, 1), Capsule(0.5f, 1), Pose(0, 0, 2.2f, x, 90), Pose(0, 0, 0),
         {false, 0, {}}},
        {"capsule lying on a box", Box(4, 4, 1), Capsule(0.5f, 1), Pose(0, 0, 0), Pose(0.3f, 0, 0.9f, z, 90),
         {true, 0.1f, {0, 0, -1}}},
        {"capsule end into a box corner", Box(2, 2, 2), Capsule(0.5f, 1), Pose(0, 0, 0),
         Pose(1.2f, 1.9f, 1.2f), {true, 0.5f - 0.2f * std::sqrt(2.0f), VECTOR3(-1, 0, -1) / std::sqrt(2.0f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContactResult r;
        CollideShapes(r, c.a, c.poseA, c.b, c.poseB);
        Check(r, c.want);
    }
}

TEST(SphereCapsule, AgainstTriangles)
{
    struct Case
    {
        const char* name;
        Geometry shape;
        MATRIX pose;
        int mode;
        Expect want;
    };
    const VECTOR3 z(0, 0, 1);
    const Case cases[] = {
        {"sphere on the face", Sphere(0.5f), Pose(0, 0, 0.4f), 0, {true, 0.1f, {0, 0, 1}}},
        {"sphere below the face", Sphere(0.5f), Pose(0, 0, -0.3f), 0, {true, 0.2f, {0, 0, -1}}},
        {"sphere beside an edge", Sphere(0.5f), Pose(5 + 0.6f / std::sqrt(5.0f), 0.3f / std::sqrt(5.0f), 0), 0,
         {true, 0.2f, VECTOR3(2, 1, 0) / std::sqrt(5.0f)}},
        // Outside one edge line only, but beyond that edge's end: the corner.
        {"sphere past an edge end", Sphere(0.5f), Pose(10.3f, -10.0f, 0.3f), 0,
         {true, 0.5f - 0.3f * std::sqrt(2.0f), VECTOR3(1, 0, 1) / std::sqrt(2.0f)}},
        {"sphere past a corner", Sphere(0.5f), Pose(10.3f, -10.3f, 0.2f), 0,
         {true, 0.5f - std::sqrt(0.22f), VECTOR3(0.3f, -0.3f, 0.2f) / std::sqrt(0.22f)}},
        {"sphere on a triangle of mode 1", Sphere(0.5f), Pose(0, 0, 0.4f), 1, {false, 0, {}}},
        {"capsule flat on the face", Capsule(0.5f, 1), Pose(0, 0, 0.4f, z, 90), 0, {true, 0.1f, {0, 0, 1}}},
        {"capsule standing on the face", Capsule(0.25f, 1), Pose(0, 0, 1.2f, VECTOR3(1, 0, 0), 90), 0,
         {true, 0.05f, {0, 0, 1}}},
        {"capsule above the face", Capsule(0.5f, 1), Pose(0, 0, 0.6f, z, 90), 0, {false, 0, {}}},
        {"capsule on a triangle of mode 2", Capsule(0.5f, 1), Pose(0, 0, 0.4f, z, 90), 2, {false, 0, {}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ground ground(c.mode);
        ContactResult r;
        CollideShapes(r, c.shape, c.pose, ground.set, Pose(0, 0, 0));
        Check(r, c.want);
        if (r.contact)
        {
            EXPECT_EQ(r.materialB, 4);
        }
    }
}

TEST(SphereCapsule, SegmentClosestPointsInteriorFlag)
{
    SegmentPoints s;
    ASSERT_TRUE(SegmentClosestPoints({-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, s));
    EXPECT_TRUE(s.interior);
    EXPECT_NEAR(s.distance, 1.0f, 1e-6f);
    ASSERT_TRUE(SegmentClosestPoints({-1, 0, 0}, {1, 0, 0}, {3, -1, 1}, {3, 1, 1}, s));
    EXPECT_FALSE(s.interior);
    EXPECT_FALSE(SegmentClosestPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, s));
    EXPECT_FALSE(s.interior);
}
