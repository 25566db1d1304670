// The level collision grid: which cells list a triangle, what a body's query
// gathers and in which order, and rays walked cell by cell, each against an
// independent brute-force answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "physics/engine/BoxTriangle.h"
#include "physics/engine/Sensor.h"
#include "physics/engine/TriangleGrid.h"

namespace
{
struct Soup
{
    std::vector<float> vertices;
    std::vector<StaticTriangle> triangles;

    int32_t Add(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c)
    {
        const int32_t base = int32_t(vertices.size() / 4);
        for (const VECTOR3& v : {a, b, c})
            vertices.insert(vertices.end(), {v.x, v.y, v.z, 0.0f});
        StaticTriangle t;
        t.vertexIndex[0] = base;
        t.vertexIndex[1] = base + 1;
        t.vertexIndex[2] = base + 2;
        triangles.push_back(t);
        return int32_t(triangles.size()) - 1;
    }
    int32_t VertexCount() const { return int32_t(vertices.size() / 4); }
    int32_t TriangleCount() const { return int32_t(triangles.size()); }
    VECTOR3 Corner(int32_t t, int k) const
    {
        const float* p = &vertices[4 * size_t(triangles[t].vertexIndex[k])];
        return VECTOR3(p[0], p[1], p[2]);
    }
};

// The overlap of a triangle's x-y projection with a square, as the level
// grid's build describes it: a triangle corner inside the square, a square
// corner inside the triangle (either winding), or a square edge crossing a
// triangle edge. Written without any separating axis.
bool OverlapsByDefinition(const VECTOR3 (&v)[3], float x0, float y0, float x1, float y1)
{
    for (const VECTOR3& p : v)
        if (p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1)
            return true;
    auto cross = [](float ax, float ay, float bx, float by) { return ax * by - ay * bx; };
    const float sq[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : sq)
    {
        float s[3];
        for (int k = 0; k < 3; ++k)
        {
            const VECTOR3 &a = v[k], &b = v[(k + 1) % 3];
            s[k] = cross(b.x - a.x, b.y - a.y, c[0] - a.x, c[1] - a.y);
        }
        if ((s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0))
            return true;
    }
    auto crosses = [&](float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
        const float d1 = cross(bx - ax, by - ay, cx - ax, cy - ay), d2 = cross(bx - ax, by - ay, dx - ax, dy - ay);
        const float d3 = cross(dx - cx, dy - cy, ax - cx, ay - cy), d4 = cross(dx - cx, dy - cy, bx - cx, by - cy);
        return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
    };
    for (int e = 0; e < 4; ++e)
        for (int k = 0; k < 3; ++k)
        {
            const VECTOR3 &a = v[k], &b = v[(k + 1) % 3];
            if (crosses(sq[e][0], sq[e][1], sq[(e + 1) % 4][0], sq[(e + 1) % 4][1], a.x, a.y, b.x, b.y))
                return true;
        }
    return false;
}

// A wall seen from above is the segment a-b: an end inside the square, or
// the segment crossing one of its edges.
bool SegmentMeetsSquare(const VECTOR3& a, const VECTOR3& b, float x0, float y0, float x1, float y1)
{
    auto inside = [&](const VECTOR3& p) { return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1; };
    if (inside(a) || inside(b))
        return true;
    // Where the segment's line meets each side, within both.
    for (int side = 0; side < 4; ++side)
    {
        const bool vertical = side < 2;
        const float at = side == 0 ? x0 : side == 1 ? x1 : side == 2 ? y0 : y1;
        const float from = vertical ? a.x : a.y, to = vertical ? b.x : b.y;
        if (from == to)
            continue;
        const float t = (at - from) / (to - from);
        if (t < 0 || t > 1)
            continue;
        const float across = vertical ? a.y + t * (b.y - a.y) : a.x + t * (b.x - a.x);
        if (vertical ? (across > y0 && across < y1) : (across > x0 && across < x1))
            return true;
    }
    return false;
}

std::set<int32_t> Listed(const TriangleGrid& grid, int32_t i, int32_t j)
{
    int32_t count = 0;
    const int32_t* list = grid.CellTriangles(i, j, count);
    return std::set<int32_t>(list, list + count);
}

TriangleGridLayout Layout(float x, float y, float cell, int32_t nx, int32_t ny)
{
    TriangleGridLayout l;
    l.originX = x;
    l.originY = y;
    l.cellSize = cell;
    l.nx = nx;
    l.ny = ny;
    return l;
}

// A gently curved field of 2-unit quads over [-half, half]^2.
Soup Field(float half, bool prepared)
{
    Soup s;
    auto h = [](float x, float y) { return 0.6f * std::sin(x * 0.4f) * std::cos(y * 0.3f); };
    for (float x = -half; x < half; x += 2.0f)
        for (float y = -half; y < half; y += 2.0f)
        {
            const VECTOR3 a(x, y, h(x, y)), b(x + 2, y, h(x + 2, y)), c(x + 2, y + 2, h(x + 2, y + 2)),
                d(x, y + 2, h(x, y + 2));
            s.Add(a, b, c);
            s.Add(a, c, d);
        }
    if (prepared)
        PrepareStaticTriangles(s.vertices.data(), s.VertexCount(), s.triangles.data(), s.TriangleCount());
    return s;
}
}  // namespace

