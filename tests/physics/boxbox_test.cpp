#include <gtest/gtest.h>

#include <cmath>

#include "physics/engine/BoxBox.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/Geometry.h"
#include "PhysicsTestHelpers.h"

namespace
{
void ExpectVec(const VECTOR3& v, float x, float y, float z, float eps = 1e-4f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

Geometry UnitBox()
{
    Geometry g;
    g.SetBox(1, 1, 1);
    return g;
}
}  // namespace

TEST(BoxBox, FaceContactsAndTieRules)
{
    struct Case
    {
        const char* name;
        MATRIX poseB;
        bool contact;
        float depth;
        VECTOR3 normal, pointA, pointB;
    };
    const Case cases[] = {
        {"0.9 apart along x", Pose(0.9f, 0, 0), true, 0.1f, {-1, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.4f, 0.5f, 0.5f}},
        {"exactly touching", Pose(1.0f, 0, 0), false, 0, {}, {}, {}},
        {"apart", Pose(0, 1.5f, 0), false, 0, {}, {}, {}},
        {"B below A", Pose(0, 0, -0.8f), true, 0.2f, {0, 0, 1}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.3f}},
        // x and y tie at 0.1: a later axis takes over only when its corner lies
        // on its face, which B's y face passes last.
        {"diagonal tie", Pose(0.9f, 0.9f, 0), true, 0.1f, {0, -1, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.4f, 0.5f}},
    };
    const Geometry a = UnitBox(), b = UnitBox();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContactResult r;
        r.contact = 7;
        CollideBoxBox(r, a, Pose(0, 0, 0), b, c.poseB);
        ASSERT_EQ(r.contact, c.contact ? 1 : 0);
        if (!c.contact)
            continue;
        EXPECT_NEAR(r.depth, c.depth, 1e-5f);
        ExpectVec(r.normal, c.normal.x, c.normal.y, c.normal.z);
        ExpectVec(r.pointA, c.pointA.x, c.pointA.y, c.pointA.z);
        ExpectVec(r.pointB, c.pointB.x, c.pointB.y, c.pointB.z);
    }
}

TEST(BoxBox, CrossedEdgesMeetOnTheEdgeAxis)
{
    // A's top edge runs along x, B's bottom edge along y, 0.0142 into each other.
    const Geometry a = UnitBox(), b = UnitBox();
    const float overlap = std::sqrt(2.0f) - 1.4f;
    const MATRIX poseA = Pose(0, 0, 0, VECTOR3(1, 0, 0), 45);
    const MATRIX poseB = Pose(0, 0, 1.4f, VECTOR3(0, 1, 0), 45);
    const BoxFrame fa(a, poseA), fb(b, poseB);
    BoxContact box;
    ASSERT_TRUE(BoxBoxTest(fa, box, fb));
    EXPECT_EQ(box.edgeContact, 1);
    EXPECT_NEAR(box.depth, overlap, 1e-4f);
    ExpectVec(box.normal, 0, 0, -1);
    ExpectVec(box.pointA, 0, 0, std::sqrt(0.5f));
    ExpectVec(box.pointB, 0, 0, 1.4f - std::sqrt(0.5f));
}

TEST(BoxBox, EdgePointsOutsideTheSegmentsKeepTheFacePoints)
{
    BoxContact state;
    state.edgeA[0] = VECTOR3(0, 0, 0);
    state.edgeA[1] = VECTOR3(1, 0, 0);
    state.edgeB[0] = VECTOR3(3, -1, 1);
    state.edgeB[1] = VECTOR3(3, 1, 1);
    BoxContact result;
    result.pointA = VECTOR3(9, 9, 9);
    EXPECT_FALSE(EdgeContactPoints(state, result));
    ExpectVec(result.pointA, 9, 9, 9);

    state.edgeB[0] = VECTOR3(0.25f, -1, 1);
    state.edgeB[1] = VECTOR3(0.25f, 1, 1);
    ASSERT_TRUE(EdgeContactPoints(state, result));
    ExpectVec(result.pointA, 0.25f, 0, 0);
    ExpectVec(result.pointB, 0.25f, 0, 1);

    // Parallel edges have no single pair of closest points.
    state.edgeB[0] = VECTOR3(0, 1, 0);
    state.edgeB[1] = VECTOR3(1, 1, 0);
    EXPECT_FALSE(EdgeContactPoints(state, result));
}

TEST(BoxBox, CornersInOrder)
{
    Geometry g;
    g.SetBox(2, 4, 6);
    BoxFrame f(g, Pose(10, 0, 0));
    f.ComputeCorners();
    EXPECT_TRUE(f.cornersValid);
    ExpectVec(f.corners[0], 11, 2, 3);
    ExpectVec(f.corners[1], 11, 2, -3);
    ExpectVec(f.corners[2], 11, -2, 3);
    ExpectVec(f.corners[7], 9, -2, -3);
}

#include <vector>

#include "physics/engine/BoxTriangle.h"
#include "physics/engine/StaticTriangle.h"

