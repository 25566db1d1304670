#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "physics/engine/BoxBox.h"
#include "physics/engine/BoxTriangle.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/Convex.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/StaticTriangle.h"

using namespace shapemath;

namespace
{
MATRIX Pose(const VECTOR3& p, const VECTOR3& axis = VECTOR3(0, 0, 1), float radians = 0)
{
    MATRIX m;
    MatrixRotationAxis(&m, &axis, radians);
    m._41 = p.x;
    m._42 = p.y;
    m._43 = p.z;
    return m;
}

VECTOR3 RandomUnit(std::mt19937& rng)
{
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (;;)
    {
        const VECTOR3 v(g(rng), g(rng), g(rng));
        if (LengthSq(v) > 1e-4f)
            return Normalized(v);
    }
}

MATRIX RandomRotation(std::mt19937& rng)
{
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    return Pose(VECTOR3(), RandomUnit(rng), angle(rng));
}

Geometry Box(float sx, float sy, float sz)
{
    Geometry g;
    g.SetBox(sx, sy, sz);
    return g;
}

std::vector<VECTOR3> BoxCorners(const VECTOR3& half)
{
    std::vector<VECTOR3> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back((i & 4) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 1) ? half.z : -half.z);
    return p;
}

// World vertices, face normals and edge directions of any view.
struct WorldShape
{
    std::vector<VECTOR3> vertices, normals, edges;
};
WorldShape Expand(const ConvexView& v, const MATRIX& world)
{
    WorldShape s;
    for (int i = 0; i < v.vertexCount; ++i)
        s.vertices.push_back(ToWorld(world, v.Vertex(i)));
    for (int f = 0; f < v.faceCount; ++f)
        s.normals.push_back(DirToWorld(world, v.FaceNormal(f)));
    for (int e = 0; e < v.edgeCount; ++e)
        s.edges.push_back(s.vertices[v.edges[e].vertexB] - s.vertices[v.edges[e].vertexA]);
    return s;
}

// Brute-force separating axes: the least overlap over every face normal and
// edge cross product, or a value <= 0 when some axis separates.
float LeastOverlap(const WorldShape& a, const WorldShape& b)
{
    std::vector<VECTOR3> axes = a.normals;
    axes.insert(axes.end(), b.normals.begin(), b.normals.end());
    for (const VECTOR3& ea : a.edges)
        for (const VECTOR3& eb : b.edges)
        {
            const VECTOR3 c = Cross(ea, eb);
            if (Length(c) > 1e-4f * Length(ea) * Length(eb))
                axes.push_back(Normalized(c));
        }
    float least = 1e9f;
    for (const VECTOR3& n : axes)
    {
        float minA = 1e9f, maxA = -1e9f, minB = 1e9f, maxB = -1e9f;
        for (const VECTOR3& p : a.vertices)
            minA = std::min(minA, Dot(p, n)), maxA = std::max(maxA, Dot(p, n));
        for (const VECTOR3& p : b.vertices)
            minB = std::min(minB, Dot(p, n)), maxB = std::max(maxB, Dot(p, n));
        least = std::min(least, std::min(maxA - minB, maxB - minA));
    }
    return least;
}

float Radius(const ConvexView& v, const MATRIX& world, const VECTOR3& dir)
{
    float r = 0.0f;
    for (int i = 0; i < v.vertexCount; ++i)
        r = std::max(r, Dot(DirToWorld(world, v.Vertex(i) - v.centre), dir));
    return r;
}

