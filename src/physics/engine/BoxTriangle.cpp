#include "physics/engine/BoxTriangle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "physics/engine/BoxBox.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/Sensor.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/StaticTriangle.h"

using namespace shapemath;

void WorldTriangle::Build(const VECTOR3& v0, const VECTOR3& v1, const VECTOR3& v2)
{
    v[0] = v0;
    v[1] = v1;
    v[2] = v2;
    e[0] = v1 - v0;
    e[1] = v2 - v1;
    e[2] = v0 - v2;
    for (int k = 0; k < 3; ++k)
        u[k] = Normalized(e[k]);
    n = Normalized(Cross(e[0], e[1]));
    d = Dot(n, v0);
}

namespace
{
// A push whose component along the triangle's normal is below this runs
// nearly along the surface.
constexpr float kAlongSurface = 0.5f;
// How far past a surface's edge a box corner that came through the surface
// is still held by it.
constexpr float kCornerMargin = 0.05f;

bool VertexAt(const float* vertices, int32_t vertexCount, int32_t index, VECTOR3& out)
{
    if (!vertices || index < 0 || (vertexCount >= 0 && index >= vertexCount))
        return false;
    const float* p = vertices + kStaticVertexStride * index;
    out = VECTOR3(p[0], p[1], p[2]);
    return true;
}

bool VertexAt(const Geometry& g, int32_t index, VECTOR3& out)
{
    return VertexAt(g.vertices, g.vertexCount, index, out);
}
}  // namespace

bool FetchStaticTriangle(const StaticTriangle& t, const float* vertices, int32_t vertexCount, WorldTriangle& tri)
{
    if (t.shape == TRIANGLE_SHAPE_UNUSABLE)
        return false;
    VECTOR3 v[3];
    for (int k = 0; k < 3; ++k)
        if (!VertexAt(vertices, vertexCount, t.vertexIndex[k], v[k]))
            return false;
    if (t.shape != TRIANGLE_SHAPE_READY)
    {
        tri.Build(v[0], v[1], v[2]);
        // Road meshes hold degenerate triangles; a zero normal makes no contact.
        return !tri.IsDegenerate();
    }
    for (int k = 0; k < 3; ++k)
    {
        tri.v[k] = v[k];
        tri.u[k] = t.edgeDirection[k];
    }
    tri.e[0] = v[1] - v[0];
    tri.e[1] = v[2] - v[1];
    tri.e[2] = v[0] - v[2];
    tri.n = t.normal;
    tri.d = t.planeDistance;
    return true;
}

namespace
{
bool FetchRecord(const Geometry& set, const StaticTriangle& t, WorldTriangle& tri)
{
    return FetchStaticTriangle(t, set.vertices, set.vertexCount, tri);
}

const StaticTriangle* RecordAt(const Geometry& set, int32_t index)
{
    if (!set.triangles || index < 0 || (set.triangleCount >= 0 && index >= set.triangleCount))
        return nullptr;
    return &set.triangles[index];
}
}  // namespace

bool FetchSetTriangle(const Geometry& set, int32_t index, WorldTriangle& tri, const StaticTriangle*& record)
{
    record = RecordAt(set, index);
    return record && FetchRecord(set, *record, tri);
}

bool FetchSetTriangleNear(const Geometry& set, int32_t index, const VECTOR3& lo, const VECTOR3& hi, WorldTriangle& tri,
                          const StaticTriangle*& record)
{
    record = RecordAt(set, index);
    if (!record)
        return false;
    if (record->shape == TRIANGLE_SHAPE_READY)
    {
        const VECTOR3 &a = record->boundsMin, &b = record->boundsMax;
        if (a.x > hi.x || b.x < lo.x || a.y > hi.y || b.y < lo.y || a.z > hi.z || b.z < lo.z)
            return false;
    }
    return FetchRecord(set, *record, tri);
}

