#include "physics/engine/Convex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "physics/engine/BoxBox.h"
#include "physics/engine/BoxTriangle.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/SphereCapsule.h"
#include "physics/engine/StaticTriangle.h"

using namespace shapemath;

namespace
{
// --- the box as a polyhedron: vertex i has +x when bit 2 is set, +y by bit 1, +z by bit 0 ---
const float kBoxNormals[6][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
const uint8_t kBoxFaceNeighbours[6][4] = {{2, 3, 4, 5}, {2, 3, 4, 5}, {0, 1, 4, 5},
                                          {0, 1, 4, 5}, {0, 1, 2, 3}, {0, 1, 2, 3}};
const uint8_t kBoxFaceVertices[6][4] = {{2, 3, 6, 7}, {0, 1, 4, 5}, {4, 5, 6, 7},
                                        {0, 1, 2, 3}, {1, 3, 5, 7}, {0, 2, 4, 6}};
const uint8_t kBoxFaceEdges[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 4, 8, 9},
                                     {1, 5, 10, 11}, {2, 8, 6, 10}, {3, 7, 9, 11}};
const ConvexEdge kBoxEdges[12] = {{0, 2, 6, 7}, {0, 3, 2, 3}, {0, 4, 3, 7}, {0, 5, 2, 6},
                                  {1, 2, 4, 5}, {1, 3, 0, 1}, {1, 4, 1, 5}, {1, 5, 0, 4},
                                  {2, 4, 5, 7}, {2, 5, 4, 6}, {3, 4, 1, 3}, {3, 5, 0, 2}};
const uint8_t kBoxVertexEdgeLists[8][4] = {{5, 7, 11, 255}, {5, 6, 10, 255}, {1, 3, 11, 255}, {1, 2, 10, 255},
                                           {4, 7, 9, 255},  {4, 6, 8, 255},  {0, 3, 9, 255},  {0, 2, 8, 255}};
const ConvexFaceRecord kBoxFaces[6] = {
    {kBoxFaceNeighbours[0], kBoxFaceVertices[0], kBoxFaceEdges[0]},
    {kBoxFaceNeighbours[1], kBoxFaceVertices[1], kBoxFaceEdges[1]},
    {kBoxFaceNeighbours[2], kBoxFaceVertices[2], kBoxFaceEdges[2]},
    {kBoxFaceNeighbours[3], kBoxFaceVertices[3], kBoxFaceEdges[3]},
    {kBoxFaceNeighbours[4], kBoxFaceVertices[4], kBoxFaceEdges[4]},
    {kBoxFaceNeighbours[5], kBoxFaceVertices[5], kBoxFaceEdges[5]},
};
const uint8_t* const kBoxVertexEdges[8] = {kBoxVertexEdgeLists[0], kBoxVertexEdgeLists[1], kBoxVertexEdgeLists[2],
                                           kBoxVertexEdgeLists[3], kBoxVertexEdgeLists[4], kBoxVertexEdgeLists[5],
                                           kBoxVertexEdgeLists[6], kBoxVertexEdgeLists[7]};

// --- a single triangle: face 0 the front, face 1 the back ---
const uint8_t kTriangleNeighbours[2][3] = {{0, 1, 0}, {1, 0, 0}};
const uint8_t kTriangleVertices[3] = {0, 1, 2};
const uint8_t kTriangleFaceEdges[3] = {0, 1, 2};
const ConvexEdge kTriangleEdges[3] = {{0, 1, 0, 1}, {0, 1, 1, 2}, {0, 1, 2, 0}};
const uint8_t kTriangleVertexEdgeLists[3][3] = {{0, 2, 255}, {0, 1, 255}, {1, 2, 255}};
const ConvexFaceRecord kTriangleFaces[2] = {
    {kTriangleNeighbours[0], kTriangleVertices, kTriangleFaceEdges},
    {kTriangleNeighbours[1], kTriangleVertices, kTriangleFaceEdges},
};
const uint8_t* const kTriangleVertexEdges[3] = {kTriangleVertexEdgeLists[0], kTriangleVertexEdgeLists[1],
                                                kTriangleVertexEdgeLists[2]};

// Share of a triangle's side normal that bends its two opposite face
// normals apart, so its edges get a proper arc on the Gauss map.
constexpr float kTriangleBend = 0.01f;
constexpr float kTriangleArcMargin = 1e-6f;
// Relative difference below which two face values count as one (flat faces
// made of several triangles).
constexpr float kFaceTieTolerance = 1e-4f;

void SetPlane(float* plane, const VECTOR3& n, float d)
{
    plane[0] = n.x;
    plane[1] = n.y;
    plane[2] = n.z;
    plane[3] = d;
}

// The face and the neighbours that continue its plane: a flat face of a
// polyhedron is split into triangles, and each triangle holds only some of
// its edges.
constexpr int kFlatRegionSize = 16;
int FlatRegion(const ConvexView& view, int face, uint8_t* out)
{
    int count = 0;
    out[count++] = static_cast<uint8_t>(face);
    if (view.box || view.triangle)
        return count;
    const VECTOR3 n = view.FaceNormal(face);
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < view.verticesPerFace && count < kFlatRegionSize; ++k)
        {
            const uint8_t g = view.faces[out[i]].neighbours[k];
            if (Dot(view.FaceNormal(g), n) < 1.0f - 1e-6f || std::find(out, out + count, g) != out + count)
                continue;
            out[count++] = g;
        }
    return count;
}

