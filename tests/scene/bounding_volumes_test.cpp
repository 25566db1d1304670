#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SceneTestHelpers.h"
#include "scene/BoundingVolumes.h"
#include "scene/CoordFrame.h"
#include "scene/LevelShadow.h"

namespace
{
CPAxisBox Box(VECTOR3 min, VECTOR3 max)
{
    CPAxisBox box;
    box.min = min;
    box.max = max;
    box.Recompute();
    return box;
}

CPBoundingBox UnitCube()
{
    CPBoundingBox box(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));
    box.Update();
    return box;
}

TEST(BoundingBox, ZeroHalfSizeBecomesTheMinimumAtTheFirstUpdate)
{
    CPBoundingBox box(VECTOR3(1, 2, 3), VECTOR3(0, -1, 0));
    box.Update();
    ExpectVectorNear(box.GetHalf(), VECTOR3(0.001f, 0.001f, 0.001f), 0.0f);
    ExpectVectorNear(box.GetWorldMin(), VECTOR3(0.999f, 1.999f, 2.999f), 1e-6f);
}

TEST(BoundingBox, CornersAndPlanesFollowTheWorldMatrixAndFaceOutwards)
{
    CPBoundingBox box(VECTOR3(0, 0, 0), VECTOR3(1, 2, 3));
    box.SetWorldMatrix(Translation(10, 0, 0));
    box.Update();
    ExpectVectorNear(box.GetCorner(0), VECTOR3(9, -2, -3));
    ExpectVectorNear(box.GetCorner(2), VECTOR3(11, 2, -3));
    ExpectVectorNear(box.GetCorner(6), VECTOR3(11, 2, 3));
    ExpectVectorNear(box.GetWorldMin(), VECTOR3(9, -2, -3));
    ExpectVectorNear(box.GetWorldMax(), VECTOR3(11, 2, 3));
    // The centre is behind every face; a point beyond each face is in front of it.
    const VECTOR3 centre(10, 0, 0);
    const VECTOR3 beyond[6] = {{10, 0, -4}, {12, 0, 0}, {10, 3, 0}, {8, 0, 0}, {10, -3, 0}, {10, 0, 4}};
    for (int face = 0; face < 6; ++face) {
        EXPECT_LT(PlaneDotCoord(&box.GetPlane(face), &centre), 0.0f) << face;
        EXPECT_GT(PlaneDotCoord(&box.GetPlane(face), &beyond[face]), 0.0f) << face;
    }
}

TEST(BoundingBox, RayQueries)
{
    const CPBoundingBox box = UnitCube();
    struct Case {
        const char* what;
        VECTOR3 origin, direction;
        float limit;
        bool hit;
        float distance;
        int face; // -1: the plane is left alone
    };
    const Case cases[] = {
        {"from inside", {0.2f, 0, 0}, {1, 0, 0}, 50, true, 0, -1},
        {"through the x- face", {-5, 0, 0}, {1, 0, 0}, 50, true, 4, 3},
        {"through the z+ face", {0.5f, 0.5f, 9}, {0, 0, -1}, 50, true, 8, 5},
        {"nearer than the face", {-5, 0, 0}, {1, 0, 0}, 3.5f, false, 3.5f, -1},
        {"parallel beside a face", {-5, 1.5f, 0}, {1, 0, 0}, 50, false, 50, -1},
        {"moving away", {-5, 0, 0}, {-1, 0, 0}, 50, false, 50, -1},
    };
    for (const Case& c : cases) {
        float distance = c.limit;
        PLANE plane(7, 7, 7, 7);
        EXPECT_EQ(box.IntersectRay(c.origin, c.direction, distance, plane), c.hit) << c.what;
        EXPECT_NEAR(distance, c.distance, 1e-5f) << c.what;
        if (c.face < 0)
            EXPECT_EQ(plane, PLANE(7, 7, 7, 7)) << c.what;
        else
            EXPECT_EQ(plane, box.GetPlane(c.face)) << c.what;
    }
}

TEST(AxisBox, PointSphereAndSegmentTests)
{
    const CPAxisBox box = Box(VECTOR3(-1, -1, -1), VECTOR3(1, 1, 1));
    EXPECT_TRUE(box.Contains(VECTOR3(0.99f, 0, 0)));
    EXPECT_FALSE(box.Contains(VECTOR3(1, 0, 0))) << "a point on a face is not inside";
    EXPECT_TRUE(box.IntersectsSphere(VECTOR3(0.5f, 0, 0), 0.0f));
    EXPECT_TRUE(box.IntersectsSphere(VECTOR3(4, 1, 1), 3.0f));
    EXPECT_FALSE(box.IntersectsSphere(VECTOR3(4, 1, 1), 2.99f));
    EXPECT_TRUE(box.IntersectSegment(VECTOR3(-3, 0, 0), VECTOR3(1, 0, 0), 2.0f)) << "ends exactly on the face";
    EXPECT_FALSE(box.IntersectSegment(VECTOR3(-3, 0, 0), VECTOR3(1, 0, 0), 1.99f));
    // Diagonal past a corner: inside every axis slab test, caught by the cross axes.
    const float r = 1.0f / std::sqrt(2.0f);
    EXPECT_FALSE(box.IntersectSegment(VECTOR3(0, 3, 0), VECTOR3(r, -r, 0), 3.0f));
    EXPECT_TRUE(box.IntersectSegment(VECTOR3(0, 1.5f, 0), VECTOR3(r, -r, 0), 3.0f));
}