bool BoxTriangleTest(BoxFrame& box, const WorldTriangle& tri, BoxContact& result, bool frontOnly, float giveUpBelow,
                     bool cameThroughFront)
{
    // Came in through the front in one move: an axis nearly along the
    // surface would push the box off past an edge (down under a wall into
    // the road, say) where the way back out is along the normal. Every axis
    // is tried then: the one taken may be deeper than the least.
    if (cameThroughFront)
        giveUpBelow = -3.0e38f;
    struct
    {
        VECTOR3 pointA, pointB, normal;
        float depth = 0.0f;
        bool contact = false;
    } alongNormal;
    result.depth = 100000.0f;
    result.contact = 0;
    result.edgeContact = 0;
    const VECTOR3& c = box.centre;
    // The road is entered through its front: a box whose centre got behind
    // the surface came through it and goes back out there, and no axis pushes
    // a box against the front normal, which would take it through.
    const bool front = frontOnly && Dot(c, tri.n) - tri.d < 0.0f;
    // Which way an axis may push: +1 only along it, -1 only against it, 0
    // either (the usual choice).
    auto allowed = [&](const VECTOR3& axis) {
        if (!frontOnly)
            return 0;
        const float p = Dot(axis, tri.n);
        return p > 0.0f ? 1 : (p < 0.0f ? -1 : 0);
    };

    // Triangle normal, turned to point from the triangle towards the box.
    {
        float dist = Dot(c, tri.n) - tri.d;
        VECTOR3 m = tri.n;
        const float behind = dist;
        if (dist >= 0.0f)
            dist = -dist;
        else if (!front)
            m = -tri.n;
        float s[3];
        float depth = dist;
        float reach = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const float p = Dot(box.scaled[k], m);
            s[k] = p > 0.0f ? 1.0f : -1.0f;
            reach += std::fabs(p);
        }
        depth += reach;
        if (depth < 0.0f)
            return false;
        // Out to the front: the whole reach plus the way behind the plane.
        if (front)
            depth = reach - behind;
        // No later axis gives more depth than this one.
        if (depth < giveUpBelow)
            return false;
        if (depth < 100000.0f)
        {
            result.depth = depth;
            result.pointA = c - box.scaled[0] * s[0] - box.scaled[1] * s[1] - box.scaled[2] * s[2];
            result.pointB = result.pointA + m * depth;
            result.normal = m;
            result.contact = 1;
        }
        if (cameThroughFront && result.contact)
            alongNormal = {result.pointA, result.pointB, result.normal, result.depth, true};
    }

    // The box's face axes.
    {
        BoxContact face = result;
        bool recorded = false;
        for (int k = 0; k < 3; ++k)
        {
            const VECTOR3& u = box.axis[k];
            float lo = Dot(tri.v[0], u), hi = lo;
            int loV = 0, hiV = 0;
            for (int v = 1; v < 3; ++v)
            {
                const float p = Dot(tri.v[v], u);
                if (p < lo)
                {
                    lo = p;
                    loV = v;
                }
                if (p > hi)
                {
                    hi = p;
                    hiV = v;
                }
            }
            const float cu = Dot(c, u);
            const float boxMin = cu - box.half[k], boxMax = cu + box.half[k];
            if (lo >= boxMax || hi <= boxMin)
            {
                result.contact = 0;
                return false;
            }
            const float up = boxMax - lo, down = hi - boxMin;
            const int way = allowed(u);
            const bool pushUp = way != 0 ? way > 0 : down <= up;
            const float depth = pushUp ? down : up;
            const int vertex = pushUp ? hiV : loV;
            const float sign = pushUp ? 1.0f : -1.0f;
            const VECTOR3 normal = u * sign;
            if (depth < face.depth)
            {
                face.depth = depth;
                face.pointA = tri.v[vertex];
                face.pointB = tri.v[vertex] + normal * depth;
                face.normal = normal;
                face.tangent1 = box.axis[(k + 1) % 3] * sign;
                face.tangent2 = box.axis[(k + 2) % 3];
                face.contact = 1;
                recorded = true;
            }
        }
        // Behind the surface only the way out along the normal helps; the
        // other axes still tell whether the box touches the triangle at all.
        if (recorded && !front)
            result = face;
        // The edge axes only lower the depth further.
        if (result.depth < giveUpBelow)
        {
            result.contact = 0;
            return false;
        }
    }

    // Crosses of box axes and triangle edges. Only the least overlap is
    // kept while they are tried; its points are made once at the end.
    float edgeDepth = result.depth;
    int edgeBox = -1, edgeTri = 0;
    bool edgeMinus = false;
    float edgeS1 = 0.0f, edgeS2 = 0.0f;
    VECTOR3 edgeAxis;
    static constexpr int kNext[3] = {1, 2, 0}, kAfter[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = kNext[i], i2 = kAfter[i];
        for (int j = 0; j < 3; ++j)
        {
            const VECTOR3& t = tri.u[j];
            if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f)
                continue;
            VECTOR3 a = Cross(box.axis[i], t);
            if (AllBelow(a, 1e-6f))
                continue;
            a = Normalized(a);
            if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f)
                continue;
            const float p1 = Dot(box.scaled[i1], a), p2 = Dot(box.scaled[i2], a);
            const float r = std::fabs(p1) + std::fabs(p2);
            const float ca = Dot(c, a);
            const float boxMin = ca - r, boxMax = ca + r;
            // v_(j+1) projects like v_j, since edge j is perpendicular to a.
            const float pj = Dot(tri.v[j], a), pk = Dot(tri.v[kAfter[j]], a);
            const bool jIsMin = pj <= pk;
            const float lo = jIsMin ? pj : pk, hi = jIsMin ? pk : pj;
            if (!(lo < boxMax && hi > boxMin))
            {
                result.contact = 0;
                return false;
            }
            const int way = allowed(a);
            const bool minus = way != 0 ? way < 0 : jIsMin;
            const float depth = minus ? boxMax - lo : hi - boxMin;
            if (depth < edgeDepth)
            {
                edgeDepth = depth;
                edgeBox = i;
                edgeTri = j;
                edgeMinus = minus;
                edgeAxis = a;
                edgeS1 = p1 >= 0.0f ? 1.0f : -1.0f;
                edgeS2 = p2 >= 0.0f ? 1.0f : -1.0f;
            }
        }
    }
    if (edgeBox >= 0 && !front)
    {
        // The box edge on the side the normal leaves from.
        const int i = edgeBox, i1 = kNext[i], i2 = kAfter[i];
        const VECTOR3 q = edgeMinus ? c + box.scaled[i1] * edgeS1 + box.scaled[i2] * edgeS2
                                    : c - box.scaled[i1] * edgeS1 - box.scaled[i2] * edgeS2;
        BoxContact edge;
        edge.edgeA[0] = q + box.scaled[i];
        edge.edgeA[1] = q - box.scaled[i];
        edge.edgeB[0] = tri.v[edgeTri];
        edge.edgeB[1] = tri.v[kNext[edgeTri]];
        BoxContact points;
        if (EdgeContactPoints(edge, points))
        {
            result.edgeContact = 1;
            result.contact = 1;
            result.pointA = points.pointA;
            result.pointB = points.pointB;
            result.depth = edgeDepth;
            result.normal = edgeMinus ? -edgeAxis : edgeAxis;
        }
    }
    if (alongNormal.contact && result.contact && std::fabs(Dot(result.normal, tri.n)) < kAlongSurface)
    {
        result.pointA = alongNormal.pointA;
        result.pointB = alongNormal.pointB;
        result.normal = alongNormal.normal;
        result.depth = alongNormal.depth;
        result.edgeContact = 0;
    }
    return result.contact != 0;
}