VECTOR3 WorldVertex(const ConvexView& view, const MATRIX& world, int i) { return ToWorld(world, view.Vertex(i)); }
VECTOR3 WorldFaceNormal(const ConvexView& view, const MATRIX& world, int f)
{
    return DirToWorld(world, view.FaceNormal(f));
}

// The Minkowski-difference plane of A's face f against B's deepest vertex.
float EvaluateFace(const ConvexPairContext& c, int f, VECTOR3& normal, float& distance, int& support)
{
    const ConvexView& a = *c.viewA;
    normal = WorldFaceNormal(a, c.worldA, f);
    distance = Dot(normal, WorldVertex(a, c.worldA, a.faces[f].vertices[0]));
    support = ConvexSupport(c, normal);
    distance -= Dot(normal, WorldVertex(*c.viewB, c.worldB, support));
    return SeparationValue(c, normal, distance);
}

void Record(ConvexPairContext& c, float value, const VECTOR3& normal, float distance, int featureA, int indexA,
            int featureB, int indexB)
{
    c.bestValue = value;
    c.bestNormal = normal;
    c.bestDistance = distance;
    c.featureA = featureA;
    c.indexA = indexA;
    c.featureB = featureB;
    c.indexB = indexB;
}

// Closest points of two segments, clamped to the segments.
void ClampedSegmentPoints(const VECTOR3& p1, const VECTOR3& p2, const VECTOR3& q1, const VECTOR3& q2,
                          SegmentPoints& out)
{
    const VECTOR3 d1 = p2 - p1, d2 = q2 - q1, r = p1 - q1;
    const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= 1e-12f && e <= 1e-12f)
        s = t = 0.0f;
    else if (a <= 1e-12f)
        t = std::clamp(f / e, 0.0f, 1.0f);
    else
    {
        const float c = Dot(d1, r);
        if (e <= 1e-12f)
            s = std::clamp(-c / a, 0.0f, 1.0f);
        else
        {
            const float b = Dot(d1, d2), denominator = a * e - b * b;
            s = denominator > 1e-12f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f)
                t = 0.0f, s = std::clamp(-c / a, 0.0f, 1.0f);
            else if (t > 1.0f)
                t = 1.0f, s = std::clamp((b - c) / a, 0.0f, 1.0f);
        }
    }
    out.s = s;
    out.t = t;
    out.onP = p1 + d1 * s;
    out.onQ = q1 + d2 * t;
    out.distance = Length(out.onP - out.onQ);
    out.interior = false;
}

VECTOR3 ViewCentre(const ConvexView& view, const MATRIX& world) { return ToWorld(world, view.centre); }

// The contact of the winning feature. `faceOfB` says that the best face
// belongs to B (`c` then has the roles exchanged).
bool FaceContact(const ConvexPairContext& c, bool faceOfB, ConvexContact& out)
{
    if (faceOfB)
    {
        // c.viewA is B here, c.viewB is A.
        out.normal = c.bestNormal;
        out.depth = c.bestDistance;
        out.pointA = WorldVertex(*c.viewB, c.worldB, c.indexB);
        out.pointB = out.pointA + out.normal * out.depth;
    }
    else
    {
        out.normal = -c.bestNormal;
        out.depth = c.bestDistance;
        out.pointB = WorldVertex(*c.viewB, c.worldB, c.indexB);
        out.pointA = out.pointB + c.bestNormal * out.depth;
    }
    out.contact = true;
    return true;
}

bool EdgePairContact(const ConvexPairContext& c, ConvexContact& out)
{
    const ConvexEdge& ea = c.viewA->edges[c.indexA];
    const ConvexEdge& eb = c.viewB->edges[c.indexB];
    BoxContact segments;
    segments.edgeA[0] = WorldVertex(*c.viewA, c.worldA, ea.vertexA);
    segments.edgeA[1] = WorldVertex(*c.viewA, c.worldA, ea.vertexB);
    segments.edgeB[0] = WorldVertex(*c.viewB, c.worldB, eb.vertexA);
    segments.edgeB[1] = WorldVertex(*c.viewB, c.worldB, eb.vertexB);
    BoxContact points;
    if (EdgeContactPoints(segments, points))
    {
        out.pointA = points.pointA;
        out.pointB = points.pointB;
    }
    else
    {
        // The origin's projection falls just outside the edge pair's face:
        // the shapes still overlap, so take the nearest points of the
        // segments instead of losing the contact.
        SegmentPoints nearest;
        ClampedSegmentPoints(segments.edgeA[0], segments.edgeA[1], segments.edgeB[0], segments.edgeB[1], nearest);
        out.pointA = nearest.onP;
        out.pointB = nearest.onQ;
    }
    if (c.bestDistance > 0.0f)
    {
        out.normal = -c.bestNormal;
        out.depth = c.bestDistance;
    }
    else
    {
        out.normal = c.bestNormal;
        out.depth = -c.bestDistance;
    }
    out.contact = true;
    return true;
}