// Moves B in from a random direction until it first touches A, then sinks it
// `sink` further along that direction.
MATRIX ShallowPoseB(std::mt19937& rng, const ConvexView& a, const MATRIX& worldA, const ConvexView& b,
                    MATRIX worldB, float sink)
{
    const VECTOR3 u = RandomUnit(rng);
    const VECTOR3 base = ToWorld(worldA, a.centre) - DirToWorld(worldB, b.centre);
    const WorldShape shapeA = Expand(a, worldA);
    auto overlapAt = [&](float t) {
        SetRow(worldB, 3, base + u * t);
        return LeastOverlap(shapeA, Expand(b, worldB));
    };
    float inside = 0.0f, outside = Radius(a, worldA, u) + Radius(b, worldB, -u) + 0.01f;
    for (int i = 0; i < 40; ++i)
    {
        const float mid = 0.5f * (inside + outside);
        (overlapAt(mid) > 0.0f ? inside : outside) = mid;
    }
    SetRow(worldB, 3, base + u * (outside - sink));
    return worldB;
}

WorldShape TriangleShape(const WorldTriangle& t)
{
    WorldShape s;
    s.vertices.assign(t.v, t.v + 3);
    s.normals = {t.n, -t.n};
    s.edges.assign(t.e, t.e + 3);
    return s;
}

std::vector<VECTOR3> RandomCloud(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<VECTOR3> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(u(rng), 0.6f * u(rng), 0.8f * u(rng));
    return p;
}

// After moving A out along the normal by the depth (and a little more) no
// axis overlaps by more than that little.
void ExpectSeparatesAlongNormal(const ConvexView& a, MATRIX worldA, const WorldShape& b, const VECTOR3& normal,
                                float depth)
{
    EXPECT_NEAR(Length(normal), 1.0f, 1e-4f);
    EXPECT_GT(depth, 0.0f);
    SetRow(worldA, 3, Origin(worldA) + normal * (depth + 1e-3f));
    EXPECT_LT(LeastOverlap(Expand(a, worldA), b), 1e-3f);
}
}  // namespace

TEST(Convex, BoxAsConvexMatchesBoxBox)
{
    // Boxes meet through the fixed box tables and through a hull built from
    // their corners (flat faces split into triangles). Both agree with the
    // box-box test on whether the boxes touch. The convex search ranks axes
    // by where the line between the centres leaves the Minkowski difference
    // rather than by least overlap, so near an edge of that difference it
    // may take a neighbouring axis: then its depth is still a valid way out.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> size(0.5f, 2.5f), sink(0.005f, 0.08f);
    int compared = 0, agreed = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        const Geometry ga = Box(size(rng), size(rng), size(rng)), gb = Box(size(rng), size(rng), size(rng));
        const auto hull = ConvexPolyhedron::FromPoints(BoxCorners(ga.halfSize).data(), 8);
        ASSERT_TRUE(hull);
        Geometry convexA;
        hull->AttachTo(convexA);
        ConvexScratch sa, sb;
        ConvexView va, vb;
        ASSERT_TRUE(ConvexView::Build(va, ga, sa));
        ASSERT_TRUE(ConvexView::Build(vb, gb, sb));
        const MATRIX wa = RandomRotation(rng);
        const MATRIX wb = ShallowPoseB(rng, va, wa, vb, RandomRotation(rng), sink(rng));

        ContactResult boxes, tables, polyhedron;
        CollideBoxBox(boxes, ga, wa, gb, wb);
        CollideConvexConvex(tables, ga, wa, gb, wb);
        CollideShapes(polyhedron, convexA, wa, gb, wb);
        ASSERT_EQ(boxes.contact, 1);
        ASSERT_EQ(tables.contact, 1);
        ASSERT_EQ(polyhedron.contact, 1);
        const WorldShape shapeB = Expand(vb, wb);
        for (const ContactResult* r : {&tables, &polyhedron})
        {
            ExpectSeparatesAlongNormal(va, wa, shapeB, r->normal, r->depth);
            EXPECT_GE(r->depth, boxes.depth - 1e-4f);
            ++compared;
            if (Dot(r->normal, boxes.normal) > 0.9999f)
            {
                ++agreed;
                EXPECT_NEAR(r->depth, boxes.depth, 1e-4f);
            }
        }
    }
    EXPECT_GE(agreed, compared * 95 / 100);
}