bool BoxTriangleVerticalTest(BoxFrame& box, const WorldTriangle& tri, BoxContact& result)
{
    result.depth = 0.0f;
    result.contact = 0;
    result.edgeContact = 0;
    // The plane height divides by n.y: a wall seen from above has none.
    if (std::fabs(tri.n.y) < 1e-12f)
        return false;
    if (!box.cornersValid)
        box.ComputeCorners();
    const VECTOR3 &v0 = tri.v[0], &v1 = tri.v[1];
    const VECTOR3 &e0 = tri.e[0], &e1 = tri.e[1], &e2 = tri.e[2];
    for (const VECTOR3& p : box.corners)
    {
        const float side2 = (p.z - v0.z) * e2.x - (p.x - v0.x) * e2.z;
        const float side1 = (p.z - v1.z) * e1.x - (p.x - v1.x) * e1.z;
        const float side0 = (p.z - v0.z) * e0.x - (p.x - v0.x) * e0.z;
        if (side1 * side2 < 0.0f || side0 * side2 < 0.0f)
            continue;
        const float height = (tri.d - tri.n.x * p.x - tri.n.z * p.z) / tri.n.y;
        const float depth = height - p.y;
        if (depth > result.depth)
        {
            result.depth = depth;
            result.pointA = p;
            result.pointB = VECTOR3(p.x, height, p.z);
            result.normal = tri.n;
            result.contact = 1;
        }
    }
    return result.contact != 0;
}