TEST(TriangleGrid, LevelLayoutStartsItsBoundsAtTheOrigin)
{
    struct Case
    {
        const char* name;
        std::vector<float> vertices;
        float originX, originY;
        int32_t nx, ny;
    };
    const Case cases[] = {
        {"all positive: the bounds still hold 0", {10, 20, 0, 0, 30, 22, 5, 0}, 0, 0, 8 + 10, 6 + 10},
        {"negative corner", {-9, -1, 0, 0, 3, 2, 0, 0}, -9, -1, 3 + 10, 1 + 10},
        {"no vertices", {}, 0, 0, 10, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TriangleGridLayout l = TriangleGrid::LevelLayout(c.vertices.data(), int32_t(c.vertices.size() / 4));
        EXPECT_EQ(l.originX, c.originX);
        EXPECT_EQ(l.originY, c.originY);
        EXPECT_EQ(l.cellSize, 4.0f);
        EXPECT_EQ(l.nx, c.nx);
        EXPECT_EQ(l.ny, c.ny);
    }
}

TEST(TriangleGrid, CellsListExactlyTheTrianglesOverTheirSquare)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-1.0f, 23.0f), spread(-5.0f, 5.0f);
    Soup soup;
    for (int t = 0; t < 300; ++t)
    {
        const VECTOR3 a(at(rng), at(rng), spread(rng));
        soup.Add(a, a + VECTOR3(spread(rng), spread(rng), spread(rng)), a + VECTOR3(spread(rng), spread(rng), 1));
    }
    // A vertical wall: no area seen from above, listed where it stands.
    const int32_t wall = soup.Add(VECTOR3(1.3f, 2.1f, 0), VECTOR3(9.7f, 6.2f, 0), VECTOR3(9.7f, 6.2f, 3));
    // A corner that does not exist: never listed.
    StaticTriangle broken;
    broken.vertexIndex[2] = soup.VertexCount() + 5;
    soup.triangles.push_back(broken);

    TriangleGrid grid;
    grid.Build(Layout(-2.0f, -2.0f, 4.0f, 8, 7), soup.vertices.data(), soup.VertexCount(), soup.triangles.data(),
               soup.TriangleCount());
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t j = 0; j < 7; ++j)
        {
            const std::set<int32_t> listed = Listed(grid, i, j);
            const float x0 = -2.0f + 4.0f * float(i), y0 = -2.0f + 4.0f * float(j);
            for (int32_t t = 0; t < soup.TriangleCount() - 1; ++t)
            {
                const VECTOR3 v[3] = {soup.Corner(t, 0), soup.Corner(t, 1), soup.Corner(t, 2)};
                const bool expected = t == wall ? SegmentMeetsSquare(v[0], v[1], x0, y0, x0 + 4, y0 + 4)
                                                : OverlapsByDefinition(v, x0, y0, x0 + 4, y0 + 4);
                ASSERT_EQ(listed.count(t) == 1, expected) << "cell " << i << "," << j << " triangle " << t;
            }
            EXPECT_EQ(listed.count(soup.TriangleCount() - 1), 0u);
        }
    // Outside the grid there are no cells.
    int32_t count = -1;
    EXPECT_EQ(grid.CellTriangles(8, 0, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(grid.CellX(-100.0f), 0);
    EXPECT_EQ(grid.CellX(1e9f), 7);
    EXPECT_EQ(grid.CellY(std::nanf("")), 0);
}

TEST(TriangleGrid, QueryTakesWhatTheBoxTouchesFirstThenTheBlockAroundIt)
{
    // A 6 x 6 grid of unit cells; triangle k of cell (i, j) lies inside it,
    // and one large triangle covers cells (1..3, 1..3).
    Soup soup;
    std::vector<std::vector<int32_t>> own(36);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 2; ++k)
            {
                const float x = float(i) + 0.1f + 0.4f * float(k), y = float(j) + 0.2f;
                own[size_t(i * 6 + j)].push_back(
                    soup.Add(VECTOR3(x, y, 0), VECTOR3(x + 0.3f, y, 0), VECTOR3(x, y + 0.5f, 0)));
            }
    const int32_t big = soup.Add(VECTOR3(1.1f, 1.1f, 0), VECTOR3(3.9f, 1.1f, 0), VECTOR3(1.1f, 3.9f, 0));
    TriangleGrid grid;
    grid.Build(Layout(0, 0, 1, 6, 6), soup.vertices.data(), soup.VertexCount(), soup.triangles.data(),
               soup.TriangleCount());

    // A box over cells (2..3, 2): it touches the second small triangle of
    // (2, 2), the first of (3, 2) and the large one. Then comes the rest of
    // the block (1..4, 1..3): the five points' cells (2,2) and (3,2), then
    // the others, x outer; the large triangle covers the cells with
    // i + j <= 4 of (1..3, 1..3).
    const VECTOR3 lo(2.45f, 2.4f, -1), hi(3.35f, 2.6f, 1);
    const std::set<int32_t> touching = {own[2 * 6 + 2][1], own[3 * 6 + 2][0], big};
    std::vector<int32_t> around;
    auto cell = [&](int i, int j) {
        for (int32_t t : own[size_t(i * 6 + j)])
            if (!touching.count(t) && std::find(around.begin(), around.end(), t) == around.end())
                around.push_back(t);
    };
    cell(2, 2);
    cell(3, 2);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 3; ++j)
            cell(i, j);

    std::vector<int32_t> out;
    const int32_t n = grid.Query(lo, hi, out);
    ASSERT_EQ(n, int32_t(out.size()));
    ASSERT_EQ(out.size(), touching.size() + around.size());
    EXPECT_EQ(std::set<int32_t>(out.begin(), out.begin() + 3), touching);
    EXPECT_EQ(std::vector<int32_t>(out.begin() + 3, out.end()), around);
    // The list as it was written tells how far the box touches it; any
    // other list, length or box does not.
    EXPECT_EQ(TriangleGrid::TouchingPrefix(out.data(), n, lo, hi), 3);
    EXPECT_EQ(TriangleGrid::TouchingPrefix(out.data(), n - 1, lo, hi), -1);
    EXPECT_EQ(TriangleGrid::TouchingPrefix(out.data(), n, lo, hi + VECTOR3(0, 0, 1e-3f)), -1);
    const std::vector<int32_t> copy = out;
    EXPECT_EQ(TriangleGrid::TouchingPrefix(copy.data(), n, lo, hi), -1);
    std::vector<int32_t> touched;
    EXPECT_EQ(grid.QueryTouching(lo, hi, touched), 3);
    EXPECT_EQ(std::set<int32_t>(touched.begin(), touched.end()), touching);
    EXPECT_EQ(TriangleGrid::TouchingPrefix(out.data(), n, lo, hi), -1) << "a later query wrote another list";
    EXPECT_EQ(TriangleGrid::TouchingPrefix(touched.data(), 3, lo, hi), 3);
    EXPECT_EQ(grid.CappedQueries(), 0);

    // The cap keeps the list below it with the nearest triangles, and is
    // counted; what the box touches stays whole even past it.
    struct Cap
    {
        int32_t capacity;
        size_t size;
    };
    for (const Cap& c : {Cap{8, 7}, Cap{2, 3}, Cap{0, 3}})
    {
        SCOPED_TRACE(c.capacity);
        const int64_t before = grid.CappedQueries();
        grid.Query(lo, hi, out, c.capacity);
        ASSERT_EQ(out.size(), c.size);
        EXPECT_EQ(std::set<int32_t>(out.begin(), out.begin() + 3), touching);
        EXPECT_EQ(std::vector<int32_t>(out.begin() + 3, out.end()),
                  std::vector<int32_t>(around.begin(), around.begin() + (c.size - 3)));
        EXPECT_EQ(grid.CappedQueries(), before + 1);
    }

    // At the border the block is clamped into the grid.
    grid.Query(VECTOR3(-3, -3, 0), VECTOR3(-2, -2, 0), out);
    const std::vector<int32_t> corner = {own[0][0], own[0][1], own[1][0], own[1][1], own[6][0],
                                         own[6][1], own[7][0], own[7][1], big};
    EXPECT_EQ(std::set<int32_t>(out.begin(), out.end()), std::set<int32_t>(corner.begin(), corner.end()));
    EXPECT_EQ(out.size(), corner.size());
}