// Phase 3 and the contact, shared by the polyhedron and triangle tests.
// `phase1` searched A's faces, `phase2` B's (roles exchanged); phase 2 won
// when it improved on phase 1's value.
bool FinishTest(ConvexPairContext& phase1, const ConvexPairContext& phase2, bool phase2Won, ConvexContact& out)
{
    ConvexPairContext& edge = phase1;
    bool improved = false;
    bool separated;
    if (phase2Won)
    {
        const float keepValue = phase2.bestValue;
        Record(edge, keepValue, phase2.bestNormal, phase2.bestDistance, CONVEX_FEATURE_VERTEX, phase2.indexB,
               CONVEX_FEATURE_FACE, phase2.indexA);
        separated = !ConvexEdgeSearch(edge, CONVEX_FEATURE_VERTEX, phase2.indexB, phase2.indexA, improved);
    }
    else
        separated = !ConvexEdgeSearch(edge, CONVEX_FEATURE_FACE, phase1.indexA, phase1.indexB, improved);
    out.droppedPushes = edge.droppedPushes;
    if (separated)
        return false;
    if (improved)
        return EdgePairContact(edge, out);
    return phase2Won ? FaceContact(phase2, true, out) : FaceContact(phase1, false, out);
}
}  // namespace

// ---------------------------------------------------------------------------
// Views

bool ConvexView::Build(ConvexView& view, const Geometry& geometry, ConvexScratch& scratch)
{
    view = ConvexView();
    if (geometry.type == GEOMETRY_BOX)
    {
        for (int i = 0; i < 8; ++i)
        {
            float* v = scratch.vertices + 4 * i;
            v[0] = (i & 4) ? geometry.halfSize.x : -geometry.halfSize.x;
            v[1] = (i & 2) ? geometry.halfSize.y : -geometry.halfSize.y;
            v[2] = (i & 1) ? geometry.halfSize.z : -geometry.halfSize.z;
            v[3] = 0.0f;
        }
        for (int f = 0; f < 6; ++f)
        {
            const VECTOR3 n(kBoxNormals[f][0], kBoxNormals[f][1], kBoxNormals[f][2]);
            const float* v = scratch.vertices + 4 * kBoxFaceVertices[f][0];
            SetPlane(scratch.planes + 4 * f, n, Dot(n, VECTOR3(v[0], v[1], v[2])));
        }
        view.faceCount = 6;
        view.vertexCount = 8;
        view.verticesPerFace = 4;
        view.edgeCount = 12;
        view.planes = scratch.planes;
        view.vertices = scratch.vertices;
        view.faces = kBoxFaces;
        view.vertexEdges = kBoxVertexEdges;
        view.edges = kBoxEdges;
        view.box = true;
        return true;
    }
    if (geometry.type != GEOMETRY_CONVEX || !geometry.polyhedron)
        return false;
    const auto* header = static_cast<const ConvexPolyhedronHeader*>(geometry.polyhedron);
    const int32_t faces = header->faceCount, vertices = header->vertexCount;
    if (faces < 4 || faces > kConvexMaxIndex + 1 || vertices < 4 || vertices > kConvexMaxIndex + 1)
        return false;
    const unsigned char* p = static_cast<const unsigned char*>(geometry.polyhedron) + sizeof(ConvexPolyhedronHeader);
    view.planes = reinterpret_cast<const float*>(p);
    p += sizeof(float) * 4 * faces;
    view.vertices = reinterpret_cast<const float*>(p);
    p += sizeof(float) * 4 * vertices;
    view.faces = reinterpret_cast<const ConvexFaceRecord*>(p);
    p += sizeof(ConvexFaceRecord) * faces;
    view.vertexEdges = reinterpret_cast<const uint8_t* const*>(p);
    p += sizeof(const uint8_t*) * vertices;
    view.edges = reinterpret_cast<const ConvexEdge*>(p);
    view.faceCount = faces;
    view.vertexCount = vertices;
    view.edgeCount = header->edgeCount;
    view.verticesPerFace = 3;
    // The vertex average lies inside the hull; the reference direction needs
    // a point inside each shape.
    VECTOR3 sum;
    for (int i = 0; i < vertices; ++i)
        sum = sum + view.Vertex(i);
    view.centre = sum * (1.0f / float(vertices));
    return true;
}