namespace
{
constexpr float kUnbounded = 3.0e38f;

// What the triangle normal alone says of a triangle against the
// box: the depth it allows (no axis of the full test gives more), or a
// negative value when the box lies wholly on one side of the plane. Also
// how far the box centre lies in front of the plane.
float NormalAxisBound(const BoxFrame& box, const VECTOR3& normal, float planeDistance, float& dist, float& reach)
{
    dist = Dot(box.centre, normal) - planeDistance;
    reach = std::fabs(Dot(box.scaled[0], normal)) + std::fabs(Dot(box.scaled[1], normal)) +
            std::fabs(Dot(box.scaled[2], normal));
    if (reach - std::fabs(dist) < 0.0f)
        return -1.0f;
    // In front the overlap is reach - dist; behind the surface the way out
    // is through the front, the whole reach plus the way back: the same sum.
    return reach - dist;
}

// The box's face axes with what the candidates need of them, the axis
// nearest the vertical first: a road triangle under a box is most often
// kept clear of it along that one.
struct FaceAxes
{
    explicit FaceAxes(const BoxFrame& box)
    {
        int k0 = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(box.axis[k].z) > std::fabs(box.axis[k0].z))
                k0 = k;
        const int order[3] = {k0, (k0 + 1) % 3, (k0 + 2) % 3};
        for (int i = 0; i < 3; ++i)
        {
            const int k = order[i];
            axis[i] = box.axis[k];
            const float cu = Dot(box.centre, axis[i]);
            low[i] = cu - box.half[k];
            high[i] = cu + box.half[k];
            scale[i] = std::fabs(cu) + box.half[k];
        }
    }
    VECTOR3 axis[3];
    float low[3], high[3];  // the box's extent along each
    float scale[3];         // of the rounding along each
};

// The same for the box's own face axes, worked out as the full test does
// from the triangle's corners: the least depth any of them allows, pushing
// the way the road test lets each push; negative when one of them keeps
// the triangle clear of the box. A hair above the exact figure, so that a
// test made in another order of rounding never beats it.
float FaceAxesBound(const FaceAxes& box, const StaticTriangle& t, const float* vertices)
{
    VECTOR3 v[3];
    for (int k = 0; k < 3; ++k)
    {
        const float* p = vertices + kStaticVertexStride * size_t(t.vertexIndex[k]);
        v[k] = VECTOR3(p[0], p[1], p[2]);
    }
    float bound = kUnbounded;
    for (int k = 0; k < 3; ++k)
    {
        const VECTOR3& u = box.axis[k];
        const float p0 = Dot(v[0], u), p1 = Dot(v[1], u), p2 = Dot(v[2], u);
        const float lo = std::min(p0, std::min(p1, p2)), hi = std::max(p0, std::max(p1, p2));
        const float slack = 1e-6f * (box.scale[k] + std::fabs(lo) + std::fabs(hi));
        if (lo >= box.high[k] + slack || hi <= box.low[k] - slack)
            return -1.0f;
        const float along = Dot(u, t.normal);
        const float up = box.high[k] - lo, down = hi - box.low[k];
        bound = std::min(bound, (along > 0.0f ? down : (along < 0.0f ? up : std::min(up, down))) + slack);
    }
    return bound;
}

// Whether a box centre that lies behind a triangle's plane was behind it
// before the body's last move as well: the box did not come through that
// surface, it meets its back (the far face of a wall it ran into, or one
// sheet with a face on each side). Pushing it out through that front would
// carry it through the wall, so any other contact goes first.
bool BehindAllAlong(float dist, const VECTOR3& normal, const VECTOR3& move)
{
    return dist < 0.0f && dist - Dot(move, normal) < 0.0f;
}