TEST(Convex, SeparatedAndTouchingBoxes)
{
    struct Case
    {
        const char* name;
        VECTOR3 positionB;
        bool contact;
        float depth;
        VECTOR3 normal;
    };
    const Case cases[] = {
        {"overlap 0.1 along +x", {0.9f, 0, 0}, true, 0.1f, {-1, 0, 0}},
        {"overlap 0.1 along -x", {-0.9f, 0, 0}, true, 0.1f, {1, 0, 0}},
        {"overlap 0.25 along z", {0.1f, 0.05f, 0.75f}, true, 0.25f, {0, 0, -1}},
        {"exactly touching", {1.0f, 0, 0}, false, 0, {}},
        {"apart", {0.3f, 2.5f, 0}, false, 0, {}},
    };
    const Geometry box = Box(1, 1, 1);
    const auto hull = ConvexPolyhedron::FromPoints(BoxCorners(box.halfSize).data(), 8);
    ASSERT_TRUE(hull);
    Geometry hullGeometry;
    hull->AttachTo(hullGeometry);
    const Geometry& convex = hullGeometry;
    for (const Case& c : cases)
        for (const Geometry* a : {&box, &convex})
        {
            SCOPED_TRACE(std::string(c.name) + (a == &box ? " (box tables)" : " (hull)"));
            ContactResult r;
            r.contact = 7;
            CollideShapes(r, convex, Pose(VECTOR3()), *a, Pose(c.positionB));
            // convex vs box goes through the swap; convex vs convex does not.
            ASSERT_EQ(r.contact, c.contact ? 1 : 0);
            if (!c.contact)
                continue;
            EXPECT_NEAR(r.depth, c.depth, 1e-5f);
            EXPECT_NEAR(r.normal.x, c.normal.x, 1e-5f);
            EXPECT_NEAR(r.normal.y, c.normal.y, 1e-5f);
            EXPECT_NEAR(r.normal.z, c.normal.z, 1e-5f);
            // Point B lies on the surface of B, point A on A's, depth apart.
            EXPECT_NEAR(Length(r.pointA - r.pointB), r.depth, 1e-4f);
        }
}

TEST(Convex, SwappedPairIsNegated)
{
    std::mt19937 rng(77);
    const Geometry box = Box(1.2f, 0.7f, 0.9f);
    const auto hull = ConvexPolyhedron::FromPoints(RandomCloud(rng, 12).data(), 12);
    ASSERT_TRUE(hull);
    Geometry convex;
    hull->AttachTo(convex);
    const MATRIX wc = Pose(VECTOR3(0.1f, 0.2f, 0.3f), Normalized(VECTOR3(1, 2, 3)), 0.7f);
    const MATRIX wb = Pose(VECTOR3(0.5f, 0.6f, 0.9f), Normalized(VECTOR3(-1, 1, 0)), 0.4f);
    ContactResult boxFirst, convexFirst;
    CollideShapes(boxFirst, box, wb, convex, wc);
    CollideShapes(convexFirst, convex, wc, box, wb);
    ASSERT_EQ(boxFirst.contact, 1);
    ASSERT_EQ(convexFirst.contact, 1);
    EXPECT_FLOAT_EQ(convexFirst.depth, boxFirst.depth);
    EXPECT_NEAR(Length(convexFirst.normal + boxFirst.normal), 0.0f, 1e-6f);
    EXPECT_NEAR(Length(convexFirst.pointA - boxFirst.pointB), 0.0f, 1e-6f);
}

