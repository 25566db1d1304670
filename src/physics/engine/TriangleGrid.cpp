#include "physics/engine/TriangleGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "physics/engine/BoxTriangle.h"
#include "physics/engine/Sensor.h"

namespace
{
// A crowded cell is split until a part lists about this many triangles.
constexpr int32_t kFineTarget = 8;
constexpr int32_t kMaxFineSplit = 16;
// How far, in parts, a triangle may reach into the next part and still be
// listed only in the one before it.
constexpr float kPartEdge = 1e-3f;

struct Point2
{
    float x, y;
};

// The part of [0, k) that an offset from a cell's edge falls in, clamped
// (not a number: 0); parts are 1 / inversePart wide.
int32_t PartIndex(float offset, float inversePart, int32_t k)
{
    const float c = offset * inversePart;
    if (!(c >= 0.0f))
        return 0;
    return c >= float(k - 1) ? k - 1 : int32_t(c);
}

// Whether a triangle's x-y projection and the square [x0, x1] x [y0, y1]
// share some area: no axis of the two (x, y and the three edge normals)
// separates them. A projection without area (a wall) needs only to touch
// the square. A triangle that only touches a cell along its border is left
// out of it: it is listed in the cells it covers, and a box or a ray that
// reaches the border reaches those.
bool TriangleMeetsSquare(const Point2 (&p)[3], float x0, float y0, float x1, float y1)
{
    const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    const bool flat = area == 0.0f;
    const float minX = std::min(p[0].x, std::min(p[1].x, p[2].x)), maxX = std::max(p[0].x, std::max(p[1].x, p[2].x));
    const float minY = std::min(p[0].y, std::min(p[1].y, p[2].y)), maxY = std::max(p[0].y, std::max(p[1].y, p[2].y));
    if (flat ? (maxX < x0 || minX > x1 || maxY < y0 || minY > y1)
             : (maxX <= x0 || minX >= x1 || maxY <= y0 || minY >= y1))
        return false;
    const Point2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int k = 0; k < 3; ++k)
    {
        const Point2& a = p[k];
        const Point2& b = p[(k + 1) % 3];
        const Point2& c = p[(k + 2) % 3];
        const float nx = a.y - b.y, ny = b.x - a.x;
        if (nx == 0.0f && ny == 0.0f)
            continue;
        const float third = nx * (c.x - a.x) + ny * (c.y - a.y);
        float lo = 0.0f, hi = 0.0f;
        for (int q = 0; q < 4; ++q)
        {
            const float s = nx * (corners[q].x - a.x) + ny * (corners[q].y - a.y);
            lo = q ? std::min(lo, s) : s;
            hi = q ? std::max(hi, s) : s;
        }
        // The triangle lies on the side of its third corner, or on the line
        // itself when it has no area.
        if (flat ? (hi < 0.0f || lo > 0.0f) : third > 0.0f ? hi <= 0.0f : lo >= 0.0f)
            return false;
    }
    return true;
}
}  // namespace

TriangleGridLayout TriangleGrid::LevelLayout(const float* vertices, int32_t vertexCount, float cellSize,
                                             int32_t spareCells)
{
    TriangleGridLayout layout;
    layout.cellSize = cellSize > 0.0f ? cellSize : 4.0f;
    float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
    for (int32_t v = 0; vertices && v < vertexCount; ++v)
        for (int k = 0; k < 2; ++k)
        {
            const float c = vertices[kStaticVertexStride * v + k];
            if (!std::isfinite(c))
                continue;
            lo[k] = std::min(lo[k], c);
            hi[k] = std::max(hi[k], c);
        }
    layout.originX = lo[0];
    layout.originY = lo[1];
    const float inverse = 1.0f / layout.cellSize;
    auto cells = [&](int k) {
        const float n = std::ceil((hi[k] - lo[k]) * inverse);
        return int32_t(std::min(n, 1e6f)) + std::max(spareCells, 0);
    };
    layout.nx = cells(0);
    layout.ny = cells(1);
    return layout;
}

void TriangleGrid::Clear()
{
    m_layout = TriangleGridLayout();
    m_layout.nx = m_layout.ny = 0;
    m_vertices = nullptr;
    m_vertexCount = 0;
    m_triangles = nullptr;
    m_triangleCount = 0;
    m_cellStart.clear();
    m_indices.clear();
    m_bounds.clear();
    m_rayTriangles.clear();
    m_fineSplit.clear();
    m_fineFirst.clear();
    m_fineStart.clear();
    m_fineIndices.clear();
    m_cappedQueries = 0;
    m_reachingTriangles = false;
}

