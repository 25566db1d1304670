#include "physics/engine/SphereCapsule.h"

#include <algorithm>
#include <cmath>

#include "physics/engine/BoxTriangle.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/StaticTriangle.h"

using namespace shapemath;

bool SegmentClosestPoints(const VECTOR3& p1, const VECTOR3& p2, const VECTOR3& q1, const VECTOR3& q2,
                          SegmentPoints& out)
{
    out.interior = false;
    const VECTOR3 d1 = p2 - p1, d2 = q2 - q1, r = p1 - q1;
    if (AllBelow(d1, 1e-6f) || AllBelow(d2, 1e-6f))
        return false;
    const float a = Dot(d1, d1), b = Dot(d1, d2), c = Dot(d2, d2);
    const float denominator = a * c - b * b;
    if (std::fabs(denominator) < 1e-6f)
        return false;
    out.s = (b * Dot(d2, r) - Dot(d1, r) * c) / denominator;
    out.t = (out.s * b + Dot(d2, r)) / c;
    out.onP = p1 + d1 * out.s;
    out.onQ = q1 + d2 * out.t;
    out.distance = Length(out.onP - out.onQ);
    out.interior = out.s >= 0.0f && out.s < 1.0f && out.t >= 0.0f && out.t < 1.0f;
    return true;
}