TEST(Convex, RandomHullPairsAgreeWithEveryAxis)
{
    // Contact exactly when no face normal or edge cross separates, and the
    // reported depth along the normal takes A out.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> points(5, 24);
    std::uniform_real_distribution<float> sink(-0.05f, 0.2f);
    int contacts = 0, misses = 0;
    for (int trial = 0; trial < 120; ++trial)
    {
        SCOPED_TRACE(trial);
        const int na = points(rng), nb = points(rng);
        const auto ha = ConvexPolyhedron::FromPoints(RandomCloud(rng, na).data(), na);
        const auto hb = ConvexPolyhedron::FromPoints(RandomCloud(rng, nb).data(), nb);
        ASSERT_TRUE(ha && hb);
        Geometry ga, gb;
        ha->AttachTo(ga);
        hb->AttachTo(gb);
        ConvexScratch sa, sb;
        ConvexView va, vb;
        ASSERT_TRUE(ConvexView::Build(va, ga, sa));
        ASSERT_TRUE(ConvexView::Build(vb, gb, sb));
        const MATRIX wa = RandomRotation(rng);
        const MATRIX wb = ShallowPoseB(rng, va, wa, vb, RandomRotation(rng), sink(rng));
        const WorldShape shapeB = Expand(vb, wb);
        const float truth = LeastOverlap(Expand(va, wa), shapeB);
        if (std::fabs(truth) < 1e-4f)
            continue;  // touching within rounding
        ContactResult r;
        CollideConvexConvex(r, ga, wa, gb, wb);
        EXPECT_EQ(r.contact, truth > 0 ? 1 : 0) << truth;
        if (r.contact && truth > 0)
        {
            ++contacts;
            ExpectSeparatesAlongNormal(va, wa, shapeB, r.normal, r.depth);
            EXPECT_GE(r.depth, truth - 1e-4f);
        }
        else if (!r.contact)
            ++misses;
    }
    EXPECT_GT(contacts, 50);
    EXPECT_GT(misses, 20);
}

TEST(Convex, AgainstTrianglesLikeTheBoxTest)
{
    // A box through the convex triangle test touches a triangle exactly when
    // the separating axes overlap; over a face it matches the box test.
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), sink(-0.03f, 0.08f);
    const Geometry box = Box(1.0f, 0.8f, 0.6f);
    int contacts = 0, faceMatches = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        WorldTriangle tri;
        tri.Build(VECTOR3(3 * u(rng), 3 * u(rng), 0.3f * u(rng)), VECTOR3(3 * u(rng), 3 * u(rng), 0.3f * u(rng)),
                  VECTOR3(3 * u(rng), 3 * u(rng), 0.3f * u(rng)));
        if (tri.IsDegenerate() || Length(Cross(tri.e[0], tri.e[1])) < 0.5f)
            continue;
        ConvexScratch sb, st;
        ConvexView vb, vt;
        ASSERT_TRUE(ConvexView::Build(vb, box, sb));
        ConvexView::BuildTriangle(vt, tri, st);
        const MATRIX wt = shapemath::IdentityMatrix();
        // Approach from a random direction (so edges and corners of the
        // triangle are hit too).
        MATRIX wb = ShallowPoseB(rng, vt, wt, vb, RandomRotation(rng), sink(rng));
        // ShallowPoseB moved "B" (the box) next to the triangle.
        const WorldShape triangle = TriangleShape(tri);
        const float truth = LeastOverlap(Expand(vb, wb), triangle);
        if (std::fabs(truth) < 1e-4f)
            continue;
        ConvexContact c;
        const bool hit = ConvexTriangleTest(vb, wb, tri, c);
        EXPECT_EQ(hit, truth > 0) << truth;
        if (!hit || truth <= 0)
            continue;
        ++contacts;
        ExpectSeparatesAlongNormal(vb, wb, triangle, c.normal, c.depth);
        BoxFrame frame(box, wb);
        BoxContact reference;
        if (BoxTriangleTest(frame, tri, reference) && std::fabs(Dot(c.normal, tri.n)) > 0.9999f &&
            std::fabs(Dot(reference.normal, tri.n)) > 0.9999f)
        {
            ++faceMatches;
            EXPECT_NEAR(c.depth, reference.depth, 1e-4f);
        }
    }
    EXPECT_GT(contacts, 60);
    EXPECT_GT(faceMatches, 10);
}