// A road of small triangles lists hundreds in each cell, and the cells are
// split into finer parts: a box must still get every triangle that reaches
// into it, each once, and none whose bounds miss it.
TEST(TriangleGrid, DenseCellsMissNoTriangleABoxTouches)
{
    for (const float side : {0.25f, 0.1f, 1.0f})
    {
        SCOPED_TRACE(side);
        Soup soup;
        auto h = [](float x, float y) { return 0.3f * std::sin(x * 1.3f) * std::cos(y * 0.9f); };
        const int lines = int(std::lround(12.0f / side));
        for (int i = 0; i < lines; ++i)
            for (int j = 0; j < lines; ++j)
            {
                const float x = -6.0f + side * float(i), y = -6.0f + side * float(j);
                const VECTOR3 a(x, y, h(x, y)), b(x + side, y, h(x + side, y)),
                    c(x + side, y + side, h(x + side, y + side)), d(x, y + side, h(x, y + side));
                soup.Add(a, b, c);
                soup.Add(a, c, d);
            }
        // A few walls across the road, seen from above as lines.
        for (int k = 0; k < 5; ++k)
        {
            const float x = -4.0f + 2.0f * float(k);
            soup.Add(VECTOR3(x, -3, 0), VECTOR3(x, 3, 0), VECTOR3(x, 0, 2));
        }
        TriangleGrid grid;
        grid.Build(TriangleGrid::LevelLayout(soup.vertices.data(), soup.VertexCount()), soup.vertices.data(),
                   soup.VertexCount(), soup.triangles.data(), soup.TriangleCount());
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> at(-7.0f, 7.0f), extent(0.05f, 3.0f), height(-0.8f, 0.8f);
        std::vector<int32_t> out;
        for (int q = 0; q < 60; ++q)
        {
            VECTOR3 lo(at(rng), at(rng), height(rng));
            VECTOR3 hi = lo + VECTOR3(extent(rng), extent(rng), 0.5f * extent(rng));
            // Boxes that begin exactly on a line of the mesh or of the
            // grid's cells (x = -2 and 2), where a triangle that ends there
            // is listed only on the other side.
            if (q % 3 == 0)
            {
                lo.x = -6.0f + side * std::round((lo.x + 6.0f) / side);
                lo.y = -6.0f + side * std::round((lo.y + 6.0f) / side);
            }
            else if (q % 3 == 1)
                lo.x = (q % 2) ? 2.0f : -2.0f;
            hi.x = std::fmax(hi.x, lo.x);
            hi.y = std::fmax(hi.y, lo.y);
            grid.QueryTouching(lo, hi, out);
            const std::set<int32_t> found(out.begin(), out.end());
            ASSERT_EQ(found.size(), out.size()) << "query " << q << " took a triangle twice";
            auto inside = [&](const VECTOR3& p) {
                return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
            };
            for (int32_t t = 0; t < soup.TriangleCount(); ++t)
            {
                const VECTOR3 v[3] = {soup.Corner(t, 0), soup.Corner(t, 1), soup.Corner(t, 2)};
                VECTOR3 a = v[0], b = v[0];
                for (const VECTOR3& p : v)
                {
                    a = VECTOR3(std::fmin(a.x, p.x), std::fmin(a.y, p.y), std::fmin(a.z, p.z));
                    b = VECTOR3(std::fmax(b.x, p.x), std::fmax(b.y, p.y), std::fmax(b.z, p.z));
                }
                const bool boundsMeet =
                    a.x <= hi.x && b.x >= lo.x && a.y <= hi.y && b.y >= lo.y && a.z <= hi.z && b.z >= lo.z;
                // Points of the triangle itself inside the box: its corners,
                // its centre and the middles of its edges.
                const VECTOR3 centre = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
                const bool reaches = inside(v[0]) || inside(v[1]) || inside(v[2]) || inside(centre) ||
                                     inside((v[0] + v[1]) * 0.5f) || inside((v[1] + v[2]) * 0.5f) ||
                                     inside((v[2] + v[0]) * 0.5f);
                if (reaches) {
                    ASSERT_TRUE(found.count(t)) << "query " << q << " missed triangle " << t;
                }
                if (found.count(t)) {
                    ASSERT_TRUE(boundsMeet) << "query " << q << " took triangle " << t << " from elsewhere";
                }
            }
            // The game's query starts with the same triangles.
            std::vector<int32_t> listed;
            grid.Query(lo, hi, listed);
            ASSERT_GE(listed.size(), out.size());
            EXPECT_EQ(std::set<int32_t>(listed.begin(), listed.begin() + ptrdiff_t(out.size())), found);
            // And the whole list is made again from that beginning alone.
            std::vector<int32_t> completed = out;
            grid.CompleteQuery(lo, hi, completed, int32_t(out.size()));
            EXPECT_EQ(completed, listed) << "query " << q;
        }
    }
}

