#include "physics/LevelCollision.h"

#include <cmath>

#include "core/MessageLog.h"

void CPLevelCollision::Clear()
{
    m_capReported = false;
    m_grid.Clear();
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_triangles.clear();
    m_triangles.shrink_to_fit();
}

bool CPLevelCollision::Build(const std::vector<CPVertex>& vertices, const std::vector<uint16_t>& indices,
                             const MATRIX& world)
{
    Clear();
    const size_t triangleCount = indices.size() / 3;
    if (triangleCount == 0)
        return true;

    m_vertices.resize(vertices.size() * kStaticVertexStride);
    std::vector<bool> finite(vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) {
        const VECTOR3 local(vertices[v].x, vertices[v].y, vertices[v].z);
        VECTOR3 p;
        p.x = local.x * world._11 + local.y * world._21 + local.z * world._31 + world._41;
        p.y = local.x * world._12 + local.y * world._22 + local.z * world._32 + world._42;
        p.z = local.x * world._13 + local.y * world._23 + local.z * world._33 + world._43;
        float* out = &m_vertices[v * kStaticVertexStride];
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        out[3] = 0.0f;
        finite[v] = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }

    m_triangles.resize(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            m_triangles[t].vertexIndex[k] = indices[3 * t + size_t(k)];
    const int32_t vertexCount = GetVertexCount();
    PrepareStaticTriangles(m_vertices.data(), vertexCount, m_triangles.data(), int32_t(triangleCount));
    // A corner that is not a number can make no sound contact.
    for (StaticTriangle& t : m_triangles)
        for (int k = 0; k < 3; ++k)
            if (t.vertexIndex[k] < vertexCount && !finite[size_t(t.vertexIndex[k])])
                t.shape = TRIANGLE_SHAPE_UNUSABLE;

    const TriangleGridLayout layout = TriangleGrid::LevelLayout(m_vertices.data(), vertexCount, kCellSize, kSpareCells);
    if (int64_t(layout.nx) * int64_t(layout.ny) > kMaxCells) {
        Clear();
        return false;
    }
    m_grid.Build(layout, m_vertices.data(), vertexCount, m_triangles.data(), int32_t(triangleCount));
    return true;
}

bool CPLevelCollision::GetCorners(int32_t triangle, VECTOR3 (&corners)[3]) const
{
    if (triangle < 0 || triangle >= GetTriangleCount())
        return false;
    const int32_t vertexCount = GetVertexCount();
    for (int k = 0; k < 3; ++k) {
        const int32_t index = m_triangles[size_t(triangle)].vertexIndex[k];
        if (index < 0 || index >= vertexCount)
            return false;
        const float* p = &m_vertices[size_t(index) * kStaticVertexStride];
        corners[k] = VECTOR3(p[0], p[1], p[2]);
    }
    return true;
}

float CPLevelCollision::GetGroundHeight(const VECTOR3& point) const
{
    if (IsEmpty())
        return 0.0f;
    int32_t count = 0;
    const int32_t* list = m_grid.CellTriangles(m_grid.CellX(point.x), m_grid.CellY(point.y), count);
    const int32_t vertexCount = GetVertexCount();
    float best = 1000.0f;
    float height = 0.0f;
    for (int32_t n = 0; n < count; ++n) {
        const StaticTriangle& triangle = m_triangles[size_t(list[n])];
        for (int k = 0; k < 3; ++k) {
            const int32_t index = triangle.vertexIndex[k];
            if (index < 0 || index >= vertexCount)
                continue;
            const float* p = &m_vertices[size_t(index) * kStaticVertexStride];
            const float dx = p[0] - point.x, dy = p[1] - point.y, dz = p[2] - point.z;
            const float squared = dx * dx + dy * dy + dz * dz;
            const float distance = squared < 1e-6f ? 0.0f : std::sqrt(squared);
            // Strictly nearer: ties keep the first vertex found.
            if (distance < best) {
                best = distance;
                height = p[2];
            }
        }
    }
    return height;
}

int32_t CPLevelCollision::Query(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out)
{
    return ReportCap(m_grid.Query(boxMin, boxMax, out, kQueryCapacity));
}

int32_t CPLevelCollision::CompleteQuery(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out,
                                        int32_t touching)
{
    return ReportCap(m_grid.CompleteQuery(boxMin, boxMax, out, touching, kQueryCapacity));
}

int32_t CPLevelCollision::ReportCap(int32_t count)
{
    if (!m_capReported && m_grid.CappedQueries() > 0) {
        m_capReported = true;
        GetMessageLog()->Print(0,
                               "Physics: the road mesh is dense: a body's triangle query reached %d triangles; "
                               "every triangle a body touches is kept, the farther ones are left out\n",
                               int(kQueryCapacity));
    }
    return count;
}

int32_t CPLevelCollision::QueryTouching(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out,
                                       bool& whole)
{
    whole = m_grid.HasReachingTriangles();
    if (whole)
        return Query(boxMin, boxMax, out);
    return m_grid.QueryTouching(boxMin, boxMax, out);
}
