#pragma once
// A uniform grid of square cells over the x-y plane that lists, per cell,
// the static triangles whose x-y projection covers part of the cell (a
// triangle without area in x-y, a wall, where it touches the cell); a cell
// of many triangles is split into finer parts as well. It is the shape of a
// level's collision grid: a body asks it for the triangles near its box
// (the triangle query callback of a world), and a ray walks it cell by cell.
//
// The grid borrows the vertex and triangle arrays given to Build; they must
// stay valid, and unchanged, while it is used.
#include <cstdint>
#include <vector>

#include "physics/engine/StaticTriangle.h"
#include "physics/engine/TriangleMarks.h"
#include "platform/gfx/math/Math3D.h"

struct TriangleGridLayout
{
    float originX = 0.0f;  // minimum corner of cell (0, 0)
    float originY = 0.0f;
    float cellSize = 4.0f;
    int32_t nx = 0;  // cells along x and along y
    int32_t ny = 0;
};

// The nearest crossing of a ray found by TriangleGrid::CastRay.
struct TriangleGridHit
{
    float fraction = 0.0f;  // along the ray, 0 at its origin and 1 at its end
    int32_t triangle = -1;  // index into the triangle array
    VECTOR3 point;
    VECTOR3 normal;  // the triangle's normal, turned to face the ray's origin
};

// What a ray walking the grid reads of a prepared triangle, on one cache
// line: its plane and its corners (x, y, z and an unused fourth float each,
// copies of the vertex array's).
struct alignas(64) TriangleGridRayTriangle
{
    VECTOR3 normal;
    float planeDistance = 0.0f;
    float corners[12] = {};
};

class TriangleGrid
{
public:
    // A query gathers fewer indices than this.
    static constexpr int32_t kQueryCapacity = 1000;

    // The layout of a level grid: the bounds start at the point (0, 0, 0),
    // not at the first vertex, and grow to hold every vertex; the origin is
    // their minimum corner, and each axis gets ceil(extent / cellSize) cells
    // plus `spareCells`.
    static TriangleGridLayout LevelLayout(const float* vertices, int32_t vertexCount, float cellSize = 4.0f,
                                          int32_t spareCells = 10);

    // Lists every triangle in the cells its projection overlaps. Triangles
    // with a vertex index outside the vertex array (of vertexCount vertices
    // of four floats) are left out.
    void Build(const TriangleGridLayout& layout, const float* vertices, int32_t vertexCount,
               const StaticTriangle* triangles, int32_t triangleCount);
    void Clear();
    bool IsEmpty() const { return m_layout.nx <= 0 || m_layout.ny <= 0; }
    const TriangleGridLayout& GetLayout() const { return m_layout; }

    // The cell of a point: truncation toward zero of the distance from the
    // origin in cells, clamped into the grid, so points outside fall into
    // its border cells.
    int32_t CellX(float x) const;
    int32_t CellY(float y) const;
    // The triangles listed in cell (i, j); empty outside the grid.
    const int32_t* CellTriangles(int32_t i, int32_t j, int32_t& count) const;

    // The triangles near a box, as the game's triangle query hands them to
    // the engine, nearest first and each once. First the triangles of the
    // cells under the box whose bounds meet it (touching counts; a triangle
    // of the vertical test whenever it is in those cells): every triangle a
    // body in the box can touch, all taken whatever the capacity. Then the
    // other triangles of the block around the box: the cells of five points
    // (the box minimum, the box maximum, (min x, max y), (max x, min y) and
    // the centre; z is ignored), then every other cell of their block
    // widened by one cell on each side (x outer, y inner), while the total
    // stays below `capacity`. Returns the count. A query that had to leave
    // triangles of the block out, or whose box alone meets `capacity`
    // triangles or more, is counted (CappedQueries).
    int32_t Query(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out,
                  int32_t capacity = kQueryCapacity);
    // Only the first part of Query: what the box touches, each once.
    int32_t QueryTouching(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out);
    // Query's list made from its first part: `out` begins with the
    // `touching` entries QueryTouching gave for this box (anything else is
    // gathered anew).
    int32_t CompleteQuery(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out, int32_t touching,
                          int32_t capacity = kQueryCapacity);
    // For a list that is still the one the last query of this thread wrote
    // (the same storage, length and box): how many of its first entries the
    // box touches; no later entry can touch the box. -1 for any other list.
    // The static stage reads a body's list only that far.
    static int32_t TouchingPrefix(const int32_t* list, int32_t count, const VECTOR3& boxMin, const VECTOR3& boxMax);
    // Queries since the last Build that reached their capacity.
    int64_t CappedQueries() const { return m_cappedQueries; }
    // Some triangle takes the vertical test, which reaches below it: a
    // query's whole list, not only what its box touches, can meet a box.
    bool HasReachingTriangles() const { return m_reachingTriangles; }

