#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/engine/Geometry.h"
#include "physics/engine/Sensor.h"
#include "physics/engine/StaticTriangle.h"
#include "PhysicsTestHelpers.h"

namespace
{
// Horizontal road triangles facing +z at the given heights.
struct Road
{
    explicit Road(const std::vector<std::pair<float, int32_t>>& layers)
    {
        for (const auto& [z, material] : layers)
        {
            const int32_t base = static_cast<int32_t>(vertices.size() / 4);
            const float v[] = {-10, -10, z, 0, 10, -10, z, 0, 0, 10, z, 0};
            vertices.insert(vertices.end(), v, v + 12);
            StaticTriangle t;
            t.vertexIndex[0] = base;
            t.vertexIndex[1] = base + 1;
            t.vertexIndex[2] = base + 2;
            t.material = material;
            triangles.push_back(t);
            indices.push_back(static_cast<int32_t>(indices.size()));
        }
        set.SetTriangleSet(indices.data(), static_cast<int32_t>(indices.size()), triangles.data(),
                           static_cast<int32_t>(triangles.size()), vertices.data(),
                           static_cast<int32_t>(vertices.size() / 4));
    }
    Road(const Road&) = delete;
    std::vector<float> vertices;
    std::vector<StaticTriangle> triangles;
    std::vector<int32_t> indices;
    Geometry set;
};
}  // namespace

TEST(Sensors, SetRay)
{
    Sensor s;
    s.SetRay(VECTOR3(1, 2, 3), VECTOR3(0, 0, -0.5f));
    ExpectVec(s.GetOrigin(), VECTOR3(1, 2, 3), 1e-5f);
    ExpectVec(s.GetDirection(), VECTOR3(0, 0, -1), 1e-5f);
    EXPECT_FLOAT_EQ(s.GetLength(), 0.5f);
    s.SetRay(VECTOR3(), VECTOR3(0, 0, 1e-4f));
    ExpectVec(s.GetDirection(), VECTOR3(), 1e-5f);
    EXPECT_EQ(s.GetLength(), 0.0f);
}

TEST(Sensors, RayAgainstTheRoad)
{
    struct Case
    {
        const char* name;
        MATRIX owner;  // the sensor's ray is (0, 0, -0.5) from the owner's origin
        std::vector<std::pair<float, int32_t>> road;
        float value;
        VECTOR3 normal, point;
        int32_t material;
    };
    const VECTOR3 x(1, 0, 0);
    const Case cases[] = {
        {"wheel 0.2 above the road", Pose(0, 0, 0.2f), {{0, 7}}, 0.3f, {0, 0, 1}, {0, 0, 0}, 7},
        {"ends before the road", Pose(0, 0, 0.6f), {{0, 7}}, 0, {}, {}, 0},
        {"starts below the road", Pose(0, 0, -0.1f), {{0, 7}}, 0, {}, {}, 0},
        // Turned over, the ray points up through the road's back side.
        {"back side", Pose(1, 2, -0.2f, x, 180), {{0, 7}}, 0.3f, {0, 0, -1}, {1, 2, 0}, 7},
        // Two layers: the nearer surface along the ray counts, whatever its
        // place in the array.
        {"nearer of two triangles", Pose(0, 0, 0.2f), {{0.1f, 2}, {-0.2f, 1}}, 0.4f, {0, 0, 1}, {0, 0, 0.1f}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Road road(c.road);
        Sensor s;
        s.SetRay(VECTOR3(), VECTOR3(0, 0, -0.5f));
        Sensor::TestSingle(&s, c.owner, road.set, Pose(0, 0, 0), nullptr);
        EXPECT_NEAR(s.GetHitValue(), c.value, 1e-5f);
        EXPECT_EQ(s.GetHitBody(), nullptr);
        if (c.value == 0)
            continue;
        ExpectVec(s.GetHitNormal(), c.normal, 1e-5f);
        ExpectVec(s.GetHitPoint(), c.point, 1e-5f);
        EXPECT_EQ(s.GetHitMaterial(), c.material);
    }
}

TEST(Sensors, RayAgainstBoxes)
{
    struct Case
    {
        const char* name;
        VECTOR3 origin, ray;
        float value;
        VECTOR3 normal;
    };
    // A box of half size 1 at (0, 0, 5), turned 90 degrees about z.
    const Case cases[] = {
        {"down onto the top", {0, 0, 6.5f}, {0, 0, -1}, 0.5f, {0, 0, 1}},
        {"along x through the side", {-3, 0, 5}, {3, 0, 0}, 1.0f, {-1, 0, 0}},
        {"parallel outside the slab", {-3, 1.5f, 5}, {6, 0, 0}, 0, {}},
        // Starting inside: the value exceeds the ray's length.
        {"from inside", {0, 0, 5}, {0, 0, 0.5f}, 1.5f, {0, 0, -1}},
        {"pointing away", {0, 0, 7}, {0, 0, 1}, 0, {}},
    };
    Geometry box;
    box.SetBox(2, 2, 2);
    box.SetMaterial(3);
    Geometry root;
    root.next = &box;
    root.listCount = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sensor s;
        s.SetRay(c.origin, c.ray);
        int body = 0;
        Sensor::Test(&s, Pose(0, 0, 0), root, Pose(0, 0, 5, VECTOR3(0, 0, 1), 90),
                     reinterpret_cast<PhysicsBody*>(&body));
        EXPECT_NEAR(s.GetHitValue(), c.value, 1e-5f);
        if (c.value == 0)
        {
            EXPECT_EQ(s.GetHitBody(), nullptr);
            continue;
        }
        EXPECT_EQ(s.GetHitBody(), reinterpret_cast<PhysicsBody*>(&body));
        ExpectVec(s.GetHitNormal(), c.normal, 1e-5f);
        EXPECT_EQ(s.GetHitMaterial(), 3);
    }
}