int32_t TriangleGrid::CellX(float x) const
{
    const float c = (x - m_layout.originX) * m_inverseCell;
    if (!(c >= 1.0f))  // also NaN
        return 0;
    return c >= float(m_layout.nx - 1) ? std::max(m_layout.nx - 1, 0) : int32_t(c);
}

int32_t TriangleGrid::CellY(float y) const
{
    const float c = (y - m_layout.originY) * m_inverseCell;
    if (!(c >= 1.0f))
        return 0;
    return c >= float(m_layout.ny - 1) ? std::max(m_layout.ny - 1, 0) : int32_t(c);
}

bool TriangleGrid::Corners(int32_t t, VECTOR3 (&v)[3]) const
{
    if (!m_triangles || !m_vertices || t < 0 || t >= m_triangleCount)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        const int32_t i = m_triangles[t].vertexIndex[k];
        if (i < 0 || i >= m_vertexCount)
            return false;
        const float* p = m_vertices + kStaticVertexStride * i;
        v[k] = VECTOR3(p[0], p[1], p[2]);
    }
    return true;
}

void TriangleGrid::Build(const TriangleGridLayout& layout, const float* vertices, int32_t vertexCount,
                         const StaticTriangle* triangles, int32_t triangleCount)
{
    Clear();
    // A grid of no cells, or of more than any level needs, stays empty.
    if (layout.nx <= 0 || layout.ny <= 0 || !(layout.cellSize > 0.0f) || int64_t(layout.nx) * layout.ny > (1 << 26))
        return;
    m_layout = layout;
    m_inverseCell = 1.0f / layout.cellSize;
    m_vertices = vertices;
    m_vertexCount = std::max(vertexCount, 0);
    m_triangles = triangles;
    m_triangleCount = std::max(triangleCount, 0);

    // (cell, triangle) pairs in triangle order, then sorted into the cells
    // by counting: each cell keeps its triangles in ascending order.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    pairs.reserve(size_t(m_triangleCount) * 4);
    const float s = layout.cellSize;
    for (int32_t t = 0; t < m_triangleCount; ++t)
    {
        VECTOR3 v[3];
        if (!Corners(t, v))
            continue;
        const Point2 p[3] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}};
        int32_t i0 = CellX(p[0].x), i1 = i0, j0 = CellY(p[0].y), j1 = j0;
        for (int k = 1; k < 3; ++k)
        {
            i0 = std::min(i0, CellX(p[k].x));
            i1 = std::max(i1, CellX(p[k].x));
            j0 = std::min(j0, CellY(p[k].y));
            j1 = std::max(j1, CellY(p[k].y));
        }
        // One cell more on each side: a wall on a cell's edge touches the
        // cell before it too.
        i0 = std::max(0, i0 - 1);
        j0 = std::max(0, j0 - 1);
        i1 = std::min(layout.nx - 1, i1 + 1);
        j1 = std::min(layout.ny - 1, j1 + 1);
        for (int32_t i = i0; i <= i1; ++i)
            for (int32_t j = j0; j <= j1; ++j)
            {
                const float x0 = layout.originX + s * float(i), y0 = layout.originY + s * float(j);
                if (TriangleMeetsSquare(p, x0, y0, layout.originX + s * float(i + 1),
                                        layout.originY + s * float(j + 1)))
                    pairs.emplace_back(i * layout.ny + j, t);
            }
    }
    const size_t cellCount = size_t(layout.nx) * size_t(layout.ny);
    m_cellStart.assign(cellCount + 1, 0);
    for (const auto& pr : pairs)
        ++m_cellStart[size_t(pr.first) + 1];
    for (size_t c = 0; c < cellCount; ++c)
        m_cellStart[c + 1] += m_cellStart[c];
    m_indices.resize(pairs.size());
    std::vector<int32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (const auto& pr : pairs)
        m_indices[size_t(fill[size_t(pr.first)]++)] = pr.second;

    m_bounds.assign(size_t(m_triangleCount) * 6, 0.0f);
    m_rayTriangles.assign(size_t(m_triangleCount), RayTriangle());
    for (int32_t t = 0; t < m_triangleCount; ++t)
    {
        const StaticTriangle& record = m_triangles[t];
        bool inRange = true;
        for (const int32_t i : record.vertexIndex)
            inRange = inRange && i >= 0 && i < m_vertexCount;
        if (record.shape == TRIANGLE_SHAPE_READY && inRange)
        {
            RayTriangle& ray = m_rayTriangles[size_t(t)];
            ray.normal = record.normal;
            ray.planeDistance = record.planeDistance;
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    ray.corners[4 * k + c] = m_vertices[kStaticVertexStride * size_t(record.vertexIndex[k]) + c];
        }
        float* b = &m_bounds[size_t(t) * 6];
        VECTOR3 v[3];
        if (!Corners(t, v))
            continue;  // listed nowhere
        if (m_triangles[t].testMode == 1)
        {
            // The vertical test reaches below the triangle: it meets any
            // box over its cells, and boxes beyond them.
            b[0] = b[1] = b[2] = -INFINITY;
            b[3] = b[4] = b[5] = INFINITY;
            m_reachingTriangles = true;
            continue;
        }
        for (int k = 0; k < 3; ++k)
        {
            b[k] = std::min(v[0][k], std::min(v[1][k], v[2][k]));
            b[3 + k] = std::max(v[0][k], std::max(v[1][k], v[2][k]));
        }
    }
    BuildFineLists();
}