void ConvexView::BuildTriangle(ConvexView& view, const WorldTriangle& tri, ConvexScratch& scratch)
{
    view = ConvexView();
    for (int i = 0; i < 3; ++i)
    {
        float* v = scratch.vertices + 4 * i;
        v[0] = tri.v[i].x;
        v[1] = tri.v[i].y;
        v[2] = tri.v[i].z;
        v[3] = 0.0f;
    }
    const VECTOR3 e[3] = {tri.v[1] - tri.v[0], tri.v[2] - tri.v[1], tri.v[0] - tri.v[2]};
    const VECTOR3 n = Normalized(Cross(e[0], e[1]));
    const float d = Dot(n, tri.v[0]);
    SetPlane(scratch.planes, n, d);
    SetPlane(scratch.planes + 4, -n, -d);
    for (int k = 0; k < 3; ++k)
        scratch.sideNormals[k] = Normalized(Cross(e[k], n));
    view.faceCount = 2;
    view.vertexCount = 3;
    view.verticesPerFace = 3;
    view.edgeCount = 3;
    view.planes = scratch.planes;
    view.vertices = scratch.vertices;
    view.faces = kTriangleFaces;
    view.vertexEdges = kTriangleVertexEdges;
    view.edges = kTriangleEdges;
    view.sideNormals = scratch.sideNormals;
    view.centre = (tri.v[0] + tri.v[1] + tri.v[2]) * 0.33333334f;
    view.triangle = true;
}

// ---------------------------------------------------------------------------
// The search

void ConvexPairContext::SetDirection(const VECTOR3& d)
{
    direction = d;
    const float sq = LengthSq(d);
    directionLength = sq < 1e-6f ? 0.0f : std::sqrt(sq);
    if (directionLength == 0.0f)
    {
        // Every value would be infinite: take a short fixed direction.
        direction = VECTOR3(0.0f, 0.0f, 1e-3f);
        directionLength = 1e-3f;
    }
}

void ConvexPairContext::PushPair(int edgeA, int edgeB)
{
    for (int i = 0; i < workCount; ++i)
        if (workList[i][0] == edgeA && workList[i][1] == edgeB)
            return;
    if (workCount >= kConvexEdgeWorkListSize)
    {
        ++droppedPushes;
        return;
    }
    workList[workCount][0] = static_cast<uint8_t>(edgeA);
    workList[workCount][1] = static_cast<uint8_t>(edgeB);
    ++workCount;
}

float SeparationValue(const ConvexPairContext& context, const VECTOR3& normal, float distance)
{
    VECTOR3 n = normal;
    float d = distance;
    if (d < 0.0f)
    {
        n = -n;
        d = -d;
    }
    return -d / ((d - Dot(n, context.direction)) * context.directionLength);
}

int ConvexSupport(const ConvexPairContext& context, const VECTOR3& direction)
{
    const ConvexView& b = *context.viewB;
    const VECTOR3 toward = -direction;
    if (b.box)
    {
        return 4 * (Dot(toward, Row(context.worldB, 0)) >= 0.0f ? 1 : 0) +
               2 * (Dot(toward, Row(context.worldB, 1)) >= 0.0f ? 1 : 0) +
               (Dot(toward, Row(context.worldB, 2)) >= 0.0f ? 1 : 0);
    }
    const VECTOR3 local = DirToLocal(context.worldB, toward);
    int current = 0;
    float best = -1e6f;
    for (bool moved = true; moved;)
    {
        moved = false;
        for (const uint8_t* e = b.vertexEdges[current]; *e != kConvexListEnd; ++e)
        {
            const ConvexEdge& edge = b.edges[*e];
            const int other = edge.vertexA == current ? edge.vertexB : edge.vertexA;
            const float extent = Dot(b.Vertex(other), local);
            if (extent > best)
            {
                best = extent;
                current = other;
                moved = true;
                break;
            }
        }
    }
    return current;
}

bool ConvexFaceSearch(ConvexPairContext& c, int startFace, bool& improved)
{
    improved = false;
    const ConvexView& a = *c.viewA;
    std::memset(c.visited, 0, sizeof(c.visited));
    c.visited[startFace] = 1;

    VECTOR3 normal;
    float distance;
    int support;
    float value = EvaluateFace(c, startFace, normal, distance, support);
    if (value >= 0.0f)
        return false;
    if (value > c.bestValue)
    {
        Record(c, value, normal, distance, CONVEX_FEATURE_FACE, startFace, CONVEX_FEATURE_VERTEX, support);
        improved = true;
    }
    // The climb follows this search's own best face, whatever an earlier
    // phase has recorded: a walk that must beat the other shape's best face
    // from its first step stalls where it starts. A neighbour that only
    // ties (the other half of a flat face split into triangles) is walked
    // across as well.
    float climb = value;
    uint8_t stack[256];
    int top = 0;
    stack[top++] = static_cast<uint8_t>(startFace);
    while (top > 0)
    {
        const int current = stack[--top];
        for (int k = 0; k < a.verticesPerFace; ++k)
        {
            const int f = a.faces[current].neighbours[k];
            if (c.visited[f])
                continue;
            c.visited[f] = 1;
            value = EvaluateFace(c, f, normal, distance, support);
            if (value >= 0.0f)
                return false;
            if (value > c.bestValue)
            {
                Record(c, value, normal, distance, CONVEX_FEATURE_FACE, f, CONVEX_FEATURE_VERTEX, support);
                improved = true;
            }
            if (value >= climb - kFaceTieTolerance * std::fabs(climb) && top < 256)
            {
                climb = std::max(climb, value);
                stack[top++] = static_cast<uint8_t>(f);
            }
        }
    }
    return true;
}

