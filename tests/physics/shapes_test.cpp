#include <gtest/gtest.h>

#include <cmath>

#include "physics/engine/Geometry.h"
#include "PhysicsTestHelpers.h"

namespace
{
MATRIX RotationZ(float degrees, float x = 0, float y = 0, float z = 0)
{
    MATRIX m;
    MatrixRotationZ(&m, ToRadian(degrees));
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

void ExpectVec(const VECTOR3& v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

}  // namespace

TEST(GeometryShapes, SettersStoreHalvesAndRadii)
{
    Geometry box;
    box.pointMargin = 3.0f;
    box.SetBox(2, 4, 6);
    EXPECT_EQ(box.GetType(), GEOMETRY_BOX);
    ExpectVec(box.halfSize, 1, 2, 3);
    EXPECT_NEAR(box.boxRadius, std::sqrt(14.0f), 1e-5f);
    EXPECT_EQ(box.pointMargin, 0.0f);

    Geometry cyl;
    cyl.SetCylinder(1, 4);
    EXPECT_EQ(cyl.GetType(), GEOMETRY_CAPSULE);
    EXPECT_FLOAT_EQ(cyl.radius, 0.5f);
    EXPECT_FLOAT_EQ(cyl.radiusSquared, 0.25f);
    EXPECT_FLOAT_EQ(cyl.halfLength, 2.0f);
}

TEST(GeometryShapes, ParentBoundsByKind)
{
    struct Case
    {
        const char* name;
        Geometry g;
        VECTOR3 min, max;
    };
    Case cases[4];
    cases[0].name = "cylinder at identity";
    cases[0].g.SetCylinder(1, 4);
    cases[0].min = VECTOR3(-0.5f, -2.5f, -0.5f);
    cases[0].max = VECTOR3(0.5f, 2.5f, 0.5f);

    cases[1].name = "box turned 90 about z swaps x and y extents";
    cases[1].g.SetBox(2, 4, 6);
    cases[1].g.SetLocalTransform(RotationZ(90, 10, 0, 0));
    cases[1].min = VECTOR3(8, -1, -3);
    cases[1].max = VECTOR3(12, 1, 3);

    cases[2].name = "offset sphere";
    cases[2].g.SetSphere(0.5f);
    cases[2].g.SetLocalPosition(1, 2, 3);
    cases[2].min = VECTOR3(0.5f, 1.5f, 2.5f);
    cases[2].max = VECTOR3(1.5f, 2.5f, 3.5f);

    cases[3].name = "capsule turned onto x";
    cases[3].g.SetCylinder(1, 4);
    cases[3].g.SetLocalTransform(RotationZ(90));
    cases[3].min = VECTOR3(-2.5f, -0.5f, -0.5f);
    cases[3].max = VECTOR3(2.5f, 0.5f, 0.5f);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VECTOR3 lo, hi;
        ASSERT_TRUE(c.g.GetParentBounds(lo, hi));
        ExpectVec(lo, c.min.x, c.min.y, c.min.z);
        ExpectVec(hi, c.max.x, c.max.y, c.max.z);
    }

    Geometry set;
    set.SetTriangleSet(nullptr, 0, nullptr, 0, nullptr);
    VECTOR3 lo(7, 7, 7), hi(7, 7, 7);
    EXPECT_FALSE(set.GetParentBounds(lo, hi));
    ExpectVec(lo, 7, 7, 7);
}

TEST(GeometryShapes, PointListBoundsContainCloudsOffTheOrigin)
{
    // Points far from the origin, moved further by the local transform.
    const float points[] = {10, 10, 10, 0, 12, 11, 10, 0};
    Geometry cloud;
    cloud.type = GEOMETRY_POINT_LIST;
    cloud.points = points;
    cloud.pointCount = 2;
    cloud.pointMargin = 0.5f;
    cloud.SetLocalPosition(0, 0, 5);
    VECTOR3 lo, hi;
    ASSERT_TRUE(cloud.GetParentBounds(lo, hi));
    ExpectVec(lo, 9.5f, 9.5f, 14.5f);
    ExpectVec(hi, 12.5f, 11.5f, 15.5f);
}

TEST(GeometryShapes, ResetRestoresAFreshGeometryAndKeepsLinks)
{
    Geometry other;
    Geometry g;
    g.SetCylinder(3, 3);
    g.SetLocalTransform(RotationZ(30, 1, 2, 3));
    g.SetMaterial(9);
    g.mass = 5;
    g.next = &other;
    g.listCount = 4;
    g.Reset();
    EXPECT_EQ(g.GetType(), GEOMETRY_BOX);
    ExpectVec(g.halfSize, 0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(MatrixIsIdentity(&g.local));
    EXPECT_EQ(g.GetMaterial(), 0);
    EXPECT_EQ(g.mass, 1.0f);
    EXPECT_NEAR(g.inertia[0], 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(g.inertia[3], 0.0f);
    EXPECT_EQ(g.next, &other);
    EXPECT_EQ(g.listCount, 4);
}

TEST(GeometryShapes, FitBoundingGeometry)
{
    // One box: the root becomes that box, offset and rotation included.
    {
        Geometry root, box;
        root.Reset();
        box.SetBox(2, 4, 6);
        box.SetLocalTransform(RotationZ(30, 1, 2, 3));
        box.SetMaterial(7);
        Link(root, {&box});
        root.FitBoundingGeometry();
        ExpectVec(root.halfSize, 1, 2, 3);
        EXPECT_TRUE(root.local == box.local);
        EXPECT_EQ(root.GetMaterial(), 7);
        EXPECT_EQ(root.next, &box);
        EXPECT_EQ(root.listCount, 1);
    }
    // One capsule: an axis-aligned box around it.
    {
        Geometry root, cyl;
        root.Reset();
        cyl.SetCylinder(1, 4);
        cyl.SetLocalPosition(0, 0, 1);
        Link(root, {&cyl});
        root.FitBoundingGeometry();
        EXPECT_EQ(root.GetType(), GEOMETRY_BOX);
        ExpectVec(root.halfSize, 0.5f, 2.5f, 0.5f);
        ExpectVec(VECTOR3(root.local.m[3]), 0, 0, 1);
    }
    // Two boxes side by side: one box spanning both, identity rotation.
    {
        Geometry root, a, b;
        root.Reset();
        root.SetLocalTransform(RotationZ(45));
        a.SetBox(1, 1, 1);
        a.SetLocalPosition(-1, 0, 0);
        b.SetBox(1, 1, 1);
        b.SetLocalTransform(RotationZ(90, 1, 0, 0.5f));
        Link(root, {&a, &b});
        root.FitBoundingGeometry();
        ExpectVec(root.halfSize, 1.5f, 0.5f, 0.75f);
        ExpectVec(VECTOR3(root.local.m[3]), 0, 0, 0.25f);
        EXPECT_NEAR(root.local._11, 1, 1e-6f);
        EXPECT_NEAR(root.local._12, 0, 1e-6f);
        EXPECT_NEAR(root.local._21, 0, 1e-6f);
    }
    // Empty list: the previous bounding box stays.
    {
        Geometry root;
        root.SetBox(3, 3, 3);
        root.SetLocalPosition(4, 5, 6);
        Link(root, {});
        root.FitBoundingGeometry();
        ExpectVec(root.halfSize, 1.5f, 1.5f, 1.5f);
        ExpectVec(VECTOR3(root.local.m[3]), 4, 5, 6);
    }
}