namespace
{
// Horizontal triangles (normal +z) under the origin at the given heights,
// each with its own material and test mode.
struct Floor
{
    struct Layer
    {
        float z;
        int32_t material;
        int32_t mode;
    };
    explicit Floor(const std::vector<Layer>& layers)
    {
        for (const Layer& l : layers)
        {
            const int32_t base = static_cast<int32_t>(vertices.size() / 4);
            const float v[] = {-10, -10, l.z, 0, 10, -10, l.z, 0, 0, 10, l.z, 0};
            vertices.insert(vertices.end(), v, v + 12);
            StaticTriangle t;
            t.vertexIndex[0] = base;
            t.vertexIndex[1] = base + 1;
            t.vertexIndex[2] = base + 2;
            t.material = l.material;
            t.testMode = l.mode;
            triangles.push_back(t);
            indices.push_back(static_cast<int32_t>(indices.size()));
        }
        set.SetTriangleSet(indices.data(), static_cast<int32_t>(indices.size()), triangles.data(),
                           static_cast<int32_t>(triangles.size()), vertices.data(),
                           static_cast<int32_t>(vertices.size() / 4));
    }
    Floor(const Floor&) = delete;
    std::vector<float> vertices;
    std::vector<StaticTriangle> triangles;
    std::vector<int32_t> indices;
    Geometry set;
};
}  // namespace

// A box lying on another is carried on three points of the patch their
// faces share: on each box's face, inside the patch, and around the upper
// box's centre with room to spare (three corners of the square would leave
// the centre on their diagonal). Turned, the triangle points the other way;
// faces far from parallel give none.
TEST(BoxBox, FaceSupportsSpreadOverTheSharedPatch)
{
    struct Case
    {
        const char* name;
        MATRIX upperPose;
        float patchMinX, patchMaxX;  // the shared patch along x (y: the whole face)
        int count;
    };
    const VECTOR3 tiltAxis(1, 0, 0);
    const Case cases[] = {
        {"centred, 1 cm deep", Pose(0, 0, 0.99f), -0.5f, 0.5f, 3},
        {"half over the edge", Pose(0.5f, 0, 0.99f), 0.0f, 0.5f, 3},
        {"yawed 30 degrees", Pose(0, 0, 0.99f, VECTOR3(0, 0, 1), 30), -0.5f, 0.5f, 3},
        {"tilted 10 degrees", Pose(0, 0, 1.05f, tiltAxis, 10), -0.5f, 0.5f, 0},
    };
    const Geometry box = UnitBox();
    const BoxFrame lower(box, Pose(0, 0, 0));
    for (const Case& c : cases)
        for (const bool turned : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (turned ? ", turned" : ""));
            const BoxFrame upper(box, c.upperPose);
            VECTOR3 own[3], other[3];
            ASSERT_EQ(BoxBoxFaceSupports(upper, lower, VECTOR3(0, 0, 1), turned, own, other), c.count);
            if (c.count == 0)
                continue;
            float apexY = 0.0f;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(own[i].z, 0.49f, 1e-4f);    // the upper box's bottom face
                EXPECT_NEAR(other[i].z, 0.5f, 1e-4f);   // the lower box's top face
                EXPECT_NEAR(own[i].x, other[i].x, 1e-5f);
                EXPECT_NEAR(own[i].y, other[i].y, 1e-5f);
                EXPECT_GT(own[i].x, c.patchMinX);
                EXPECT_LT(own[i].x, c.patchMaxX);
                EXPECT_LT(std::fabs(own[i].y), 0.5f);
                if (i == 0)
                    apexY = own[i].y - c.upperPose._42;
            }
            // The first point lies on the far side of the middle when turned.
            EXPECT_TRUE(turned ? apexY > 0.0f : apexY < 0.0f) << apexY;
            // The middle of the patch lies well inside the triangle.
            const float middleX = 0.5f * (c.patchMinX + c.patchMaxX);
            float sides[3];
            for (int i = 0; i < 3; ++i)
            {
                const VECTOR3& p = own[i];
                const VECTOR3& q = own[(i + 1) % 3];
                const float ex = q.x - p.x, ey = q.y - p.y;
                sides[i] = (ex * (0.0f - p.y) - ey * (middleX - p.x)) / std::sqrt(ex * ex + ey * ey);
                EXPECT_GT(std::fabs(sides[i]), 0.1f * (c.patchMaxX - c.patchMinX)) << "edge " << i;
            }
            EXPECT_TRUE((sides[0] > 0) == (sides[1] > 0) && (sides[1] > 0) == (sides[2] > 0)) << "outside";
        }
}