namespace
{
// Closest points of two segments, clamped to both (parallel and degenerate
// segments included).
void ClampedSegmentPoints(const VECTOR3& p1, const VECTOR3& p2, const VECTOR3& q1, const VECTOR3& q2, VECTOR3& onP,
                          VECTOR3& onQ)
{
    const VECTOR3 d1 = p2 - p1, d2 = q2 - q1, r = p1 - q1;
    const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a < 1e-12f && e < 1e-12f)
    {
    }
    else if (a < 1e-12f)
        t = std::clamp(f / e, 0.0f, 1.0f);
    else
    {
        const float c = Dot(d1, r);
        if (e < 1e-12f)
            s = std::clamp(-c / a, 0.0f, 1.0f);
        else
        {
            const float b = Dot(d1, d2);
            const float denominator = a * e - b * b;
            s = denominator > 1e-12f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f)
            {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            }
            else if (t > 1.0f)
            {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    onP = p1 + d1 * s;
    onQ = q1 + d2 * t;
}

// Nearest point of the segment start + axis * [0, length] to p.
VECTOR3 PointOnSegment(const VECTOR3& p, const VECTOR3& start, const VECTOR3& axis, float length)
{
    const float t = Dot(p - start, axis);
    if (t >= 0.0f && t <= length)
        return start + axis * t;
    return t < 0.0f ? start : start + axis * length;
}

// Side of p relative to edge k of the triangle: >= 0 on the inner side.
float EdgeSide(const WorldTriangle& tri, int k, const VECTOR3& p)
{
    return Dot(Cross(tri.e[k], p - tri.v[k]), tri.n);
}

bool InsideTriangle(const WorldTriangle& tri, const VECTOR3& p)
{
    return EdgeSide(tri, 0, p) >= 0.0f && EdgeSide(tri, 1, p) >= 0.0f && EdgeSide(tri, 2, p) >= 0.0f;
}

// Point B on the sphere or capsule surface, point A depth behind it.
void FaceContact(ContactResult& result, const VECTOR3& pointB, const VECTOR3& normal, float depth)
{
    result.pointB = pointB;
    result.pointA = pointB - normal * depth;
    result.normal = normal;
    result.depth = depth;
    result.contact = 1;
}
}  // namespace

void CollideBoxSphere(ContactResult& result, const Geometry& box, const MATRIX& boxWorld, const Geometry& sphere,
                      const MATRIX& sphereWorld)
{
    result.contact = 0;
    const VECTOR3 cs = Origin(sphereWorld);
    const VECTOR3 cb = Origin(boxWorld);
    const float r = sphere.radius;
    float p[3], s[3], q[3];
    int outside = 0;
    for (int i = 0; i < 3; ++i)
    {
        p[i] = Dot(cs - cb, Row(boxWorld, i));
        s[i] = p[i] >= 0.0f ? 1.0f : -1.0f;
        q[i] = s[i] * p[i] - box.halfSize[i];
        if (q[i] >= 0.0f)
            ++outside;
    }
    auto face = [&](int i, float depth) {
        if (depth <= 0.0f)
            return;
        const VECTOR3 normal = Row(boxWorld, i) * -s[i];
        FaceContact(result, cs + normal * r, normal, depth);
    };
    if (outside >= 2)
    {
        // Corner or edge region: the nearest box point k.
        VECTOR3 k;
        for (int i = 0; i < 3; ++i)
            k[i] = q[i] >= 0.0f ? s[i] * box.halfSize[i] : p[i];
        const VECTOR3 delta = k - VECTOR3(p[0], p[1], p[2]);
        const float sq = LengthSq(delta);
        if (sq > r * r)
            return;
        const float distance = std::sqrt(sq);
        if (distance == 0.0f)
        {
            // Centre exactly on the box's edge: push out along the first
            // face it lies on.
            for (int i = 0; i < 3; ++i)
                if (q[i] >= 0.0f)
                {
                    face(i, r);
                    return;
                }
        }
        const VECTOR3 normal = DirToWorld(boxWorld, delta * (1.0f / distance));
        result.normal = normal;
        result.depth = r - distance;
        result.pointA = ToWorld(boxWorld, k);
        result.pointB = cs + normal * r;
        result.contact = 1;
        return;
    }
    if (outside == 1)
    {
        for (int i = 0; i < 3; ++i)
            if (q[i] >= 0.0f)
                face(i, box.halfSize[i] + r - s[i] * p[i]);
        return;
    }
    // Centre inside: out through the nearest face, ties to the higher axis.
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (box.halfSize[i] - s[i] * p[i] <= box.halfSize[best] - s[best] * p[best])
            best = i;
    face(best, r + box.halfSize[best] - s[best] * p[best]);
}

void CollideBoxCapsule(ContactResult& result, const Geometry& box, const MATRIX& boxWorld, const Geometry& capsule,
                       const MATRIX& capsuleWorld)
{
    result.contact = 0;
    const VECTOR3 axis = Row(capsuleWorld, 1);
    const VECTOR3 centre = Origin(capsuleWorld);
    const VECTOR3 start = ToLocal(boxWorld, centre - axis * capsule.halfLength);
    const VECTOR3 dir = DirToLocal(boxWorld, axis * (2.0f * capsule.halfLength));
    const float* h = box.halfSize;

    // Mirror each axis so the segment runs towards +; the box is symmetric.
    float p0[3], d[3], sign[3];
    for (int i = 0; i < 3; ++i)
    {
        sign[i] = dir[i] < 0.0f ? -1.0f : 1.0f;
        p0[i] = start[i] * sign[i];
        d[i] = dir[i] * sign[i];
    }
    // Derivative (halved) of the squared distance from the box along t.
    auto slope = [&](float t) {
        float g = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float x = p0[i] + t * d[i];
            const float excess = x - std::clamp(x, -h[i], h[i]);
            g += d[i] * excess;
        }
        return g;
    };
    // The breakpoints where the moving point enters or leaves a slab.
    float breaks[8];
    int n = 0;
    breaks[n++] = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (d[i] <= 0.0f)
            continue;
        for (float bound : {-h[i], h[i]})
        {
            const float t = (bound - p0[i]) / d[i];
            if (t > 0.0f && t < 1.0f)
                breaks[n++] = t;
        }
    }
    breaks[n++] = 1.0f;
    // At most eight: said so, or GCC 12 warns about std::sort's path for
    // more than sixteen elements (-Warray-bounds).
    if (n > 8)
        __builtin_unreachable();
    std::sort(breaks, breaks + n);
    // The squared distance is convex: walk the pieces while it still falls.
    float t = 1.0f;
    for (int k = 0; k + 1 < n; ++k)
    {
        const float g0 = slope(breaks[k]);
        if (g0 >= 0.0f)
        {
            t = breaks[k];
            break;
        }
        const float g1 = slope(breaks[k + 1]);
        if (g1 > 0.0f)
        {
            // The slope is linear inside a piece.
            t = breaks[k] - g0 * (breaks[k + 1] - breaks[k]) / (g1 - g0);
            break;
        }
    }
    VECTOR3 segLocal, boxLocal;
    for (int i = 0; i < 3; ++i)
    {
        const float x = p0[i] + t * d[i];
        segLocal[i] = x * sign[i];
        boxLocal[i] = std::clamp(x, -h[i], h[i]) * sign[i];
    }
    const VECTOR3 segPoint = ToWorld(boxWorld, segLocal);
    const VECTOR3 boxPoint = ToWorld(boxWorld, boxLocal);
    const float r = capsule.radius;
    const float sq = LengthSq(boxPoint - segPoint);
    const float distance = sq < 1e-6f ? 0.0f : std::sqrt(sq);
    if (distance > r)
        return;
    if (distance == 0.0f)
    {
        // The axis reaches the box: out through the face nearest to the
        // segment point, as a sphere centred there would go.
        int best = 0;
        float bestGap = h[0] - std::fabs(segLocal[0]);
        for (int i = 1; i < 3; ++i)
        {
            const float gap = h[i] - std::fabs(segLocal[i]);
            if (gap <= bestGap)
            {
                best = i;
                bestGap = gap;
            }
        }
        const float s = segLocal[best] >= 0.0f ? 1.0f : -1.0f;
        const VECTOR3 normal = Row(boxWorld, best) * -s;
        FaceContact(result, segPoint + normal * r, normal, r + std::max(bestGap, 0.0f));
        return;
    }
    const VECTOR3 normal = (boxPoint - segPoint) * (1.0f / distance);
    result.depth = r - distance;
    result.pointA = boxPoint;
    result.normal = normal;
    result.pointB = segPoint + normal * r;
    result.contact = 1;
}