TEST(Sensors, BestHitAcrossGeometriesAndKinds)
{
    // Two boxes under the ray: the upper (nearer) one wins wherever it is in
    // the list; the same hit again from another body does not replace it.
    Geometry low, high, sphere, capsule;
    low.SetBox(2, 2, 2);
    low.SetLocalPosition(0, 0, -1.2f);
    low.SetMaterial(1);
    high.SetBox(2, 2, 2);
    high.SetLocalPosition(0, 0, -1.1f);
    high.SetMaterial(2);
    sphere.SetSphere(5);
    capsule.SetCylinder(10, 10);
    Geometry root;
    root.next = &sphere;
    sphere.next = &low;
    low.next = &high;
    high.next = &capsule;
    root.listCount = 4;

    Sensor s;
    s.SetRay(VECTOR3(0, 0, 0.2f), VECTOR3(0, 0, -0.5f));
    int first = 0, second = 0;
    auto* bodyA = reinterpret_cast<PhysicsBody*>(&first);
    auto* bodyB = reinterpret_cast<PhysicsBody*>(&second);
    Sensor::Test(&s, Pose(0, 0, 0), root, Pose(0, 0, 0), bodyA);
    EXPECT_NEAR(s.GetHitValue(), 0.2f, 1e-5f);
    EXPECT_EQ(s.GetHitMaterial(), 2);
    Sensor::Test(&s, Pose(0, 0, 0), root, Pose(0, 0, 0), bodyB);
    EXPECT_EQ(s.GetHitBody(), bodyA);

    // Spheres and capsules are never hit, even with the ray inside them.
    root.next = &sphere;
    sphere.next = &capsule;
    root.listCount = 2;
    Sensor t;
    t.SetRay(VECTOR3(), VECTOR3(0, 0, -0.5f));
    Sensor::Test(&t, Pose(0, 0, 0), root, Pose(0, 0, 0), bodyA);
    EXPECT_EQ(t.GetHitValue(), 0.0f);
    EXPECT_EQ(t.GetHitBody(), nullptr);
}

TEST(Sensors, DegenerateAndParallelTrianglesAreNotHit)
{
    // A zero-area triangle, and a wall the ray runs along.
    const float v[] = {-1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, 1, -1, 0, 0, 0, 1, 0};
    StaticTriangle tris[2];
    tris[0].vertexIndex[0] = 0;
    tris[0].vertexIndex[1] = 1;
    tris[0].vertexIndex[2] = 2;
    tris[1].vertexIndex[0] = 3;
    tris[1].vertexIndex[1] = 4;
    tris[1].vertexIndex[2] = 5;
    const int32_t indices[] = {0, 1};
    Geometry set;
    set.SetTriangleSet(indices, 2, tris, 2, v, 6);
    Sensor s;
    s.SetRay(VECTOR3(0, 0, 0.5f), VECTOR3(0, 0, -1));
    Sensor::TestSingle(&s, Pose(0, 0, 0), set, Pose(0, 0, 0), nullptr);
    EXPECT_EQ(s.GetHitValue(), 0.0f);
    EXPECT_TRUE(std::isfinite(s.GetHitNormal().x));
}