void TriangleGrid::BuildFineLists()
{
    const size_t cellCount = size_t(m_layout.nx) * size_t(m_layout.ny);
    m_fineSplit.assign(cellCount, 1);
    m_fineFirst.assign(cellCount, 0);
    m_fineStart.assign(1, 0);
    m_fineIndices.clear();
    std::vector<int32_t> counts;
    const float s = m_layout.cellSize;
    for (int32_t i = 0; i < m_layout.nx; ++i)
        for (int32_t j = 0; j < m_layout.ny; ++j)
        {
            const size_t c = size_t(i) * size_t(m_layout.ny) + size_t(j);
            const int32_t count = m_cellStart[c + 1] - m_cellStart[c];
            if (count <= kFineTarget)
                continue;
            int32_t k = 2;
            while (k < kMaxFineSplit && count > kFineTarget * k * k)
                k *= 2;
            m_fineSplit[c] = uint8_t(k);
            m_fineFirst[c] = int32_t(m_fineStart.size()) - 1;
            const float x0 = m_layout.originX + s * float(i), y0 = m_layout.originY + s * float(j);
            const float inverse = float(k) / s, edge = kPartEdge * s / float(k);
            const int32_t* list = m_indices.data() + m_cellStart[c];
            // Two passes over the cell: how many each part lists, then the lists.
            counts.assign(size_t(k) * size_t(k), 0);
            for (int pass = 0; pass < 2; ++pass)
            {
                for (int32_t n = 0; n < count; ++n)
                {
                    // A triangle that ends on a part's edge is not listed
                    // in the part beyond; a query reaches back over it.
                    const float* b = &m_bounds[size_t(list[n]) * 6];
                    const int32_t a0 = PartIndex(b[0] - x0, inverse, k);
                    const int32_t a1 = std::max(a0, PartIndex(b[3] - x0 - edge, inverse, k));
                    const int32_t b0 = PartIndex(b[1] - y0, inverse, k);
                    const int32_t b1 = std::max(b0, PartIndex(b[4] - y0 - edge, inverse, k));
                    for (int32_t a = a0; a <= a1; ++a)
                        for (int32_t bb = b0; bb <= b1; ++bb)
                        {
                            int32_t& slot = counts[size_t(a * k + bb)];
                            if (pass == 0)
                                ++slot;
                            else
                                m_fineIndices[size_t(slot++)] = list[n];
                        }
                }
                if (pass == 0)
                {
                    // The counts become each part's write position.
                    int32_t at = int32_t(m_fineIndices.size());
                    for (int32_t& slot : counts)
                    {
                        const int32_t n = slot;
                        slot = at;
                        at += n;
                        m_fineStart.push_back(at);
                    }
                    m_fineIndices.resize(size_t(at));
                }
            }
        }
}

const int32_t* TriangleGrid::CellTriangles(int32_t i, int32_t j, int32_t& count) const
{
    count = 0;
    if (IsEmpty() || i < 0 || j < 0 || i >= m_layout.nx || j >= m_layout.ny)
        return nullptr;
    const size_t c = size_t(i) * size_t(m_layout.ny) + size_t(j);
    count = m_cellStart[c + 1] - m_cellStart[c];
    return m_indices.data() + m_cellStart[c];
}

