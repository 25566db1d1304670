#pragma once
// One triangle of a triangle set: three indices into a vertex array of
// four-float vertices (x, y, z, unused), plus what the contact tests read.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

enum StaticTriangleShape : int32_t
{
    TRIANGLE_SHAPE_UNKNOWN = 0,  // the tests build the shape from the vertices each time
    TRIANGLE_SHAPE_READY = 1,    // the shape fields hold
    TRIANGLE_SHAPE_UNUSABLE = 2  // no normal, or a vertex index out of range: never touched
};

struct StaticTriangle
{
    int32_t vertexIndex[3] = {0, 0, 0};
    int32_t material = 0;
    // 0: full separating-axis test; 1: vertical corner test (boxes only);
    // anything else: boxes skip it. Spheres and capsules take mode 0 only.
    int32_t testMode = 0;
    // Carried through the box test; not read by the engine.
    int32_t userValue = 0;

    // The shape as the contact tests read it, made once from the vertex
    // array by PrepareStaticTriangles: the road does not move, so nothing of
    // it needs to be worked out again for every body and step. Prepare again
    // after moving a vertex.
    // The bounds come first: the near-box check reads them alone, on the
    // record's first cache line.
    int32_t shape = TRIANGLE_SHAPE_UNKNOWN;
    VECTOR3 boundsMin = {};
    VECTOR3 boundsMax = {};
    VECTOR3 normal = {};            // unit normal of e0 x e1
    float planeDistance = 0.0f;     // normal . v0
    VECTOR3 edgeDirection[3] = {};  // unit e0 = v1 - v0, e1 = v2 - v1, e2 = v0 - v2 (zero for a zero edge)
};

// Vertex arrays hold four floats per vertex.
constexpr int kStaticVertexStride = 4;

// Fills the shape fields of every triangle from the vertex array (vertexCount
// vertices of four floats). Triangles with a vertex index out of range or
// without a normal are marked unusable.
void PrepareStaticTriangles(const float* vertices, int32_t vertexCount, StaticTriangle* triangles,
                            int32_t triangleCount);

// The world bounds of a triangle: from its shape when prepared, else from
// the vertex array (vertexCount < 0: not range-checked). False when the
// triangle can make no contact (unusable, or a vertex out of range).
bool StaticTriangleBounds(const StaticTriangle& triangle, const float* vertices, int32_t vertexCount,
                          VECTOR3& boundsMin, VECTOR3& boundsMax);