bool ConvexEdgeSearch(ConvexPairContext& c, int seedKind, int seedA, int seedB, bool& improved)
{
    improved = false;
    const ConvexView& a = *c.viewA;
    const ConvexView& b = *c.viewB;
    c.workCount = 0;
    uint8_t flat[kFlatRegionSize];
    if (seedKind == CONVEX_FEATURE_FACE)
    {
        const int n = FlatRegion(a, seedA, flat);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < a.verticesPerFace; ++k)
                for (const uint8_t* e = b.vertexEdges[seedB]; *e != kConvexListEnd; ++e)
                    c.PushPair(a.faces[flat[i]].edges[k], *e);
    }
    else
    {
        const int n = FlatRegion(b, seedB, flat);
        for (const uint8_t* e = a.vertexEdges[seedA]; *e != kConvexListEnd; ++e)
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < b.verticesPerFace; ++k)
                    c.PushPair(*e, b.faces[flat[i]].edges[k]);
    }
    const float margin = b.triangle ? kTriangleArcMargin : 0.0f;

    while (c.workCount > 0)
    {
        --c.workCount;
        const int indexA = c.workList[c.workCount][0];
        const int indexB = c.workList[c.workCount][1];
        const ConvexEdge& ea = a.edges[indexA];
        const ConvexEdge& eb = b.edges[indexB];

        // Arcs on the Gauss map: A's two face normals, and B's negated.
        const VECTOR3 na = WorldFaceNormal(a, c.worldA, ea.faceA);
        const VECTOR3 nb = WorldFaceNormal(a, c.worldA, ea.faceB);
        VECTOR3 nc, nd;
        if (b.triangle)
        {
            // A triangle edge joins the front and the back face; the arc between
            // the two opposite normals runs over the edge's own side.
            const VECTOR3 n = b.FaceNormal(0);
            const VECTOR3 s = b.sideNormals[indexB];
            nc = Normalized(-n - s * kTriangleBend);
            nd = Normalized(n - s * kTriangleBend);
        }
        else
        {
            nc = -WorldFaceNormal(b, c.worldB, eb.faceA);
            nd = -WorldFaceNormal(b, c.worldB, eb.faceB);
        }
        const VECTOR3 bxa = Cross(nb, na);
        const VECTOR3 dxc = Cross(nd, nc);
        const float cba = Dot(nc, bxa), dba = Dot(nd, bxa), adc = Dot(na, dxc), bdc = Dot(nb, dxc);
        if (!(cba * dba < -margin && adc * bdc < -margin && cba * bdc > margin))
            continue;

        const VECTOR3 a1 = WorldVertex(a, c.worldA, ea.vertexA), a2 = WorldVertex(a, c.worldA, ea.vertexB);
        const VECTOR3 b1 = WorldVertex(b, c.worldB, eb.vertexA), b2 = WorldVertex(b, c.worldB, eb.vertexB);
        const VECTOR3 p1 = a1 - b1, p2 = a1 - b2, p3 = a2 - b1;
        VECTOR3 normal = Cross(p1 - p3, p1 - p2);
        const float length = Length(normal);
        if (!(length >= 1e-6f))
            continue;
        normal = normal * (1.0f / length);
        const float distance = Dot(normal, p1);
        const float value = SeparationValue(c, normal, distance);
        if (value >= 0.0f)
            return false;
        if (!(value > c.bestValue))
            continue;
        Record(c, value, normal, distance, CONVEX_FEATURE_EDGE, indexA, CONVEX_FEATURE_EDGE, indexB);
        improved = true;
        for (int end : {int(eb.vertexA), int(eb.vertexB)})
            for (const uint8_t* e = b.vertexEdges[end]; *e != kConvexListEnd; ++e)
                if (*e != indexB)
                    c.PushPair(indexA, *e);
        for (int end : {int(ea.vertexA), int(ea.vertexB)})
            for (const uint8_t* e = a.vertexEdges[end]; *e != kConvexListEnd; ++e)
                if (*e != indexA)
                    c.PushPair(*e, indexB);
    }
    return true;
}

bool ConvexConvexTest(const ConvexView& a, const MATRIX& worldA, const ConvexView& b, const MATRIX& worldB,
                      ConvexContact& out)
{
    out = ConvexContact();
    const VECTOR3 direction =
        (ViewCentre(a, worldA) + VECTOR3(0.1f, 0.1f, 0.1f)) - (ViewCentre(b, worldB) + VECTOR3(0.2f, 0.2f, 0.2f));

    ConvexPairContext phase1;
    phase1.viewA = &a;
    phase1.worldA = worldA;
    phase1.viewB = &b;
    phase1.worldB = worldB;
    phase1.SetDirection(direction);
    bool improved1 = false;
    if (!ConvexFaceSearch(phase1, 0, improved1))
        return false;

    ConvexPairContext phase2;
    phase2.viewA = &b;
    phase2.worldA = worldB;
    phase2.viewB = &a;
    phase2.worldB = worldA;
    phase2.SetDirection(-phase1.direction);
    phase2.bestValue = phase1.bestValue;
    const int start = b.edges[b.vertexEdges[phase1.indexB][0]].faceA;
    bool improved2 = false;
    if (!ConvexFaceSearch(phase2, start, improved2))
        return false;
    return FinishTest(phase1, phase2, improved2, out);
}