bool TriangleGrid::GatherCell(int32_t i, int32_t j, std::vector<int32_t>& out, size_t room)
{
    int32_t count = 0;
    const int32_t* list = CellTriangles(i, j, count);
    // Written through a pointer into room made first, then cut to what came.
    const size_t before = out.size();
    const size_t limit = std::max(before, std::min(room, before + size_t(count)));
    out.resize(limit);
    int32_t* write = out.data() + before;
    int32_t* const end = out.data() + limit;
    bool whole = true;
    for (int32_t n = 0; n < count; ++n)
        if (m_marks.MarkInRange(list[n]))
        {
            if (write == end)
            {
                whole = false;
                break;
            }
            *write++ = list[n];
        }
    out.resize(size_t(write - out.data()));
    return whole;
}

void TriangleGrid::GatherTouching(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out)
{
    const float lo[3] = {boxMin.x, boxMin.y, boxMin.z}, hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    auto take = [&](const int32_t* list, int32_t count) {
        for (int32_t n = 0; n < count; ++n)
        {
            const int32_t t = list[n];
            const float* b = &m_bounds[size_t(t) * 6];
            if (b[0] <= hi[0] && b[3] >= lo[0] && b[1] <= hi[1] && b[4] >= lo[1] && b[2] <= hi[2] && b[5] >= lo[2] &&
                m_marks.MarkInRange(t))
                out.push_back(t);
        }
    };
    // A triangle that only touches the box on a cell's border is listed in
    // the cell beyond it: the cells a hair around the box are read too.
    const float s = m_layout.cellSize, margin = 1e-3f * s;
    const int32_t i0 = CellX(lo[0] - margin), i1 = CellX(hi[0] + margin);
    const int32_t j0 = CellY(lo[1] - margin), j1 = CellY(hi[1] + margin);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j)
        {
            const size_t c = size_t(i) * size_t(m_layout.ny) + size_t(j);
            const int32_t k = m_fineSplit[c];
            if (k == 1)
            {
                take(m_indices.data() + m_cellStart[c], m_cellStart[c + 1] - m_cellStart[c]);
                continue;
            }
            const float x0 = m_layout.originX + s * float(i), y0 = m_layout.originY + s * float(j);
            const float inverse = float(k) / s, edge = kPartEdge * s / float(k);
            const int32_t a0 = PartIndex(lo[0] - x0 - edge, inverse, k), a1 = PartIndex(hi[0] - x0, inverse, k);
            const int32_t b0 = PartIndex(lo[1] - y0 - edge, inverse, k), b1 = PartIndex(hi[1] - y0, inverse, k);
            for (int32_t a = a0; a <= a1; ++a)
                for (int32_t b = b0; b <= b1; ++b)
                {
                    const size_t f = size_t(m_fineFirst[c]) + size_t(a * k + b);
                    take(m_fineIndices.data() + m_fineStart[f], m_fineStart[f + 1] - m_fineStart[f]);
                }
        }
}

namespace
{
// The list the last query of this thread wrote.
struct NotedQuery
{
    const int32_t* list = nullptr;
    int32_t count = -1;
    int32_t touching = 0;
    float box[6] = {};
};
thread_local NotedQuery t_noted;

void BoxOf(const VECTOR3& boxMin, const VECTOR3& boxMax, float (&box)[6])
{
    box[0] = boxMin.x;
    box[1] = boxMin.y;
    box[2] = boxMin.z;
    box[3] = boxMax.x;
    box[4] = boxMax.y;
    box[5] = boxMax.z;
}
}  // namespace

void TriangleGrid::NoteQuery(const std::vector<int32_t>& out, int32_t touching, const VECTOR3& boxMin,
                             const VECTOR3& boxMax)
{
    t_noted.list = out.data();
    t_noted.count = int32_t(out.size());
    t_noted.touching = touching;
    BoxOf(boxMin, boxMax, t_noted.box);
}

int32_t TriangleGrid::TouchingPrefix(const int32_t* list, int32_t count, const VECTOR3& boxMin, const VECTOR3& boxMax)
{
    if (!list || list != t_noted.list || count != t_noted.count)
        return -1;
    float box[6];
    BoxOf(boxMin, boxMax, box);
    // Bit for bit the same box: the query's touching part is this box's.
    return std::memcmp(box, t_noted.box, sizeof(box)) == 0 ? t_noted.touching : -1;
}

int32_t TriangleGrid::QueryTouching(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out)
{
    out.clear();
    if (IsEmpty())
        return 0;
    m_marks.Begin(m_triangleCount);
    GatherTouching(boxMin, boxMax, out);
    NoteQuery(out, int32_t(out.size()), boxMin, boxMax);
    return int32_t(out.size());
}