void CollideSphereSphere(ContactResult& result, const Geometry& a, const MATRIX& worldA, const Geometry& b,
                         const MATRIX& worldB)
{
    result.contact = 0;
    const VECTOR3 ca = Origin(worldA), cb = Origin(worldB);
    const VECTOR3 d = ca - cb;
    const float sq = LengthSq(d);
    const float reach = a.radius + b.radius;
    if (sq >= reach * reach || sq < 1e-6f)
        return;
    const float distance = std::sqrt(sq);
    const VECTOR3 normal = d * (1.0f / distance);
    result.depth = reach - distance;
    result.normal = normal;
    result.pointA = ca - normal * a.radius;
    result.pointB = cb + normal * b.radius;
    result.contact = 1;
}

void CollideCapsuleSphere(ContactResult& result, const Geometry& capsule, const MATRIX& capsuleWorld,
                          const Geometry& sphere, const MATRIX& sphereWorld)
{
    result.contact = 0;
    const VECTOR3 axis = Row(capsuleWorld, 1);
    const VECTOR3 start = Origin(capsuleWorld) - axis * capsule.halfLength;
    const VECTOR3 cs = Origin(sphereWorld);
    const float reach = capsule.radius + sphere.radius;
    const float length = 2.0f * capsule.halfLength;
    const float t = Dot(axis, cs - start);
    if (!(t > -reach && t < reach + length))
        return;
    const VECTOR3 closest = start + axis * std::clamp(t, 0.0f, length);
    const float distance = Length(closest - cs);
    if (distance >= reach)
        return;
    const VECTOR3 normal = distance < 1e-6f ? Row(capsuleWorld, 0) : (closest - cs) * (1.0f / distance);
    result.depth = reach - distance;
    result.normal = normal;
    result.pointA = closest - normal * capsule.radius;
    result.pointB = cs + normal * sphere.radius;
    result.contact = 1;
}

