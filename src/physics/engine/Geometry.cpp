#include "physics/engine/Geometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void Geometry::SetBox(float sx, float sy, float sz)
{
    type = GEOMETRY_BOX;
    halfSize[0] = sx * 0.5f;
    halfSize[1] = sy * 0.5f;
    halfSize[2] = sz * 0.5f;
    const float sq = halfSize[0] * halfSize[0] + halfSize[1] * halfSize[1] + halfSize[2] * halfSize[2];
    boxRadius = sq < 1e-6f ? 0.0f : std::sqrt(sq);
    pointMargin = 0.0f;
}

void Geometry::SetCylinder(float diameter, float length)
{
    type = GEOMETRY_CAPSULE;
    radius = diameter * 0.5f;
    radiusSquared = radius * radius;
    halfLength = length * 0.5f;
}

void Geometry::SetSphere(float r)
{
    type = GEOMETRY_SPHERE;
    radius = r;
    radiusSquared = r * r;
}

void Geometry::SetTriangle(int32_t i0, int32_t i1, int32_t i2, const float* vertexArray, int32_t count)
{
    type = GEOMETRY_TRIANGLE;
    vertexIndex[0] = i0;
    vertexIndex[1] = i1;
    vertexIndex[2] = i2;
    vertices = vertexArray;
    vertexCount = count;
}

void Geometry::SetTriangleSet(const int32_t* indices, int32_t indexCount, const StaticTriangle* triangleArray,
                              int32_t triangleArrayCount, const float* vertexArray, int32_t vertexArrayCount)
{
    type = GEOMETRY_TRIANGLE_SET;
    triangleIndices = indices;
    triangleIndexCount = indexCount;
    triangles = triangleArray;
    triangleCount = triangleArrayCount;
    vertices = vertexArray;
    vertexCount = vertexArrayCount;
}

void Geometry::SetLocalPosition(float x, float y, float z)
{
    local.m[3][0] = x;
    local.m[3][1] = y;
    local.m[3][2] = z;
}

void Geometry::Reset()
{
    SetBox(1.0f, 1.0f, 1.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            local.m[r][c] = r == c ? 1.0f : 0.0f;
    material = 0;
    mass = 1.0f;
    inertia[0] = inertia[1] = inertia[2] = 2.0f / 3.0f;
    inertia[3] = 0.0f;
    std::fill(std::begin(massWords), std::end(massWords), 0.0f);
    massWords[0] = 0.5f;
}

namespace
{
// Bounds of a point cloud taken through the local transform.
bool CloudBounds(const Geometry& g, float margin, VECTOR3& minOut, VECTOR3& maxOut)
{
    float lo[3] = {1e6f, 1e6f, 1e6f};
    float hi[3] = {-1e6f, -1e6f, -1e6f};
    if (g.points)
    {
        for (int32_t p = 0; p < g.pointCount; ++p)
        {
            const float* v = g.points + 4 * p;
            for (int i = 0; i < 3; ++i)
            {
                const float w = g.local.m[3][i] + v[0] * g.local.m[0][i] + v[1] * g.local.m[1][i] + v[2] * g.local.m[2][i];
                lo[i] = std::min(lo[i], w);
                hi[i] = std::max(hi[i], w);
            }
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        minOut[i] = lo[i] - margin;
        maxOut[i] = hi[i] + margin;
    }
    return true;
}
}  // namespace

bool Geometry::GetParentBounds(VECTOR3& minOut, VECTOR3& maxOut) const
{
    switch (type)
    {
    case GEOMETRY_BOX:
        for (int i = 0; i < 3; ++i)
        {
            const float e = std::fabs(local.m[0][i]) * halfSize[0] + std::fabs(local.m[1][i]) * halfSize[1] +
                            std::fabs(local.m[2][i]) * halfSize[2];
            minOut[i] = local.m[3][i] - e;
            maxOut[i] = local.m[3][i] + e;
        }
        return true;
    case GEOMETRY_SPHERE:
        for (int i = 0; i < 3; ++i)
        {
            minOut[i] = local.m[3][i] - radius;
            maxOut[i] = local.m[3][i] + radius;
        }
        return true;
    case GEOMETRY_CAPSULE:
        for (int i = 0; i < 3; ++i)
        {
            const float e = (std::fabs(local.m[0][i]) + std::fabs(local.m[2][i])) * radius +
                            std::fabs(local.m[1][i]) * (radius + halfLength);
            minOut[i] = local.m[3][i] - e;
            maxOut[i] = local.m[3][i] + e;
        }
        return true;
    case GEOMETRY_POINT_LIST:
        // The true transformed bounds widened by the margin, so clouds off
        // the origin are still contained.
        return CloudBounds(*this, pointMargin, minOut, maxOut);
    case GEOMETRY_CONVEX:
        return CloudBounds(*this, 0.0f, minOut, maxOut);
    default:
        return false;
    }
}

void Geometry::CopyShapeFrom(const Geometry& other)
{
    if (&other == this)
        return;
    Geometry* const keepNext = next;
    const int32_t keepCount = listCount;
    *this = other;
    next = keepNext;
    listCount = keepCount;
}

void Geometry::FitBoundingGeometry()
{
    if (!next || listCount <= 0)
        return;
    if (listCount == 1 && next->type == GEOMETRY_BOX)
    {
        CopyShapeFrom(*next);
        return;
    }
    float lo[3] = {1e6f, 1e6f, 1e6f};
    float hi[3] = {-1e6f, -1e6f, -1e6f};
    bool any = false;
    int32_t n = 0;
    for (const Geometry* g = next; g && n < listCount; g = g->next, ++n)
    {
        VECTOR3 gmin, gmax;
        if (!g->GetParentBounds(gmin, gmax))
            continue;
        any = true;
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], gmin[i]);
            hi[i] = std::max(hi[i], gmax[i]);
        }
    }
    // Only triangles: no bounds to fit, keep the previous box rather than an
    // inverted one.
    if (!any)
        return;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            local.m[r][c] = r == c ? 1.0f : 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        local.m[3][i] = (lo[i] + hi[i]) * 0.5f;
        halfSize[i] = (hi[i] - lo[i]) * 0.5f;
    }
}
