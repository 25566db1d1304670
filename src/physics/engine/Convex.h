#pragma once
// Convex polyhedra (geometry type 8) against each other, against boxes and
// against triangles. The separating-axis search walks the shapes' topology
// instead of trying every axis: face normals by hill climbing over
// neighbouring faces, support points by hill climbing over the vertex graph
// (by octant for a box), edge pairs through a bounded work list seeded from
// the best face and filtered by the Gauss-map test. Boxes and single
// triangles take part through fixed polyhedron tables.
//
// A polyhedron is one contiguous block: header, face planes (n, d with
// n . x = d on the face, local frame), vertices (four floats each), face
// records, vertex records, edges and the byte lists the records point at.
// Faces are triangles; face, vertex and edge indices are bytes, and 255
// ends a vertex's edge list.
#include <cstdint>
#include <memory>

#include "platform/gfx/math/Math3D.h"

struct ContactResult;
struct Geometry;
struct WorldTriangle;

constexpr uint8_t kConvexListEnd = 255;
// Largest index a byte list can hold besides the end marker.
constexpr int kConvexMaxIndex = 254;
// Edge pairs the edge search keeps queued at once; further pushes are dropped.
constexpr int kConvexEdgeWorkListSize = 299;

struct ConvexPolyhedronHeader
{
    int32_t faceCount = 0;
    int32_t vertexCount = 0;
    int32_t edgeCount = 0;  // kept for checks; the tests walk the lists
    int32_t reserved = 0;
};

// The neighbour faces, vertices and edges of one face, in matching order
// (the list length is the view's vertices per face).
struct ConvexFaceRecord
{
    const uint8_t* neighbours;
    const uint8_t* vertices;
    const uint8_t* edges;
};

struct ConvexEdge
{
    uint8_t faceA;
    uint8_t faceB;
    uint8_t vertexA;
    uint8_t vertexB;
};

// A built polyhedron block (the game makes none; tools and tests do).
class ConvexPolyhedron
{
public:
    // The convex hull of the points, triangulated. Null when the points
    // span no volume or the hull needs more than the byte indices allow.
    static std::unique_ptr<ConvexPolyhedron> FromPoints(const VECTOR3* points, int count);

    const void* GetBlock() const { return m_block.get(); }
    const ConvexPolyhedronHeader& GetHeader() const
    {
        return *reinterpret_cast<const ConvexPolyhedronHeader*>(m_block.get());
    }
    int32_t GetFaceCount() const { return GetHeader().faceCount; }
    int32_t GetVertexCount() const { return GetHeader().vertexCount; }
    int32_t GetEdgeCount() const { return GetHeader().edgeCount; }
    const float* GetPlanes() const { return m_planes; }
    const float* GetVertices() const { return m_vertices; }
    const ConvexFaceRecord* GetFaces() const { return m_faces; }
    const uint8_t* const* GetVertexEdges() const { return m_vertexEdges; }
    const ConvexEdge* GetEdges() const { return m_edges; }

    // Makes the geometry a type-8 shape of this block (the block must
    // outlive it); the local transform and material stay.
    void AttachTo(Geometry& geometry) const;

private:
    ConvexPolyhedron() = default;
    std::unique_ptr<unsigned char[]> m_block;
    const float* m_planes = nullptr;
    const float* m_vertices = nullptr;
    const ConvexFaceRecord* m_faces = nullptr;
    const uint8_t* const* m_vertexEdges = nullptr;
    const ConvexEdge* m_edges = nullptr;
};

// Per-test storage for the shapes that have no block of their own.
struct ConvexScratch
{
    float vertices[8 * 4] = {};
    float planes[6 * 4] = {};
    VECTOR3 sideNormals[3];  // triangles: unit outward side normal of each edge
};

// The common topology view of a box, a polyhedron or a single triangle.
struct ConvexView
{
    int32_t faceCount = 0;
    int32_t vertexCount = 0;
    int32_t verticesPerFace = 3;
    int32_t edgeCount = 0;
    const float* planes = nullptr;    // four floats per face, local frame
    const float* vertices = nullptr;  // four floats per vertex, local frame
    const ConvexFaceRecord* faces = nullptr;
    const uint8_t* const* vertexEdges = nullptr;
    const ConvexEdge* edges = nullptr;
    const VECTOR3* sideNormals = nullptr;  // triangles only
    VECTOR3 centre;                        // a point inside the shape, local frame
    bool box = false;
    bool triangle = false;