TEST(Convex, SupportAndWorkList)
{
    const Geometry box = Box(2, 4, 6);
    ConvexScratch scratch;
    ConvexView view;
    ASSERT_TRUE(ConvexView::Build(view, box, scratch));
    ConvexPairContext c;
    c.viewB = &view;
    c.worldB = Pose(VECTOR3(5, 5, 5));
    // Greatest extent along -direction: (-1,-1,-1) asks for the +x+y+z corner.
    EXPECT_EQ(ConvexSupport(c, VECTOR3(-1, -1, -1)), 7);
    EXPECT_EQ(ConvexSupport(c, VECTOR3(1, 1, 1)), 0);
    EXPECT_EQ(ConvexSupport(c, VECTOR3(-1, 1, -1)), 5);

    // The same by hill climbing over a hull of the box's corners.
    const auto hull = ConvexPolyhedron::FromPoints(BoxCorners(box.halfSize).data(), 8);
    ASSERT_TRUE(hull);
    Geometry g;
    hull->AttachTo(g);
    ConvexView hv;
    ASSERT_TRUE(ConvexView::Build(hv, g, scratch));
    c.viewB = &hv;
    c.worldB = Pose(VECTOR3(), VECTOR3(0, 0, 1), 0.3f);
    for (const VECTOR3& d : {VECTOR3(-1, -1, -1), VECTOR3(1, -0.2f, 0.4f), VECTOR3(0.1f, 1, -1)})
    {
        const VECTOR3 v = ToWorld(c.worldB, hv.Vertex(ConvexSupport(c, d)));
        for (int i = 0; i < hv.vertexCount; ++i)
            EXPECT_GE(Dot(v, -d), Dot(ToWorld(c.worldB, hv.Vertex(i)), -d) - 1e-5f);
    }

    c.workCount = 0;
    c.PushPair(3, 4);
    c.PushPair(3, 4);
    c.PushPair(4, 3);
    EXPECT_EQ(c.workCount, 2);
    for (int i = 0; c.workCount < kConvexEdgeWorkListSize; ++i)
        c.PushPair(i % 200, i / 200 + 10);
    c.PushPair(250, 250);
    c.PushPair(251, 251);
    EXPECT_EQ(c.workCount, kConvexEdgeWorkListSize);
    EXPECT_EQ(c.droppedPushes, 2);
}