void CollideCapsuleCapsule(ContactResult& result, const Geometry& a, const MATRIX& worldA, const Geometry& b,
                           const MATRIX& worldB)
{
    result.contact = 0;
    const VECTOR3 axisA = Row(worldA, 1), axisB = Row(worldB, 1);
    const VECTOR3 startA = Origin(worldA) - axisA * a.halfLength, endA = Origin(worldA) + axisA * a.halfLength;
    const VECTOR3 startB = Origin(worldB) - axisB * b.halfLength, endB = Origin(worldB) + axisB * b.halfLength;
    const float reach = a.radius + b.radius;
    const VECTOR3 across = Cross(axisA, axisB);
    SegmentPoints seg;
    if (Length(across) >= 1e-6f && SegmentClosestPoints(startA, endA, startB, endB, seg) && seg.interior)
    {
        const float depth = reach - seg.distance;
        if (depth <= 0.0f)
            return;
        VECTOR3 normal;
        if (seg.distance < 1e-6f)
        {
            // Crossing axes: separate along their common perpendicular.
            normal = Normalized(across);
            if (Dot(normal, Origin(worldA) - Origin(worldB)) < 0.0f)
                normal = -normal;
        }
        else
            normal = (seg.onP - seg.onQ) * (1.0f / seg.distance);
        result.depth = depth;
        result.normal = normal;
        result.pointA = seg.onP - normal * a.radius;
        result.pointB = seg.onQ + normal * b.radius;
        result.contact = 1;
        return;
    }
    // End points of each against the other segment; the deepest wins.
    float best = -1e6f;
    auto consider = [&](const VECTOR3& onA, const VECTOR3& onB) {
        const float distance = Length(onA - onB);
        const float depth = reach - distance;
        if (depth <= best)
            return;
        best = depth;
        const VECTOR3 normal = distance < 1e-6f ? Row(worldA, 0) : (onA - onB) * (1.0f / distance);
        result.depth = depth;
        result.normal = normal;
        result.pointA = onA - normal * a.radius;
        result.pointB = onB + normal * b.radius;
    };
    const float lengthA = 2.0f * a.halfLength, lengthB = 2.0f * b.halfLength;
    for (const VECTOR3& e : {startA, endA})
        consider(e, PointOnSegment(e, startB, axisB, lengthB));
    for (const VECTOR3& e : {startB, endB})
        consider(PointOnSegment(e, startA, axisA, lengthA), e);
    result.contact = best > 0.0f ? 1 : 0;
}

bool SphereTriangleTest(ContactResult& result, const VECTOR3& centre, float radius, const WorldTriangle& tri)
{
    const float dist = Dot(tri.n, centre) - tri.d;
    const float side = dist >= 0.0f ? 1.0f : -1.0f;
    const float depth = radius - std::fabs(dist);
    if (depth <= 0.0f)
        return false;
    const VECTOR3 projection = centre - tri.n * dist;
    bool out[3];
    int outside = 0;
    for (int k = 0; k < 3; ++k)
    {
        out[k] = EdgeSide(tri, k, projection) < 0.0f;
        outside += out[k] ? 1 : 0;
    }
    auto take = [&](const VECTOR3& pointB, const VECTOR3& normal, float d) {
        result.pointA = centre - normal * radius;
        result.pointB = pointB;
        result.normal = normal;
        result.depth = d;
        result.contact = 1;
        return true;
    };
    auto vertexTest = [&](const VECTOR3& vertex) {
        const float distance = Length(centre - vertex);
        if (radius - distance <= 0.0f || distance == 0.0f)
            return false;
        return take(vertex, (centre - vertex) * (1.0f / distance), radius - distance);
    };
    if (outside == 0)
        return take(projection, tri.n * side, depth);
    if (outside == 1)
    {
        const int k = out[0] ? 0 : (out[1] ? 1 : 2);
        const float length = Length(tri.e[k]);
        const VECTOR3 along = tri.e[k] * (1.0f / length);
        const float t = Dot(centre - tri.v[k], along);
        if (t > 0.0f && t < length)
        {
            const VECTOR3 edgePoint = tri.v[k] + along * t;
            const float distance = Length(centre - edgePoint);
            const float d = radius - distance;
            if (distance == 0.0f || !(d > 0.0f && d < result.depth))
                return false;
            return take(edgePoint, (centre - edgePoint) * (1.0f / distance), d);
        }
        // Beyond the edge's ends the nearest feature is that end's corner.
        return vertexTest(t <= 0.0f ? tri.v[k] : tri.v[(k + 1) % 3]);
    }
    // Outside the two lines that meet at a corner: edges k and k+1 meet at v_(k+1).
    for (int k = 0; k < 3; ++k)
        if (out[k] && out[(k + 1) % 3])
            return vertexTest(tri.v[(k + 1) % 3]);
    return false;
}