    // The nearest triangle that the segment from `origin` along `ray` (its
    // whole length) crosses. Only the cells under the segment are searched,
    // nearest first, and the search stops at the first cell after which no
    // triangle can lie nearer than the hit found.
    bool CastRay(const VECTOR3& origin, const VECTOR3& ray, TriangleGridHit& hit);

private:
    // Fetches triangle t into corners; false when it cannot be used.
    bool Corners(int32_t t, VECTOR3 (&v)[3]) const;
    // Appends the triangles of cell (i, j) not taken yet while out holds
    // fewer than `room`; false when some were left out.
    bool GatherCell(int32_t i, int32_t j, std::vector<int32_t>& out, size_t room);
    // Appends the triangles, not taken yet, whose bounds meet the box.
    void GatherTouching(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out);
    // Query's second part, after `out` holds (and the marks know) the
    // `touching` triangles the box touches: the cells around the box.
    int32_t GatherAround(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out, int32_t touching,
                         int32_t capacity);
    // Remembers what a query wrote, for TouchingPrefix.
    static void NoteQuery(const std::vector<int32_t>& out, int32_t touching, const VECTOR3& boxMin,
                          const VECTOR3& boxMax);
    // The finer lists of the crowded cells (see m_fineFirst).
    void BuildFineLists();

    TriangleGridLayout m_layout;
    float m_inverseCell = 0.25f;
    const float* m_vertices = nullptr;
    int32_t m_vertexCount = 0;
    const StaticTriangle* m_triangles = nullptr;
    int32_t m_triangleCount = 0;
    // Cell (i, j) lists m_indices[m_cellStart[c] .. m_cellStart[c + 1]), c = i * ny + j.
    std::vector<int32_t> m_cellStart;
    std::vector<int32_t> m_indices;
    // Per triangle its bounds (min x, y, z, max x, y, z), read by the
    // touching test without going to the vertices.
    std::vector<float> m_bounds;
    // Per triangle what a ray asks of it beside its bounds, close together:
    // the plane and the corners of a prepared triangle whose corners are in
    // the vertex array (a zero normal for the others, which are fetched
    // from their records).
    using RayTriangle = TriangleGridRayTriangle;
    std::vector<RayTriangle> m_rayTriangles;
    // A cell that lists many triangles is also split into k x k equal
    // parts (k a power of two, at most kMaxFineSplit), each listing the
    // triangles whose bounds reach it: a small box then reads a few short
    // lists instead of the whole cell. m_fineSplit[c] is k (1: not split),
    // and part (a, b) of cell c lists m_fineIndices[m_fineStart[f] ..
    // m_fineStart[f + 1]), f = m_fineFirst[c] + a * k + b.
    std::vector<uint8_t> m_fineSplit;
    std::vector<int32_t> m_fineFirst;
    std::vector<int32_t> m_fineStart;
    std::vector<int32_t> m_fineIndices;
    TriangleMarks m_marks;
    std::vector<uint8_t> m_listed;  // scratch: the cells of a query's block already gathered
    int64_t m_cappedQueries = 0;
    bool m_reachingTriangles = false;  // some triangle takes the vertical test
};