bool ConvexTriangleTest(const ConvexView& a, const MATRIX& worldA, const WorldTriangle& tri, ConvexContact& out)
{
    out = ConvexContact();
    ConvexScratch scratch;
    ConvexView t;
    ConvexView::BuildTriangle(t, tri, scratch);
    const MATRIX identity = IdentityMatrix();

    ConvexPairContext phase1;
    phase1.viewA = &a;
    phase1.worldA = worldA;
    phase1.viewB = &t;
    phase1.worldB = identity;
    phase1.SetDirection((ViewCentre(a, worldA) + VECTOR3(0.1f, 0.1f, 0.1f)) - t.centre);
    bool improved1 = false;
    if (!ConvexFaceSearch(phase1, 0, improved1))
        return false;

    // The triangle's two faces against A's deepest vertex.
    ConvexPairContext phase2;
    phase2.viewA = &t;
    phase2.worldA = identity;
    phase2.viewB = &a;
    phase2.worldB = worldA;
    phase2.SetDirection(-phase1.direction);
    phase2.bestValue = phase1.bestValue;
    bool improved2 = false;
    for (int f = 0; f < 2; ++f)
    {
        VECTOR3 normal;
        float distance;
        int support;
        const float value = EvaluateFace(phase2, f, normal, distance, support);
        if (value >= 0.0f)
            return false;
        if (value > phase2.bestValue)
        {
            Record(phase2, value, normal, distance, CONVEX_FEATURE_FACE, f, CONVEX_FEATURE_VERTEX, support);
            improved2 = true;
        }
    }
    return FinishTest(phase1, phase2, improved2, out);
}

// ---------------------------------------------------------------------------
// Narrow-phase entry points

void CollideConvexConvex(ContactResult& result, const Geometry& a, const MATRIX& worldA, const Geometry& b,
                         const MATRIX& worldB)
{
    result.contact = 0;
    ConvexScratch scratchA, scratchB;
    ConvexView viewA, viewB;
    if (!ConvexView::Build(viewA, a, scratchA) || !ConvexView::Build(viewB, b, scratchB))
        return;
    ConvexContact contact;
    if (!ConvexConvexTest(viewA, worldA, viewB, worldB, contact))
        return;
    result.pointA = contact.pointA;
    result.pointB = contact.pointB;
    result.normal = contact.normal;
    result.depth = contact.depth;
    result.contact = 1;
}

void CollideConvexTriangleSet(ContactResult& result, const Geometry& convex, const MATRIX& world, const Geometry& set)
{
    result.contact = 0;
    ConvexScratch scratch;
    ConvexView view;
    if (!ConvexView::Build(view, convex, scratch) || !set.triangleIndices)
        return;
    ConvexContact best;
    best.depth = -1e6f;
    int32_t material = 0;
    for (int32_t n = 0; n < set.triangleIndexCount; ++n)
    {
        WorldTriangle tri;
        const StaticTriangle* record = nullptr;
        if (!FetchSetTriangle(set, set.triangleIndices[n], tri, record))
            continue;
        ConvexContact work;
        if (ConvexTriangleTest(view, world, tri, work) && work.depth > best.depth)
        {
            best = work;
            material = record->material;
        }
    }
    if (!best.contact)
        return;
    result.depth = best.depth;
    result.normal = best.normal;
    result.pointA = best.pointA;
    result.pointB = best.pointB;
    result.materialB = material;
    result.contact = 1;
}

// ---------------------------------------------------------------------------
// Building a polyhedron block from points