bool CapsuleTriangleTest(ContactResult& result, const VECTOR3& centre, const VECTOR3& axis, float radius,
                         float halfLength, const WorldTriangle& tri)
{
    const float signedDist = Dot(tri.n, centre) - tri.d;
    const VECTOR3 m = signedDist >= 0.0f ? -tri.n : tri.n;  // towards the plane
    const float D = -std::fabs(signedDist);
    if (radius + halfLength <= std::fabs(D))
        return false;
    const VECTOR3 halfAxis = axis * halfLength;
    const float reachAlong = Dot(halfAxis, m);
    const VECTOR3 nearEnd = reachAlong > 0.0f ? centre + halfAxis : centre - halfAxis;
    const float f = D + std::fabs(reachAlong);
    const VECTOR3 q = nearEnd + m * radius;
    const float depth = radius + f;
    if (depth <= 0.0f)
        return false;

    // The face decides when the deepest point lies over it, or when the axis
    // pierces it (then the edges alone would leave the capsule stuck through
    // the triangle).
    bool faceOk = InsideTriangle(tri, q - tri.n * (Dot(tri.n, q) - tri.d));
    const float axisDotN = Dot(axis, tri.n);
    if (!faceOk && std::fabs(axisDotN) >= 1e-12f)
    {
        const float along = (tri.d - Dot(tri.n, centre)) / axisDotN;
        faceOk = std::fabs(along) <= halfLength && InsideTriangle(tri, centre + axis * along);
    }
    if (faceOk)
    {
        result.pointA = q;
        result.pointB = q - m * depth;
        result.normal = -m;
        result.depth = depth;
        result.contact = 1;
        return true;
    }

    // The nearest edge decides: a farther edge's normal would leave the
    // capsule inside the nearer one.
    bool took = false;
    float bestEdge = 0.0f;
    const VECTOR3 a0 = centre - halfAxis, a1 = centre + halfAxis;
    for (int k = 0; k < 3; ++k)
    {
        const VECTOR3& e0 = tri.v[k];
        const VECTOR3& e1 = tri.v[(k + 1) % 3];
        SegmentPoints seg;
        VECTOR3 edgePoint, capsulePoint, normal;
        float distance;
        if (SegmentClosestPoints(e0, e1, a0, a1, seg) && seg.interior)
        {
            edgePoint = seg.onP;
            capsulePoint = seg.onQ;
            distance = seg.distance;
            normal = Normalized(Cross(tri.e[k], axis));
            if (Dot(normal, capsulePoint - edgePoint) < 0.0f)
                normal = -normal;
        }
        else
        {
            ClampedSegmentPoints(e0, e1, a0, a1, edgePoint, capsulePoint);
            distance = Length(capsulePoint - edgePoint);
            if (distance == 0.0f)
                continue;
            normal = (capsulePoint - edgePoint) * (1.0f / distance);
        }
        const float d = radius - distance;
        if (!(d > bestEdge) || LengthSq(normal) == 0.0f)
            continue;
        bestEdge = d;
        result.pointA = capsulePoint - normal * radius;
        result.pointB = edgePoint;
        result.normal = normal;
        result.depth = d;
        result.contact = 1;
        took = true;
    }
    return took;
}

namespace
{
// Runs a per-triangle test over the candidates of a triangle set (test mode 0
// only) and keeps the deepest triangle.
template <typename Test>
void RunTriangleSet(ContactResult& result, const Geometry& set, float initialDepth, Test&& test)
{
    ContactResult best;
    best.depth = -1e6f;
    int32_t material = 0;
    for (int32_t n = 0; set.triangleIndices && n < set.triangleIndexCount; ++n)
    {
        WorldTriangle tri;
        const StaticTriangle* record = nullptr;
        if (!FetchSetTriangle(set, set.triangleIndices[n], tri, record) || record->testMode != 0)
            continue;
        ContactResult work;
        work.depth = initialDepth;
        if (test(work, tri) && work.contact && work.depth > best.depth)
        {
            best = work;
            material = record->material;
        }
    }
    if (!best.contact)
    {
        result.contact = 0;
        return;
    }
    result.depth = best.depth;
    result.normal = best.normal;
    result.pointA = best.pointA;
    result.pointB = best.pointB;
    result.contact = 1;
    result.materialB = material;
}
}  // namespace

void CollideSphereTriangleSet(ContactResult& result, const Geometry& sphere, const MATRIX& world, const Geometry& set)
{
    const VECTOR3 centre = Origin(world);
    RunTriangleSet(result, set, 100000.0f, [&](ContactResult& work, const WorldTriangle& tri) {
        return SphereTriangleTest(work, centre, sphere.radius, tri);
    });
}

void CollideCapsuleTriangleSet(ContactResult& result, const Geometry& capsule, const MATRIX& world,
                               const Geometry& set)
{
    const VECTOR3 centre = Origin(world);
    const VECTOR3 axis = Row(world, 1);
    RunTriangleSet(result, set, 1e6f, [&](ContactResult& work, const WorldTriangle& tri) {
        return CapsuleTriangleTest(work, centre, axis, capsule.radius, capsule.halfLength, tri);
    });
}