TEST(BoxTriangle, BoxOnTheRoad)
{
    struct Case
    {
        const char* name;
        std::vector<Floor::Layer> layers;
        float boxZ;
        bool contact;
        float depth;
        int32_t material;
    };
    const Case cases[] = {
        {"sunk 0.05", {{0, 3, 0}}, 0.45f, true, 0.05f, 3},
        {"exactly touching", {{0, 3, 0}}, 0.5f, false, 0, 0},
        {"above", {{0, 3, 0}}, 0.7f, false, 0, 0},
        {"mode 2 is skipped", {{0, 3, 2}}, 0.45f, false, 0, 0},
        {"the deeper of two wins", {{0, 3, 0}, {0.02f, 5, 0}}, 0.45f, true, 0.07f, 5},
        {"equal depths keep the first", {{0, 3, 0}, {0, 5, 0}}, 0.45f, true, 0.05f, 3},
    };
    const Geometry box = UnitBox();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Floor f(c.layers);
        ContactResult r;
        r.contact = 1;
        CollideBoxTriangleSet(r, box, Pose(0, 0, c.boxZ), f.set);
        ASSERT_EQ(r.contact, c.contact ? 1 : 0);
        if (!c.contact)
            continue;
        EXPECT_NEAR(r.depth, c.depth, 1e-5f);
        ExpectVec(r.normal, 0, 0, 1);
        EXPECT_EQ(r.materialB, c.material);
    }
}

TEST(BoxTriangle, SunkBoxPointsAtTheDeepestCorner)
{
    Floor f({{0, 3, 0}});
    const Geometry box = UnitBox();
    BoxFrame frame(box, Pose(0, 0, 0.45f));
    WorldTriangle tri;
    const StaticTriangle* record = nullptr;
    ASSERT_TRUE(FetchSetTriangle(f.set, 0, tri, record));
    BoxContact c;
    ASSERT_TRUE(BoxTriangleTest(frame, tri, c));
    EXPECT_EQ(c.edgeContact, 0);
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
    ExpectVec(c.normal, 0, 0, 1);
    // A projection of exactly 0 counts as negative: the +x, +y corner.
    ExpectVec(c.pointA, 0.5f, 0.5f, -0.05f);
    ExpectVec(c.pointB, 0.5f, 0.5f, 0);
}

TEST(BoxTriangle, DegenerateAndOutOfRangeTrianglesAreSkipped)
{
    // A zero-area triangle (collinear corners) and one naming a vertex that
    // does not exist, both right under a sunk box.
    const float v[] = {-10, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0};
    StaticTriangle tris[2];
    tris[0].vertexIndex[0] = 0;
    tris[0].vertexIndex[1] = 1;
    tris[0].vertexIndex[2] = 2;
    tris[1].vertexIndex[0] = 0;
    tris[1].vertexIndex[1] = 1;
    tris[1].vertexIndex[2] = 7;
    const int32_t indices[] = {0, 1, 5, -1};
    Geometry set;
    set.SetTriangleSet(indices, 4, tris, 2, v, 3);
    const Geometry box = UnitBox();
    ContactResult r;
    r.contact = 1;
    CollideBoxTriangleSet(r, box, Pose(0, 0, 0.2f), set);
    EXPECT_EQ(r.contact, 0);
}

TEST(BoxTriangle, VerticalCornerTest)
{
    // A triangle in the plane y = 0 facing +y; the box reaches 0.1 below it.
    const float v[] = {-10, 0, -10, 0, 0, 0, 10, 0, 10, 0, -10, 0};
    StaticTriangle t;
    t.vertexIndex[0] = 0;
    t.vertexIndex[1] = 1;
    t.vertexIndex[2] = 2;
    t.testMode = 1;
    t.material = 6;
    const int32_t index = 0;
    Geometry set;
    set.SetTriangleSet(&index, 1, &t, 1, v, 3);
    const Geometry box = UnitBox();
    ContactResult r;
    CollideBoxTriangleSet(r, box, Pose(0, 0.4f, 0), set);
    ASSERT_EQ(r.contact, 1);
    EXPECT_NEAR(r.depth, 0.1f, 1e-5f);
    EXPECT_NEAR(std::fabs(r.normal.y), 1.0f, 1e-5f);
    EXPECT_NEAR(r.pointB.y, 0.0f, 1e-5f);
    EXPECT_EQ(r.materialB, 6);

    // A wall seen along y has no height to project onto.
    const float wall[] = {0, -10, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0};
    set.SetTriangleSet(&index, 1, &t, 1, wall, 3);
    CollideBoxTriangleSet(r, box, Pose(0, 0.4f, 0), set);
    EXPECT_EQ(r.contact, 0);
}

TEST(BoxTriangle, SingleTriangleGeometryUsesItsTransform)
{
    const float v[] = {-10, -10, 0, 0, 10, -10, 0, 0, 0, 10, 0, 0};
    Geometry tri;
    tri.SetTriangle(0, 1, 2, v, 3);
    tri.SetMaterial(2);
    const Geometry box = UnitBox();
    ContactResult r;
    CollideBoxTriangle(r, box, Pose(0, 0, 5.45f), tri, Pose(0, 0, 5));
    ASSERT_EQ(r.contact, 1);
    EXPECT_NEAR(r.depth, 0.05f, 1e-5f);
    ExpectVec(r.normal, 0, 0, 1);
    EXPECT_EQ(r.materialB, 2);
}