TEST(TriangleGrid, RaysFindTheNearestCrossingOfAllTriangles)
{
    for (const bool prepared : {true, false})
    {
        SCOPED_TRACE(prepared ? "prepared" : "built per test");
        Soup soup = Field(12.0f, prepared);
        // A roof over part of the field, facing down, and a wall.
        soup.Add(VECTOR3(-4, -4, 3), VECTOR3(-4, 6, 3), VECTOR3(6, -4, 3));
        soup.Add(VECTOR3(3, -10, -2), VECTOR3(3, 10, -2), VECTOR3(3, 0, 5));
        PrepareStaticTriangles(soup.vertices.data(), soup.VertexCount(),
                               soup.triangles.data() + soup.TriangleCount() - 2, prepared ? 2 : 0);
        TriangleGrid grid;
        grid.Build(TriangleGrid::LevelLayout(soup.vertices.data(), soup.VertexCount()), soup.vertices.data(),
                   soup.VertexCount(), soup.triangles.data(), soup.TriangleCount());
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> at(-16.0f, 16.0f), height(-3.0f, 6.0f), reach(-20.0f, 20.0f);
        int hits = 0;
        for (int r = 0; r < 400; ++r)
        {
            const VECTOR3 o(at(rng), at(rng), height(rng));
            VECTOR3 d(reach(rng), reach(rng), reach(rng) * 0.5f);
            if (r % 10 == 0)
                d = VECTOR3(0, 0, -8);  // straight down: one cell
            if (r % 10 == 1)
                d = VECTOR3(reach(rng), 0, -1);  // along x only
            float bestT = 2.0f;
            int32_t bestTriangle = -1;
            for (int32_t t = 0; t < soup.TriangleCount(); ++t)
            {
                WorldTriangle tri;
                float crossing = 0, dn = 0;
                if (FetchStaticTriangle(soup.triangles[t], soup.vertices.data(), soup.VertexCount(), tri) &&
                    SegmentCrossesTriangle(o, d, tri, crossing, dn) && crossing < bestT)
                {
                    bestT = crossing;
                    bestTriangle = t;
                }
            }
            TriangleGridHit hit;
            const bool found = grid.CastRay(o, d, hit);
            ASSERT_EQ(found, bestTriangle >= 0) << "ray " << r;
            if (!found)
                continue;
            ++hits;
            EXPECT_EQ(hit.triangle, bestTriangle) << "ray " << r;
            EXPECT_EQ(hit.fraction, bestT) << "ray " << r;
            // The normal faces the ray's origin.
            EXPECT_LE(hit.normal.x * d.x + hit.normal.y * d.y + hit.normal.z * d.z, 0.0f) << "ray " << r;
        }
        EXPECT_GT(hits, 50);
    }
}