    // A box (its eight vertices written into scratch) or a polyhedron. False
    // for any other type or a polyhedron block that is missing or empty.
    static bool Build(ConvexView& view, const Geometry& geometry, ConvexScratch& scratch);
    // A triangle in world coordinates: two faces (front and back), its
    // vertices, planes and side normals written into scratch.
    static void BuildTriangle(ConvexView& view, const WorldTriangle& tri, ConvexScratch& scratch);

    VECTOR3 Vertex(int i) const { return VECTOR3(vertices[4 * i], vertices[4 * i + 1], vertices[4 * i + 2]); }
    VECTOR3 FaceNormal(int f) const { return VECTOR3(planes[4 * f], planes[4 * f + 1], planes[4 * f + 2]); }
};

enum ConvexFeature : int32_t
{
    CONVEX_FEATURE_FACE = 0,
    CONVEX_FEATURE_VERTEX = 1,
    CONVEX_FEATURE_EDGE = 2,
};

// The state of one phase: the shape whose faces are searched (A), the other
// (B), the best axis so far and the work storage of the whole test.
struct ConvexPairContext
{
    const ConvexView* viewA = nullptr;
    MATRIX worldA;
    const ConvexView* viewB = nullptr;
    MATRIX worldB;
    // Reference direction from B towards A (with the offsets that keep it
    // from vanishing) and its length, 0 when it is too short.
    VECTOR3 direction;
    float directionLength = 0.0f;

    float bestValue = -1e6f;
    VECTOR3 bestNormal;
    float bestDistance = 0.0f;
    int32_t featureA = CONVEX_FEATURE_FACE;
    int32_t indexA = 0;
    int32_t featureB = CONVEX_FEATURE_VERTEX;
    int32_t indexB = 0;

    uint8_t visited[256] = {};
    uint8_t workList[kConvexEdgeWorkListSize][2] = {};
    int32_t workCount = 0;
    int32_t droppedPushes = 0;  // pushes lost to a full work list

    void SetDirection(const VECTOR3& d);
    // Queues the pair unless it is queued already or the list is full.
    void PushPair(int edgeA, int edgeB);
};

// value = -d / ((d - n . D) |D|) after turning the plane so that d >= 0. A
// value >= 0 separates; of two negative values the larger is the less
// penetrating axis.
float SeparationValue(const ConvexPairContext& context, const VECTOR3& normal, float distance);
// B's vertex of greatest extent along -direction (world).
int ConvexSupport(const ConvexPairContext& context, const VECTOR3& direction);
// Hill climbing over A's faces from `startFace`; false when a face separates.
bool ConvexFaceSearch(ConvexPairContext& context, int startFace, bool& improved);
// Edge pairs seeded from the best face: with seedKind CONVEX_FEATURE_FACE A's
// face seedA won against B's support vertex seedB; otherwise B's face seedB
// won against A's support vertex seedA. False when a pair separates. A
// triangle B gets its degenerate edge arcs bent towards the edge's side.
bool ConvexEdgeSearch(ConvexPairContext& context, int seedKind, int seedA, int seedB, bool& improved);

// The outcome of a convex test, in the convention of every pair test.
struct ConvexContact
{
    VECTOR3 pointA;
    VECTOR3 pointB;
    VECTOR3 normal;  // from B towards A
    float depth = 0.0f;
    bool contact = false;
    int32_t droppedPushes = 0;
};

bool ConvexConvexTest(const ConvexView& a, const MATRIX& worldA, const ConvexView& b, const MATRIX& worldB,
                      ConvexContact& out);
bool ConvexTriangleTest(const ConvexView& a, const MATRIX& worldA, const WorldTriangle& tri, ConvexContact& out);

// Pair tests of the narrow-phase dispatch (A or B may be a box).
void CollideConvexConvex(ContactResult& result, const Geometry& a, const MATRIX& worldA, const Geometry& b,
                         const MATRIX& worldB);
void CollideConvexTriangleSet(ContactResult& result, const Geometry& convex, const MATRIX& world,
                              const Geometry& set);