struct Candidate
{
    float bound;
    int32_t position;  // in the set's candidate list
    int32_t rank;      // 0: a surface the box lies behind all along; 1: any other
    bool cameThroughFront;  // wholly in front of the plane before the move
};
}  // namespace

void CollideBoxTriangleSet(ContactResult& result, const Geometry& box, const MATRIX& world, const Geometry& set)
{
    BoxFrame frame(box, world);
    // The box's world bounds: a full-test triangle clear of them cannot
    // touch it.
    VECTOR3 lo, hi;
    for (int i = 0; i < 3; ++i)
    {
        const float e = std::fabs(frame.scaled[0][i]) + std::fabs(frame.scaled[1][i]) + std::fabs(frame.scaled[2][i]);
        lo[i] = frame.centre[i] - e;
        hi[i] = frame.centre[i] + e;
    }
    BoxContact slots[2];
    BoxContact* best = &slots[0];
    BoxContact* work = &slots[1];
    best->depth = -1e6f;
    best->contact = 0;
    int32_t bestPosition = 0;
    int32_t material = 0;

    // The deepest triangle wins, the first in the list of equal depths. The
    // normal and the box's face axes of a prepared triangle bound its depth
    // from above, so the candidates are tried largest bound first, and once
    // the best depth found exceeds the next bound no later one can win. A
    // triangle whose bounds miss the box, or that one of those axes keeps
    // clear of it, cannot touch it.
    const StaticTriangle* records = set.triangles;
    const int32_t count = set.triangleIndices && records ? set.triangleIndexCount : 0;
    const FaceAxes axes(frame);
    // Kept from call to call: the list grows to the largest set once.
    thread_local std::vector<Candidate> order;
    order.clear();
    for (int32_t n = 0; n < count; ++n)
    {
        const int32_t index = set.triangleIndices[n];
        if (index < 0 || (set.triangleCount >= 0 && index >= set.triangleCount))
            continue;
        const StaticTriangle& t = records[index];
        if (t.testMode != 0 && t.testMode != 1)
            continue;
        float bound = kUnbounded;
        int32_t rank = 1;
        bool fresh = false;
        if (t.testMode == 0 && t.shape != TRIANGLE_SHAPE_READY)
        {
            // Built here only for its plane: which side the box is on.
            WorldTriangle tri;
            const StaticTriangle* record = nullptr;
            if (!FetchSetTriangle(set, index, tri, record))
                continue;
            float dist = 0.0f, reach = 0.0f;
            NormalAxisBound(frame, tri.n, tri.d, dist, reach);
            fresh = dist >= 0.0f && dist - Dot(set.bodyMove, tri.n) >= reach;
            if (BehindAllAlong(dist, tri.n, set.bodyMove))
                rank = 0;
        }
        else if (t.testMode == 0)
        {
            const VECTOR3 &a = t.boundsMin, &b = t.boundsMax;
            if (a.x > hi.x || b.x < lo.x || a.y > hi.y || b.y < lo.y || a.z > hi.z || b.z < lo.z)
                continue;
            const float faces = FaceAxesBound(axes, t, set.vertices);
            if (!(faces >= 0.0f))  // also a box that is not a number
                continue;
            float dist = 0.0f, reach = 0.0f;
            bound = NormalAxisBound(frame, t.normal, t.planeDistance, dist, reach);
            if (!(bound >= 0.0f))
                continue;
            // Behind the plane only the normal counts; so it does for a box
            // that came in through the front this step.
            fresh = dist >= 0.0f && dist - Dot(set.bodyMove, t.normal) >= reach;
            if (dist >= 0.0f)
            {
                if (!fresh)
                    bound = std::min(bound, faces);
            }
            else if (BehindAllAlong(dist, t.normal, set.bodyMove))
                rank = 0;
        }
        order.push_back({bound, n, rank, fresh});
    }
    // Largest bound first, taken off a heap: most sets end after a few. The
    // backs of walls come after every other candidate.
    auto smaller = [](const Candidate& x, const Candidate& y) {
        return x.rank != y.rank ? x.rank < y.rank : x.bound < y.bound;
    };
    std::make_heap(order.begin(), order.end(), smaller);

    int32_t bestRank = 0;
    auto consider = [&](int32_t n, int32_t rank, bool fresh) {
        const int32_t index = set.triangleIndices[n];
        const int32_t mode = records[index].testMode;
        WorldTriangle tri;
        const StaticTriangle* record = nullptr;
        const bool fetched = mode == 0 ? FetchSetTriangleNear(set, index, lo, hi, tri, record)
                                       : FetchSetTriangle(set, index, tri, record);
        if (!fetched)
            return;
        const float floor = best->contact && rank == bestRank ? best->depth : -kUnbounded;
        const bool hit =
            mode == 0 ? BoxTriangleTest(frame, tri, *work, true, floor, fresh)
                      : BoxTriangleVerticalTest(frame, tri, *work);
        if (hit && (!best->contact || rank > bestRank ||
                    (rank == bestRank &&
                     (work->depth > best->depth || (work->depth == best->depth && n < bestPosition)))))
        {
            BoxContact* t = best;
            best = work;
            work = t;
            bestPosition = n;
            bestRank = rank;
            material = record->material;
        }
    };
    for (auto end = order.end(); end != order.begin(); --end)
    {
        const Candidate next = order.front();
        if (best->contact && (next.rank < bestRank || next.bound < best->depth))
            break;
        std::pop_heap(order.begin(), end, smaller);
        // Bounded by the depth found, it can at most tie, and a tie goes to
        // the first in the list (the triangles of a flat road all bound alike).
        if (best->contact && next.bound == best->depth && next.position > bestPosition)
            continue;
        consider(next.position, next.rank, next.cameThroughFront);
    }
    if (!best->contact)
    {
        result.contact = 0;
        return;
    }
    result.depth = best->depth;
    result.normal = best->normal;
    result.pointA = best->pointA;
    result.pointB = best->pointB;
    result.contact = 1;
    result.fromBehind = bestRank == 0 ? 1 : 0;
    result.materialB = material;
}