TEST(Convex, HullBuilder)
{
    const VECTOR3 tetra[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.1f, 0.1f, 0.1f}};
    struct Case
    {
        const char* name;
        std::vector<VECTOR3> points;
        bool built;
        int faces, vertices, edges;
    };
    std::vector<VECTOR3> cubeWithInside = BoxCorners(VECTOR3(1, 1, 1));
    cubeWithInside.insert(cubeWithInside.end(), {{0, 0, 0}, {0.5f, -0.2f, 0.9f}, {1, 0, 0}, {1, 1, 1}});
    const Case cases[] = {
        {"tetrahedron with a point inside", {tetra, tetra + 5}, true, 4, 4, 6},
        {"cube with inner, face and repeated points", cubeWithInside, true, 12, 8, 18},
        {"flat square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}}, false, 0, 0, 0},
        {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false, 0, 0, 0},
        {"not finite", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, NAN}}, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto hull = ConvexPolyhedron::FromPoints(c.points.data(), int(c.points.size()));
        ASSERT_EQ(bool(hull), c.built);
        if (!hull)
            continue;
        EXPECT_EQ(hull->GetFaceCount(), c.faces);
        EXPECT_EQ(hull->GetVertexCount(), c.vertices);
        EXPECT_EQ(hull->GetEdgeCount(), c.edges);
    }

    // A random cloud: every point lies inside every face plane, the edges
    // join the faces they separate, and each face's neighbours share an edge.
    std::mt19937 rng(5);
    const std::vector<VECTOR3> cloud = RandomCloud(rng, 60);
    const auto hull = ConvexPolyhedron::FromPoints(cloud.data(), 60);
    ASSERT_TRUE(hull);
    EXPECT_EQ(hull->GetVertexCount() - hull->GetEdgeCount() + hull->GetFaceCount(), 2);
    Geometry g;
    hull->AttachTo(g);
    ConvexScratch scratch;
    ConvexView v;
    ASSERT_TRUE(ConvexView::Build(v, g, scratch));
    for (int f = 0; f < v.faceCount; ++f)
    {
        for (const VECTOR3& p : cloud)
            EXPECT_LE(Dot(v.FaceNormal(f), p), v.planes[4 * f + 3] + 1e-5f);
        for (int k = 0; k < 3; ++k)
        {
            const ConvexEdge& e = v.edges[v.faces[f].edges[k]];
            EXPECT_TRUE(e.faceA == f || e.faceB == f);
            EXPECT_EQ(v.faces[f].neighbours[k], e.faceA == f ? e.faceB : e.faceA);
        }
    }
    for (int i = 0; i < v.vertexCount; ++i)
        for (const uint8_t* e = v.vertexEdges[i]; *e != kConvexListEnd; ++e)
            EXPECT_TRUE(v.edges[*e].vertexA == i || v.edges[*e].vertexB == i);
    // The bounds of a hull placed off its origin contain its points.
    g.SetLocalPosition(3, -2, 1);
    VECTOR3 lo, hi;
    ASSERT_TRUE(g.GetParentBounds(lo, hi));
    for (const VECTOR3& p : cloud)
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_LE(lo[k], p[k] + g.local.m[3][k] + 1e-5f);
            EXPECT_GE(hi[k], p[k] + g.local.m[3][k] - 1e-5f);
        }
}

TEST(Convex, TriangleSetKeepsTheDeepestTriangle)
{
    // Two overlapping floor triangles under a box-shaped hull; the lower one
    // is less deep, and an out-of-range index and a degenerate triangle are
    // skipped.
    const float vertices[] = {-5, -5, 0,    0, 5, -5, 0,    0, 0, 5, 0,    0,
                              -5, -5, -0.02f, 0, 5, -5, -0.02f, 0, 0, 5, -0.02f, 0,
                              1, 1, 0, 0};
    StaticTriangle triangles[4];
    triangles[0] = {{0, 1, 2}, 7, 0, 0};
    triangles[1] = {{3, 4, 5}, 9, 2, 0};  // any test mode is taken
    triangles[2] = {{6, 6, 6}, 3, 0, 0};
    triangles[3] = {{0, 1, 40}, 4, 0, 0};
    const int32_t indices[] = {1, 2, 0, 3, 17};
    Geometry set;
    set.SetTriangleSet(indices, 5, triangles, 4, vertices, 7);
    const auto hull = ConvexPolyhedron::FromPoints(BoxCorners(VECTOR3(0.5f, 0.5f, 0.5f)).data(), 8);
    ASSERT_TRUE(hull);
    Geometry g;
    hull->AttachTo(g);
    ContactResult r;
    CollideShapes(r, g, Pose(VECTOR3(0.2f, 0.1f, 0.45f)), set, shapemath::IdentityMatrix());
    ASSERT_EQ(r.contact, 1);
    EXPECT_NEAR(r.depth, 0.05f, 1e-5f);
    EXPECT_NEAR(r.normal.z, 1.0f, 1e-5f);
    EXPECT_EQ(r.materialB, 7);
}

#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Solver.h"