namespace
{
struct HullFace
{
    int v[3];
    double n[3];
    double d;
    bool alive;
};

struct Vec3d
{
    double x, y, z;
};
Vec3d Sub(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d CrossD(const Vec3d& a, const Vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double DotD(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool MakeFace(const std::vector<Vec3d>& p, int a, int b, int c, const Vec3d& inside, HullFace& out)
{
    Vec3d n = CrossD(Sub(p[b], p[a]), Sub(p[c], p[a]));
    const double len = std::sqrt(DotD(n, n));
    if (len <= 0.0)
        return false;
    n = {n.x / len, n.y / len, n.z / len};
    double d = DotD(n, p[a]);
    out = {{a, b, c}, {n.x, n.y, n.z}, d, true};
    if (DotD(n, inside) > d)
    {
        // Wound the wrong way round: turn it so the normal points out.
        out = {{a, c, b}, {-n.x, -n.y, -n.z}, -d, true};
    }
    return true;
}

// Incremental hull in double precision; faces wound counter-clockwise seen
// from outside. False when the points span no volume.
bool BuildHull(const std::vector<Vec3d>& p, double eps, std::vector<HullFace>& faces)
{
    const int n = static_cast<int>(p.size());
    if (n < 4)
        return false;
    int i0 = 0, i1 = -1, i2 = -1, i3 = -1;
    double best = 0.0;
    for (int i = 1; i < n; ++i)
    {
        const Vec3d d = Sub(p[i], p[i0]);
        if (DotD(d, d) > best)
            best = DotD(d, d), i1 = i;
    }
    if (i1 < 0 || best <= eps * eps)
        return false;
    best = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const Vec3d c = CrossD(Sub(p[i1], p[i0]), Sub(p[i], p[i0]));
        if (DotD(c, c) > best)
            best = DotD(c, c), i2 = i;
    }
    if (i2 < 0 || std::sqrt(best) <= eps * std::sqrt(DotD(Sub(p[i1], p[i0]), Sub(p[i1], p[i0]))))
        return false;
    const Vec3d planeN = CrossD(Sub(p[i1], p[i0]), Sub(p[i2], p[i0]));
    const double planeLen = std::sqrt(DotD(planeN, planeN));
    best = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double h = std::fabs(DotD(planeN, Sub(p[i], p[i0]))) / planeLen;
        if (h > best)
            best = h, i3 = i;
    }
    if (i3 < 0 || best <= eps)
        return false;

    const Vec3d inside = {(p[i0].x + p[i1].x + p[i2].x + p[i3].x) / 4, (p[i0].y + p[i1].y + p[i2].y + p[i3].y) / 4,
                          (p[i0].z + p[i1].z + p[i2].z + p[i3].z) / 4};
    faces.clear();
    const int tet[4][3] = {{i0, i1, i2}, {i0, i1, i3}, {i0, i2, i3}, {i1, i2, i3}};
    for (const auto& t : tet)
    {
        HullFace f;
        if (!MakeFace(p, t[0], t[1], t[2], inside, f))
            return false;
        faces.push_back(f);
    }
    std::vector<char> used(n, 0);
    used[i0] = used[i1] = used[i2] = used[i3] = 1;

    // Farthest point first keeps slivers out of the result.
    for (;;)
    {
        int pick = -1;
        double far = eps;
        for (int i = 0; i < n; ++i)
        {
            if (used[i])
                continue;
            for (const HullFace& f : faces)
            {
                if (!f.alive)
                    continue;
                const double h = f.n[0] * p[i].x + f.n[1] * p[i].y + f.n[2] * p[i].z - f.d;
                if (h > far)
                    far = h, pick = i;
            }
        }
        if (pick < 0)
            break;
        used[pick] = 1;
        std::map<std::pair<int, int>, int> directed;
        for (HullFace& f : faces)
        {
            if (!f.alive)
                continue;
            const double h = f.n[0] * p[pick].x + f.n[1] * p[pick].y + f.n[2] * p[pick].z - f.d;
            if (h > eps)
            {
                f.alive = false;
                for (int k = 0; k < 3; ++k)
                    directed[{f.v[k], f.v[(k + 1) % 3]}] = 1;
            }
        }
        for (const auto& [edge, unused] : directed)
        {
            if (directed.count({edge.second, edge.first}))
                continue;  // inside the visible region
            HullFace f;
            if (MakeFace(p, edge.first, edge.second, pick, inside, f))
                faces.push_back(f);
        }
        faces.erase(std::remove_if(faces.begin(), faces.end(), [](const HullFace& f) { return !f.alive; }),
                    faces.end());
    }
    return !faces.empty();
}
}  // namespace

std::unique_ptr<ConvexPolyhedron> ConvexPolyhedron::FromPoints(const VECTOR3* points, int count)
{
    if (!points || count < 4)
        return nullptr;
    std::vector<Vec3d> p;
    double scale = 0.0;
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
            return nullptr;
        p.push_back({points[i].x, points[i].y, points[i].z});
        scale = std::max({scale, std::fabs(p.back().x), std::fabs(p.back().y), std::fabs(p.back().z)});
    }
    const double eps = 1e-7 * std::max(scale, 1e-3);
    std::vector<HullFace> hull;
    if (!BuildHull(p, eps, hull))
        return nullptr;

    // Vertices actually used, renumbered.
    std::vector<int> remap(p.size(), -1);
    std::vector<int> vertexSource;
    for (HullFace& f : hull)
        for (int& v : f.v)
        {
            if (remap[v] < 0)
            {
                remap[v] = static_cast<int>(vertexSource.size());
                vertexSource.push_back(v);
            }
            v = remap[v];
        }
    const int faceCount = static_cast<int>(hull.size());
    const int vertexCount = static_cast<int>(vertexSource.size());

