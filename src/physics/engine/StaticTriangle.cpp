#include "physics/engine/StaticTriangle.h"

#include <algorithm>

#include "physics/engine/BoxTriangle.h"

namespace
{
bool Corners(const StaticTriangle& t, const float* vertices, int32_t vertexCount, VECTOR3 (&v)[3])
{
    if (!vertices)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        const int32_t i = t.vertexIndex[k];
        if (i < 0 || (vertexCount >= 0 && i >= vertexCount))
            return false;
        const float* p = vertices + kStaticVertexStride * i;
        v[k] = VECTOR3(p[0], p[1], p[2]);
    }
    return true;
}

void Cover(const VECTOR3 (&v)[3], VECTOR3& lo, VECTOR3& hi)
{
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = std::min(v[0][i], std::min(v[1][i], v[2][i]));
        hi[i] = std::max(v[0][i], std::max(v[1][i], v[2][i]));
    }
}
}  // namespace

void PrepareStaticTriangles(const float* vertices, int32_t vertexCount, StaticTriangle* triangles,
                            int32_t triangleCount)
{
    for (int32_t n = 0; triangles && n < triangleCount; ++n)
    {
        StaticTriangle& t = triangles[n];
        VECTOR3 v[3];
        if (!Corners(t, vertices, vertexCount, v))
        {
            t.shape = TRIANGLE_SHAPE_UNUSABLE;
            continue;
        }
        // The same arithmetic as a triangle built for a test, so a prepared
        // triangle gives the same contacts to the bit.
        WorldTriangle w;
        w.Build(v[0], v[1], v[2]);
        t.normal = w.n;
        t.planeDistance = w.d;
        for (int k = 0; k < 3; ++k)
            t.edgeDirection[k] = w.u[k];
        Cover(v, t.boundsMin, t.boundsMax);
        t.shape = w.IsDegenerate() ? TRIANGLE_SHAPE_UNUSABLE : TRIANGLE_SHAPE_READY;
    }
}

bool StaticTriangleBounds(const StaticTriangle& triangle, const float* vertices, int32_t vertexCount,
                          VECTOR3& boundsMin, VECTOR3& boundsMax)
{
    switch (triangle.shape)
    {
        case TRIANGLE_SHAPE_READY:
            boundsMin = triangle.boundsMin;
            boundsMax = triangle.boundsMax;
            return true;
        case TRIANGLE_SHAPE_UNUSABLE: return false;
        default:
        {
            VECTOR3 v[3];
            if (!Corners(triangle, vertices, vertexCount, v))
                return false;
            Cover(v, boundsMin, boundsMax);
            return true;
        }
    }
}