bool BoxCrossedTriangleSet(ContactResult& result, const Geometry& box, const MATRIX& world, const VECTOR3& move,
                           const Geometry& set)
{
    result.contact = 0;
    const BoxFrame frame(box, world);
    const VECTOR3& c = frame.centre;
    const VECTOR3 from = c - move;
    const VECTOR3 lo(std::fmin(from.x, c.x), std::fmin(from.y, c.y), std::fmin(from.z, c.z));
    const VECTOR3 hi(std::fmax(from.x, c.x), std::fmax(from.y, c.y), std::fmax(from.z, c.z));
    float first = 2.0f;
    WorldTriangle crossed;
    int32_t material = 0;
    for (int32_t n = 0; set.triangleIndices && n < set.triangleIndexCount; ++n)
    {
        WorldTriangle tri;
        const StaticTriangle* record = nullptr;
        if (!FetchSetTriangleNear(set, set.triangleIndices[n], lo, hi, tri, record) || record->testMode != 0)
            continue;
        // From the front to behind, through the triangle itself.
        if (!(Dot(from, tri.n) - tri.d >= 0.0f && Dot(c, tri.n) - tri.d < 0.0f))
            continue;
        float t = 0.0f, dn = 0.0f;
        if (!SegmentCrossesTriangle(from, move, tri, t, dn) || t >= first)
            continue;
        first = t;
        crossed = tri;
        material = record->material;
    }
    if (first > 1.0f)
        return false;
    // The corner deepest behind the plane, and the way out past the plane.
    float reach = 0.0f;
    VECTOR3 corner = c;
    for (int k = 0; k < 3; ++k)
    {
        const float p = Dot(frame.scaled[k], crossed.n);
        reach += std::fabs(p);
        corner = corner - frame.scaled[k] * (p > 0.0f ? 1.0f : -1.0f);
    }
    result.depth = reach - (Dot(c, crossed.n) - crossed.d);
    result.normal = crossed.n;
    result.pointA = corner;
    result.pointB = corner + crossed.n * result.depth;
    result.materialB = material;
    result.contact = 1;
    return true;
}