    // Edges: each undirected edge once, between the face that runs it
    // forwards (face a) and the face that runs it backwards (face b).
    std::map<std::pair<int, int>, int> edgeOf;
    std::vector<ConvexEdge> edges;
    std::vector<std::array<int, 3>> faceEdges(faceCount);
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k)
        {
            const int u = hull[f].v[k], w = hull[f].v[(k + 1) % 3];
            const auto key = std::make_pair(std::min(u, w), std::max(u, w));
            auto it = edgeOf.find(key);
            if (it == edgeOf.end())
            {
                const int index = static_cast<int>(edges.size());
                edgeOf[key] = index;
                edges.push_back({static_cast<uint8_t>(f), static_cast<uint8_t>(f), static_cast<uint8_t>(u),
                                 static_cast<uint8_t>(w)});
                faceEdges[f][k] = index;
            }
            else
            {
                edges[it->second].faceB = static_cast<uint8_t>(f);
                faceEdges[f][k] = it->second;
            }
        }
    const int edgeCount = static_cast<int>(edges.size());
    if (faceCount > kConvexMaxIndex + 1 || vertexCount > kConvexMaxIndex || edgeCount > kConvexMaxIndex ||
        edgeCount * 2 != faceCount * 3)
        return nullptr;
    std::vector<std::vector<uint8_t>> vertexEdgeLists(vertexCount);
    for (int e = 0; e < edgeCount; ++e)
    {
        vertexEdgeLists[edges[e].vertexA].push_back(static_cast<uint8_t>(e));
        vertexEdgeLists[edges[e].vertexB].push_back(static_cast<uint8_t>(e));
    }

    size_t listBytes = size_t(faceCount) * 9;
    for (const auto& l : vertexEdgeLists)
        listBytes += l.size() + 1;
    const size_t planesAt = sizeof(ConvexPolyhedronHeader);
    const size_t verticesAt = planesAt + sizeof(float) * 4 * faceCount;
    const size_t facesAt = verticesAt + sizeof(float) * 4 * vertexCount;
    const size_t vertexRecordsAt = facesAt + sizeof(ConvexFaceRecord) * faceCount;
    const size_t edgesAt = vertexRecordsAt + sizeof(const uint8_t*) * vertexCount;
    const size_t listsAt = edgesAt + sizeof(ConvexEdge) * edgeCount;
    const size_t total = listsAt + listBytes;

    std::unique_ptr<ConvexPolyhedron> out(new ConvexPolyhedron());
    out->m_block.reset(new unsigned char[total]());
    unsigned char* block = out->m_block.get();
    auto* header = reinterpret_cast<ConvexPolyhedronHeader*>(block);
    header->faceCount = faceCount;
    header->vertexCount = vertexCount;
    header->edgeCount = edgeCount;
    auto* planes = reinterpret_cast<float*>(block + planesAt);
    auto* vertices = reinterpret_cast<float*>(block + verticesAt);
    auto* faces = reinterpret_cast<ConvexFaceRecord*>(block + facesAt);
    auto* vertexRecords = reinterpret_cast<const uint8_t**>(block + vertexRecordsAt);
    auto* edgeRecords = reinterpret_cast<ConvexEdge*>(block + edgesAt);
    uint8_t* lists = block + listsAt;

    for (int v = 0; v < vertexCount; ++v)
    {
        const VECTOR3& src = points[vertexSource[v]];
        vertices[4 * v] = src.x;
        vertices[4 * v + 1] = src.y;
        vertices[4 * v + 2] = src.z;
    }
    for (int f = 0; f < faceCount; ++f)
    {
        const VECTOR3 n(float(hull[f].n[0]), float(hull[f].n[1]), float(hull[f].n[2]));
        const float* v0 = vertices + 4 * hull[f].v[0];
        SetPlane(planes + 4 * f, n, Dot(n, VECTOR3(v0[0], v0[1], v0[2])));
        uint8_t* neighbours = lists;
        uint8_t* vertexList = lists + 3;
        uint8_t* edgeList = lists + 6;
        lists += 9;
        for (int k = 0; k < 3; ++k)
        {
            const ConvexEdge& e = edges[faceEdges[f][k]];
            neighbours[k] = e.faceA == f ? e.faceB : e.faceA;
            vertexList[k] = static_cast<uint8_t>(hull[f].v[k]);
            edgeList[k] = static_cast<uint8_t>(faceEdges[f][k]);
        }
        faces[f] = {neighbours, vertexList, edgeList};
    }
    for (int v = 0; v < vertexCount; ++v)
    {
        vertexRecords[v] = lists;
        for (uint8_t e : vertexEdgeLists[v])
            *lists++ = e;
        *lists++ = kConvexListEnd;
    }
    std::copy(edges.begin(), edges.end(), edgeRecords);

    out->m_planes = planes;
    out->m_vertices = vertices;
    out->m_faces = faces;
    out->m_vertexEdges = vertexRecords;
    out->m_edges = edgeRecords;
    return out;
}

void ConvexPolyhedron::AttachTo(Geometry& geometry) const
{
    geometry.type = GEOMETRY_CONVEX;
    geometry.polyhedron = m_block.get();
    geometry.points = m_vertices;
    geometry.pointCount = GetVertexCount();
}