namespace
{
// A bumpy 20 x 20 m patch, z = 0.2 sin(x/2) cos(y/2), in 1 m quads.
struct Patch
{
    std::vector<float> vertices;
    std::vector<StaticTriangle> triangles;
    std::vector<int32_t> all;
    Patch()
    {
        const int n = 20;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
            {
                const float x = i - 10.0f, y = j - 10.0f;
                vertices.insert(vertices.end(), {x, y, 0.2f * std::sin(x / 2) * std::cos(y / 2), 0.0f});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
                StaticTriangle t;
                t.vertexIndex[0] = a, t.vertexIndex[1] = b, t.vertexIndex[2] = c;
                triangles.push_back(t);
                t.vertexIndex[1] = c, t.vertexIndex[2] = d;
                triangles.push_back(t);
            }
        for (int k = 0; k < int(triangles.size()); ++k)
            all.push_back(k);
    }
};
const Patch* g_patch = nullptr;

void PatchQuery(const VECTOR3&, const VECTOR3&, const int32_t** indices, const StaticTriangle** triangles,
                const float** vertices, int32_t* indexCount, int32_t* triangleCount, PhysicsBody*)
{
    *indices = g_patch->all.data();
    *triangles = g_patch->triangles.data();
    *vertices = g_patch->vertices.data();
    *indexCount = int32_t(g_patch->all.size());
    *triangleCount = int32_t(g_patch->triangles.size());
}
}  // namespace

TEST(Convex, TetrahedronComesToRestOnTheMesh)
{
    const Patch patch;
    g_patch = &patch;
    const VECTOR3 corners[] = {{0.6f, 0, -0.25f}, {-0.3f, 0.52f, -0.25f}, {-0.3f, -0.52f, -0.25f}, {0, 0, 0.6f}};
    const auto hull = ConvexPolyhedron::FromPoints(corners, 4);
    ASSERT_TRUE(hull);
    for (bool callback : {true, false})
    {
        SCOPED_TRACE(callback ? "triangle query callback" : "own mesh");
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -9.8f);
        PhysicsWorld* world = CreatePhysicsWorld(nullptr, nullptr, &params);
        auto* stage = new NarrowPhaseStage(*world);
        ASSERT_TRUE(InstallSolverStages(*world));
        if (callback)
            world->SetTriangleQueryCallback(PatchQuery);
        else
            stage->GetStaticMesh().Build(patch.vertices.data(), int32_t(patch.vertices.size() / 4),
                                         patch.triangles.data(), int32_t(patch.triangles.size()), 8, 8);
        RigidBody* body = world->CreateRigidBody();
        Geometry* g = body->CreateGeometry();
        hull->AttachTo(*g);
        body->SetMass(1.0f);
        body->SetInertia(VECTOR3(0.08f, 0.08f, 0.08f));
        body->SetPosition(VECTOR3(1.3f, -0.7f, 1.5f));
        QUATERNION q;
        const VECTOR3 tilt = Normalized(VECTOR3(1, 2, 0));
        QuaternionRotationAxis(&q, &tilt, 0.4f);
        body->SetOrientation(q);
        body->UpdateBounds();
        int restedAt = -1;
        float lowest = 1e9f;
        for (int i = 0; i < 900 && restedAt < 0; ++i)
        {
            world->Step(1.0f / 60.0f, 1);
            lowest = std::min(lowest, body->GetPosition().z);
            if (body->IsResting())
                restedAt = i;
        }
        EXPECT_GE(restedAt, 0) << "never came to rest";
        // Resting on the surface, not sunk into it: every corner lies at most
        // a few centimetres below the patch under it.
        const MATRIX pose = body->GetWorldMatrix();
        float deepest = -1e9f, highest = -1e9f;
        for (const VECTOR3& c : corners)
        {
            const VECTOR3 p = ToWorld(pose, c);
            const float ground = 0.2f * std::sin(p.x / 2) * std::cos(p.y / 2);
            deepest = std::max(deepest, ground - p.z);
            highest = std::max(highest, p.z - ground);
        }
        EXPECT_LT(deepest, 0.05f);
        EXPECT_GT(highest, 0.3f) << "fell through";
        EXPECT_GT(lowest, -0.5f);
        DestroyPhysicsWorld(world);
        delete stage;
    }
}
