#pragma once
// The static collision of a level: the road physics model's triangles in
// world space and the grid of 4 x 4 unit cells that lists them (the engine's
// TriangleGrid with the level layout: bounds from the origin, 10 spare cells
// per axis). The level's bodies never meet the road as one big mesh: per
// awake body and sub-step the grid hands the engine the triangles the
// body's box touches, then those of the cells under and around it.
#include <cstdint>
#include <vector>

#include "physics/engine/StaticTriangle.h"
#include "physics/engine/TriangleGrid.h"
#include "platform/gfx/math/Math3D.h"
#include "render/Vertex.h"

class CPLevelCollision
{
public:
    static constexpr float kCellSize = 4.0f;
    static constexpr int32_t kSpareCells = 10;
    // The largest grid made: an 8 x 8 km level (the game's levels are at
    // most 3.8 km wide). A road model that spans more (a stray vertex far
    // away) gets no grid rather than hundreds of megabytes of cells.
    static constexpr int64_t kMaxCells = int64_t(1) << 22;
    // A query gathers fewer triangle indices than this.
    static constexpr int32_t kQueryCapacity = TriangleGrid::kQueryCapacity;

    CPLevelCollision() = default;
    CPLevelCollision(const CPLevelCollision&) = delete;
    CPLevelCollision& operator=(const CPLevelCollision&) = delete;

    // Replaces the grid by one of the mesh, its positions carried by the
    // world matrix (row vectors). The indices are taken three at a time;
    // a triangle with an index past the vertices stays in the triangle
    // array (its number is kept) but is listed in no cell. A mesh without a
    // whole triangle, or one that spans more than kMaxCells, gives an empty
    // grid; false for the latter.
    bool Build(const std::vector<CPVertex>& vertices, const std::vector<uint16_t>& indices, const MATRIX& world);
    void Clear();
    bool IsEmpty() const { return m_grid.IsEmpty(); }

    // z of the collision vertex nearest to the point (3-D distance) among
    // the triangles of the point's cell; 0.0 for an empty cell or when no
    // vertex lies within 1000 units. Points outside the grid use its border
    // cells.
    float GetGroundHeight(const VECTOR3& point) const;

    // The triangles near a box, nearest first (see TriangleGrid::Query):
    // all that the box touches, then those around it while the list holds
    // fewer than kQueryCapacity. Into out, which keeps its storage: reserve
    // kQueryCapacity and nothing is allocated unless the box alone touches
    // more. The first query of a level that reaches the capacity is
    // reported with a line in the message log.
    int32_t Query(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out);
    // The beginning of Query's list that a body in the box can touch: what
    // the box touches, each once (all of Query's list where some triangle
    // takes the vertical test, which reaches below itself; `whole` tells
    // which). The engine reads no further, so a body's list is made whole
    // only when the game reads it.
    int32_t QueryTouching(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out, bool& whole);
    // Query's whole list from the beginning QueryTouching wrote into out
    // for the same box (`touching` entries).
    int32_t CompleteQuery(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out, int32_t touching);
    // The nearest triangle the segment from origin along ray (its whole
    // length) crosses (see TriangleGrid::CastRay); false on an empty grid.
    bool CastRay(const VECTOR3& origin, const VECTOR3& ray, TriangleGridHit& hit)
    {
        return m_grid.CastRay(origin, ray, hit);
    }

    const float* GetVertices() const { return m_vertices.data(); }
    int32_t GetVertexCount() const { return int32_t(m_vertices.size() / kStaticVertexStride); }
    const StaticTriangle* GetTriangles() const { return m_triangles.data(); }
    int32_t GetTriangleCount() const { return int32_t(m_triangles.size()); }
    // The triangle's three corners; false when the number or one of its
    // vertex indices lies outside the arrays.
    bool GetCorners(int32_t triangle, VECTOR3 (&corners)[3]) const;
    const TriangleGrid& GetGrid() const { return m_grid; }

private:
    // The first query of the level whose list reached the capacity puts a
    // line in the message log. Returns count.
    int32_t ReportCap(int32_t count);

    std::vector<float> m_vertices;  // x, y, z, unused
    std::vector<StaticTriangle> m_triangles;
    TriangleGrid m_grid;
    bool m_capReported = false;
};