TEST(AxisBox, TheEmptyBoxIsNeverHitAndEveryMergeReplacesIt)
{
    CPAxisBox box;
    box.FromBoxes({});
    EXPECT_FALSE(box.Contains(VECTOR3(0, 0, 0)));
    EXPECT_FALSE(box.IntersectSegment(VECTOR3(-10, 0, 0), VECTOR3(1, 0, 0), 20.0f));
    const CPAxisBox real = Box(VECTOR3(2, 3, 4), VECTOR3(5, 6, 7));
    box.Merge(real);
    ExpectVectorNear(box.min, real.min, 0.0f);
    ExpectVectorNear(box.max, real.max, 0.0f);
    ExpectVectorNear(box.centre, real.centre, 0.0f);
    ExpectVectorNear(box.half, real.half, 0.0f);
}

TEST(AxisBox, FromBoxesIsTheUnionOfTheWorldBounds)
{
    CPBoundingBox a(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));
    CPBoundingBox b(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));
    b.SetWorldMatrix(Translation(5, 0, 0));
    a.Update();
    b.Update();
    CPAxisBox box;
    box.FromBoxes({a, b});
    ExpectVectorNear(box.min, VECTOR3(-1, -1, -1));
    ExpectVectorNear(box.max, VECTOR3(6, 1, 1));
    ExpectVectorNear(box.centre, VECTOR3(2.5f, 0, 0));
}

TEST(AxisBox, GrowByMatrixAddsTheShadowAndSkipsMatricesWithoutAPlace)
{
    const CPAxisBox start = Box(VECTOR3(0, 0, 1), VECTOR3(1, 1, 2));

    CPAxisBox unchanged = start;
    unchanged.GrowByMatrix(MATRIX()); // no level yet
    ExpectVectorNear(unchanged.min, start.min, 0.0f);
    ExpectVectorNear(unchanged.max, start.max, 0.0f);

    MATRIX noW;
    MatrixIdentity(&noW);
    noW._44 = 0.0f; // every corner lands at w = 0
    CPAxisBox atInfinity = start;
    atInfinity.GrowByMatrix(noW);
    ExpectVectorNear(atInfinity.min, start.min, 0.0f);
    ExpectVectorNear(atInfinity.max, start.max, 0.0f);

    // An infinite scale makes x not a number where a corner has x = 0: that
    // corner adds nothing there, the others still do.
    MATRIX infinite;
    MatrixIdentity(&infinite);
    infinite._11 = std::numeric_limits<float>::infinity();
    CPAxisBox stretched = Box(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));
    stretched.GrowByMatrix(infinite);
    EXPECT_EQ(stretched.min.x, 0.0f);
    EXPECT_EQ(stretched.max.x, std::numeric_limits<float>::infinity());
    ExpectVectorNear(stretched.min, VECTOR3(0, 0, 0), 0.0f);

    // A light along (1, 0, -1) throws the box's shadow onto z = 0.5 shifted
    // by z - 0.5 along x.
    SetLevelShadowLight(VECTOR3(1, 0, -1));
    CPAxisBox grown = start;
    grown.GrowByMatrix(LevelShadowMatrix);
    ClearLevelShadowMatrix();
    ExpectVectorNear(grown.min, VECTOR3(0, 0, 0.5f));
    ExpectVectorNear(grown.max, VECTOR3(2.5f, 1, 2));
    EXPECT_EQ(LevelShadowMatrix, MATRIX());
}

TEST(CoordFrame, ResetAndRebuildKeepTheirOwnHandedness)
{
    CPCoordFrame frame;
    ExpectVectorNear(frame.GetAxisX(), VECTOR3(-1, 0, 0), 0.0f);
    ExpectVectorNear(frame.WorldToFrameVector(VECTOR3(0, 1, 0)), VECTOR3(0, 1, 0), 0.0f);
    ExpectVectorNear(frame.WorldToFrameVector(VECTOR3(0, 0, 1)), VECTOR3(0, 0, 1), 0.0f);
    frame.RebuildAxisX();
    ExpectVectorNear(frame.GetAxisX(), VECTOR3(1, 0, 0), 0.0f);
}

TEST(CoordFrame, ForwardSettersAndTheQuarterTurn)
{
    CPCoordFrame frame;
    frame.SetForward(VECTOR3(0, 2, 0));
    ExpectVectorNear(frame.GetAxisZ(), VECTOR3(0, 2, 0), 0.0f);
    ExpectVectorNear(frame.GetAxisX(), VECTOR3(1, 0, 0));
    ExpectVectorNear(frame.GetAxisY(), VECTOR3(0, 0, 2)); // X x Z, not normalised

    frame.SetForwardAndUp(VECTOR3(3, 0, 0), VECTOR3(0, 0, 1));
    ExpectVectorNear(frame.GetAxisZ(), VECTOR3(1, 0, 0));
    ExpectVectorNear(frame.GetAxisX(), VECTOR3(0, -1, 0));
    ExpectVectorNear(frame.GetAxisY(), VECTOR3(0, 0, 1));
    ExpectVectorNear(frame.TurnQuarter(VECTOR3(1, 0, 0)), VECTOR3(0, 1, 0));

    frame.SetOrigin(5, 6, 7);
    const VECTOR3 p(1, 2, 3);
    ExpectVectorNear(frame.FrameToWorldPoint(frame.WorldToFramePoint(p)), p);
    ExpectVectorNear(frame.WorldToFramePoint(VECTOR3(6, 6, 7)), VECTOR3(0, 1, 0));

    // A zero forward stays zero rather than turning into NaN.
    frame.SetForwardNormalized(VECTOR3(0, 0, 0));
    for (const VECTOR3* axis : {&frame.GetAxisX(), &frame.GetAxisY(), &frame.GetAxisZ()})
        EXPECT_TRUE(std::isfinite(axis->x) && std::isfinite(axis->y) && std::isfinite(axis->z));
}
}