int BoxCornersUnderTriangleSet(const Geometry& box, const MATRIX& world, const Geometry& set, float maxDepth,
                               bool skipBacks, ContactResult* out, int capacity)
{
    BoxFrame frame(box, world);
    frame.ComputeCorners();
    VECTOR3 lo = frame.corners[0], hi = lo;
    for (const VECTOR3& p : frame.corners)
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::fmin(lo[i], p[i]);
            hi[i] = std::fmax(hi[i], p[i]);
        }
    float depth[8];
    const StaticTriangle* under[8] = {};
    VECTOR3 normal[8];
    // A corner that came through a surface in the set's body move is held
    // by that one, before any nearer surface it was behind already (the
    // road under the foot of a wall the box runs into), and so it is when it
    // lies a hair past that surface's edge (sunk into the road as bodies
    // are, under the wall's foot): 3 came through and under it, 2 came
    // through within kCornerMargin of it, 1 under it only.
    int rank[8] = {};
    for (int32_t n = 0; set.triangleIndices && n < set.triangleIndexCount; ++n)
    {
        WorldTriangle tri;
        const StaticTriangle* record = nullptr;
        if (!FetchSetTriangleNear(set, set.triangleIndices[n], lo, hi, tri, record) || record->testMode != 0)
            continue;
        if (skipBacks && BehindAllAlong(Dot(frame.centre, tri.n) - tri.d, tri.n, set.bodyMove))
            continue;
        for (int k = 0; k < 8; ++k)
        {
            const VECTOR3& p = frame.corners[k];
            const float d = tri.d - Dot(p, tri.n);
            if (!(d > 0.0f) || d > maxDepth)
                continue;
            const bool through = d + Dot(set.bodyMove, tri.n) <= 0.0f;
            if (under[k] && rank[k] == 3 && d >= depth[k])
                continue;
            const VECTOR3 q = p + tri.n * d;
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e)
                inside = Dot(Cross(tri.e[e], q - tri.v[e]), tri.n) >= 0.0f;
            bool near = inside;
            if (!inside && through)
            {
                near = true;
                for (int e = 0; e < 3 && near; ++e)
                    near = Dot(Cross(tri.u[e], q - tri.v[e]), tri.n) >= -kCornerMargin;
            }
            const int r = inside ? (through ? 3 : 1) : (near ? 2 : 0);
            if (r == 0 || (under[k] && (rank[k] > r || (rank[k] == r && d >= depth[k]))))
                continue;
            depth[k] = d;
            under[k] = record;
            normal[k] = tri.n;
            rank[k] = r;
        }
    }
    int order[8], found = 0;
    for (int k = 0; k < 8; ++k)
        if (under[k])
            order[found++] = k;
    // Deepest first, equal depths in corner order: an insertion sort, which
    // is what std::sort does for so few (and GCC 12 warns falsely about
    // std::sort's path for more than sixteen on an array of eight).
    for (int i = 1; i < found; ++i)
    {
        const int k = order[i];
        int j = i;
        for (; j > 0 && depth[k] > depth[order[j - 1]]; --j)
            order[j] = order[j - 1];
        order[j] = k;
    }
    const int count = std::min(found, std::min(capacity, 8));
    for (int i = 0; i < count; ++i)
    {
        const int k = order[i];
        ContactResult& c = out[i];
        c.pointA = frame.corners[k];
        c.pointB = frame.corners[k] + normal[k] * depth[k];
        c.normal = normal[k];
        c.depth = depth[k];
        c.materialB = under[k]->material;
        c.contact = 1;
    }
    return count;
}

void CollideBoxTriangle(ContactResult& result, const Geometry& box, const MATRIX& world, const Geometry& triangle,
                        const MATRIX& triangleWorld)
{
    result.contact = 0;
    VECTOR3 v[3];
    for (int k = 0; k < 3; ++k)
    {
        if (!VertexAt(triangle, triangle.vertexIndex[k], v[k]))
            return;
        v[k] = ToWorld(triangleWorld, v[k]);
    }
    WorldTriangle tri;
    tri.Build(v[0], v[1], v[2]);
    if (tri.IsDegenerate())
        return;
    BoxFrame frame(box, world);
    BoxContact contact;
    if (!BoxTriangleTest(frame, tri, contact))
        return;
    result.depth = contact.depth;
    result.normal = contact.normal;
    result.pointA = contact.pointA;
    result.pointB = contact.edgeContact ? contact.pointB : contact.pointA;
    result.contact = 1;
    result.materialB = triangle.material;
}