int32_t TriangleGrid::Query(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out, int32_t capacity)
{
    out.clear();
    if (IsEmpty())
        return 0;
    out.reserve(size_t(std::max(capacity, 0)));
    m_marks.Begin(m_triangleCount);
    GatherTouching(boxMin, boxMax, out);
    return GatherAround(boxMin, boxMax, out, int32_t(out.size()), capacity);
}

int32_t TriangleGrid::CompleteQuery(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out,
                                    int32_t touching, int32_t capacity)
{
    if (IsEmpty() || touching < 0 || size_t(touching) > out.size())
        return Query(boxMin, boxMax, out, capacity);
    out.resize(size_t(touching));
    out.reserve(size_t(std::max(capacity, 0)));
    m_marks.Begin(m_triangleCount);
    for (const int32_t t : out)
        if (t < 0 || t >= m_triangleCount || !m_marks.MarkInRange(t))
            return Query(boxMin, boxMax, out, capacity);  // not a list of this grid
    return GatherAround(boxMin, boxMax, out, touching, capacity);
}

int32_t TriangleGrid::GatherAround(const VECTOR3& boxMin, const VECTOR3& boxMax, std::vector<int32_t>& out,
                                   int32_t touching, int32_t capacity)
{
    // The total stays below the capacity, except for what the box touches.
    const size_t room = capacity > 0 ? size_t(capacity) - 1 : 0;
    bool capped = out.size() > room;

    const float points[5][2] = {{boxMin.x, boxMin.y},
                                {boxMax.x, boxMax.y},
                                {boxMin.x, boxMax.y},
                                {boxMax.x, boxMin.y},
                                {(boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f}};
    int32_t cells[5][2];
    int32_t i0 = m_layout.nx, i1 = -1, j0 = m_layout.ny, j1 = -1;
    for (int k = 0; k < 5; ++k)
    {
        cells[k][0] = CellX(points[k][0]);
        cells[k][1] = CellY(points[k][1]);
        i0 = std::min(i0, cells[k][0]);
        i1 = std::max(i1, cells[k][0]);
        j0 = std::min(j0, cells[k][1]);
        j1 = std::max(j1, cells[k][1]);
    }
    // The block widened by one cell, clamped: every cell of it once, the
    // five points' cells first.
    i0 = std::max(i0 - 1, 0);
    j0 = std::max(j0 - 1, 0);
    i1 = std::min(i1 + 1, m_layout.nx - 1);
    j1 = std::min(j1 + 1, m_layout.ny - 1);
    const int32_t rows = j1 - j0 + 1;
    m_listed.assign(size_t(i1 - i0 + 1) * size_t(rows), 0);
    auto listed = [&](int32_t i, int32_t j) -> uint8_t& {
        return m_listed[size_t(i - i0) * size_t(rows) + size_t(j - j0)];
    };
    auto gather = [&](int32_t i, int32_t j) {
        uint8_t& done = listed(i, j);
        if (done)
            return true;
        done = 1;
        return GatherCell(i, j, out, room);
    };
    bool whole = true;
    for (const auto& c : cells)
        if (!(whole = gather(c[0], c[1])))
            break;
    for (int32_t i = i0; whole && i <= i1; ++i)
        for (int32_t j = j0; whole && j <= j1; ++j)
            whole = gather(i, j);
    if (capped || !whole)
        ++m_cappedQueries;
    NoteQuery(out, m_reachingTriangles ? int32_t(out.size()) : touching, boxMin, boxMax);
    return int32_t(out.size());
}

bool TriangleGrid::CastRay(const VECTOR3& origin, const VECTOR3& ray, TriangleGridHit& hit)
{
    hit = TriangleGridHit();
    if (IsEmpty())
        return false;
    // The part of the segment over the grid's rectangle.
    const float s = m_layout.cellSize;
    const float lo[2] = {m_layout.originX, m_layout.originY};
    const float hi[2] = {m_layout.originX + s * float(m_layout.nx), m_layout.originY + s * float(m_layout.ny)};
    const float o[2] = {origin.x, origin.y}, d[2] = {ray.x, ray.y};
    float tEnter = 0.0f, tLeave = 1.0f;
    for (int k = 0; k < 2; ++k)
    {
        if (d[k] == 0.0f)
        {
            if (o[k] < lo[k] || o[k] > hi[k])
                return false;
            continue;
        }
        float a = (lo[k] - o[k]) / d[k], b = (hi[k] - o[k]) / d[k];
        if (a > b)
            std::swap(a, b);
        tEnter = std::max(tEnter, a);
        tLeave = std::min(tLeave, b);
    }
    if (!(tEnter <= tLeave))
        return false;

    int32_t i = CellX(o[0] + d[0] * tEnter), j = CellY(o[1] + d[1] * tEnter);
    const int32_t stepI = d[0] > 0.0f ? 1 : (d[0] < 0.0f ? -1 : 0);
    const int32_t stepJ = d[1] > 0.0f ? 1 : (d[1] < 0.0f ? -1 : 0);
    constexpr float kNever = 3.0e38f;
    auto next = [&](int k, int32_t cell, int32_t step) {
        if (step == 0)
            return kNever;
        const float edge = lo[k] + s * float(step > 0 ? cell + 1 : cell);
        return (edge - o[k]) / d[k];
    };
    float tNextI = next(0, i, stepI), tNextJ = next(1, j, stepJ);
    const float deltaI = stepI ? s / std::fabs(d[0]) : kNever, deltaJ = stepJ ? s / std::fabs(d[1]) : kNever;

    // The segment's bounds, a little wider than its rounding: a triangle
    // clear of them cannot be crossed, and a cell's list holds mostly such.
    const VECTOR3 end = origin + ray;
    float segment[6];
    for (int k = 0; k < 3; ++k)
    {
        const float a = origin[k], b = end[k];
        const float margin = 1e-4f * (1.0f + std::fabs(a) + std::fabs(b));
        segment[k] = std::min(a, b) - margin;
        segment[3 + k] = std::max(a, b) + margin;
    }
    bool found = false;
    float best = 0.0f;
    for (int32_t walked = 0; walked <= m_layout.nx + m_layout.ny; ++walked)
    {
        int32_t count = 0;
        const int32_t* list = CellTriangles(i, j, count);
        // The cell's triangles lie apart in memory: ask for all of them at
        // once rather than waiting for each in turn.
        auto clear = [&](const float* b) {
            return b[0] > segment[3] || b[3] < segment[0] || b[1] > segment[4] || b[4] < segment[1] ||
                   b[2] > segment[5] || b[5] < segment[2];
        };
        for (int32_t n = 0; n < count; ++n)
        {
            __builtin_prefetch(&m_bounds[size_t(list[n]) * 6]);
            __builtin_prefetch(&m_rayTriangles[size_t(list[n])]);
        }
        for (int32_t n = 0; n < count; ++n)
        {
            const int32_t t = list[n];
            // A triangle listed in two cells the ray walks is tried again
            // in the second: it crosses where it did, no nearer than the
            // hit it may have given, so nothing changes.
            const float* b = &m_bounds[size_t(t) * 6];
            if (clear(b))
                continue;
            float at = 0.0f, dn = 0.0f;
            VECTOR3 normal;
            // A prepared triangle has a unit normal here; the others none.
            const RayTriangle& prepared = m_rayTriangles[size_t(t)];
            if (prepared.normal.x != 0.0f || prepared.normal.y != 0.0f || prepared.normal.z != 0.0f)
            {
                static constexpr int32_t kCorners[3] = {0, 1, 2};
                if (!SegmentCrossesPreparedTriangle(origin, ray, prepared.normal, prepared.planeDistance, b, kCorners,
                                                    prepared.corners, 3, found ? best : 2.0f, at, dn))
                    continue;
                normal = prepared.normal;
            }
            else
            {
                WorldTriangle tri;
                if (!FetchStaticTriangle(m_triangles[t], m_vertices, m_vertexCount, tri) ||
                    !SegmentCrossesTriangle(origin, ray, tri, at, dn) || (found && at >= best))
                    continue;
                normal = tri.n;
            }
            found = true;
            best = at;
            hit.triangle = t;
            hit.normal = dn <= 0.0f ? normal : -normal;
        }
        // A triangle of a later cell that crossed the segment here would be
        // listed in this cell too: nothing further on can be nearer.
        const float leave = std::min(std::min(tNextI, tNextJ), tLeave);
        if ((found && best <= leave) || leave >= tLeave)
            break;
        if (tNextI < tNextJ)
        {
            i += stepI;
            tNextI += deltaI;
        }
        else
        {
            j += stepJ;
            tNextJ += deltaJ;
        }
        if (i < 0 || j < 0 || i >= m_layout.nx || j >= m_layout.ny)
            break;
    }
    if (!found)
        return false;
    hit.fraction = best;
    hit.point = origin + ray * best;
    return true;
}
