#include "physics/engine/BoxBox.h"

#include <cmath>

#include "physics/engine/ContactResult.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/ShapeMath.h"

using namespace shapemath;

BoxFrame::BoxFrame(const Geometry& box, const MATRIX& world) : geometry(&box)
{
    centre = Origin(world);
    for (int k = 0; k < 3; ++k)
    {
        axis[k] = Row(world, k);
        half[k] = box.halfSize[k];
        scaled[k] = axis[k] * half[k];
    }
}

void BoxFrame::ComputeCorners()
{
    int n = 0;
    for (int a = 1; a >= -1; a -= 2)
        for (int b = 1; b >= -1; b -= 2)
            for (int c = 1; c >= -1; c -= 2)
                corners[n++] = centre + scaled[0] * float(a) + scaled[1] * float(b) + scaled[2] * float(c);
    cornersValid = true;
}

bool BoxFaceAxisTest(const BoxFrame& owner, BoxContact& result, const BoxFrame& other, int k)
{
    VECTOR3 n = owner.axis[k];
    float d = Dot(other.centre - owner.centre, n);
    if (d >= 0.0f)
        d = -d;
    else
        n = -n;
    // n now points from the owner towards the other box.
    float s[3];
    float depth = d + owner.half[k];
    for (int m = 0; m < 3; ++m)
    {
        const float p = Dot(other.scaled[m], n);
        s[m] = p > 0.0f ? 1.0f : -1.0f;
        depth += s[m] * p;
    }
    if (depth <= 0.0f)
        return false;
    const bool notShallower = result.depth <= depth + 0.0001f;
    if (notShallower && std::fabs(depth - result.depth) >= 1e-6f)
        return true;
    // The corner of the other box deepest inside the owner.
    const VECTOR3 v = other.centre - other.scaled[0] * s[0] - other.scaled[1] * s[1] - other.scaled[2] * s[2];
    if (notShallower)
    {
        // A tie: take the later axis only when its corner lies on its face.
        for (int step = 1; step <= 2; ++step)
        {
            const int j = (k + step) % 3;
            if (std::fabs(Dot(v - owner.centre, owner.axis[j])) > owner.half[j] * 1.001f)
                return true;
        }
    }
    result.depth = depth;
    result.pointA = v;
    result.pointB = v + n * depth;
    result.normal = n;
    result.contact = 1;
    return true;
}

bool BoxEdgeAxisTest(const BoxFrame& a, BoxContact& state, const BoxFrame& b, int i, int j)
{
    VECTOR3 axis = Cross(a.axis[i], b.axis[j]);
    const float sq = LengthSq(axis);
    if (sq < 1e-6f)
        return true;  // near-parallel edges
    axis = axis * (1.0f / std::sqrt(sq));
    float d = Dot(b.centre - a.centre, axis);
    if (d >= 0.0f)
        d = -d;
    else
        axis = -axis;
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    const float pa1 = Dot(a.scaled[i1], axis), pa2 = Dot(a.scaled[i2], axis);
    const float pb1 = Dot(b.scaled[j1], axis), pb2 = Dot(b.scaled[j2], axis);
    const float s1 = pa1 > 0.0f ? 1.0f : -1.0f, s2 = pa2 > 0.0f ? 1.0f : -1.0f;
    const float t1 = pb1 > 0.0f ? 1.0f : -1.0f, t2 = pb2 > 0.0f ? 1.0f : -1.0f;
    const float depth = std::fabs(pa1) + std::fabs(pa2) + std::fabs(pb1) + std::fabs(pb2) + d;
    if (depth <= 0.0f)
        return false;
    if (depth < state.depth)
    {
        const VECTOR3 pA = a.centre + a.scaled[i1] * s1 + a.scaled[i2] * s2;
        const VECTOR3 pB = b.centre - b.scaled[j1] * t1 - b.scaled[j2] * t2;
        state.depth = depth;
        state.contact = 1;
        state.edgeA[0] = pA + a.scaled[i];
        state.edgeA[1] = pA - a.scaled[i];
        state.edgeB[0] = pB + b.scaled[j];
        state.edgeB[1] = pB - b.scaled[j];
        state.pointA = pA;
        state.pointB = pB;
        state.normal = axis;
    }
    return true;
}

bool EdgeContactPoints(const BoxContact& state, BoxContact& result)
{
    const VECTOR3& p1 = state.edgeA[0];
    const VECTOR3& q1 = state.edgeB[0];
    const VECTOR3 d1 = state.edgeA[1] - p1;
    const VECTOR3 d2 = state.edgeB[1] - q1;
    if (AllBelow(d1, 1e-6f) || AllBelow(d2, 1e-6f))
        return false;
    const VECTOR3 r = p1 - q1;
    const float e = Dot(d2, r), f = Dot(d1, d2), c = Dot(d2, d2);
    const float denominator = Dot(d1, d1) * c - f * f;
    if (std::fabs(denominator) < 1e-6f)
        return false;
    const float s = (f * e - Dot(d1, r) * c) / denominator;
    const float t = (s * f + e) / c;
    if (s < 0.0f || s >= 1.0f || t < 0.0f || t >= 1.0f)
        return false;
    result.pointA = p1 + d1 * s;
    result.pointB = q1 + d2 * t;
    return true;
}

namespace
{
// Whether p lies inside the box, grown by `margin` on every side.
bool InsideBox(const BoxFrame& box, const VECTOR3& p, float margin)
{
    const VECTOR3 d = p - box.centre;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(Dot(d, box.axis[k])) > box.half[k] + margin)
            return false;
    return true;
}
}  // namespace

int BoxBoxPressingCorners(const BoxFrame& a, const BoxFrame& b, const VECTOR3& normal, const VECTOR3& pointA,
                          const VECTOR3& pointB, float depth, VECTOR3* corners)
{
    // Corners count as pressing when they reach as deep as the deepest,
    // within a centimetre and a tenth of the depth.
    const float tolerance = 0.01f + 0.1f * std::fabs(depth);
    const VECTOR3 middle = (pointA + pointB) * 0.5f;
    const float half = 0.5f * depth;
    BoxFrame boxes[2] = {a, b};
    int count = 0;
    for (int side = 0; side < 2; ++side)
    {
        BoxFrame& own = boxes[side];
        const BoxFrame& other = boxes[1 - side];
        own.ComputeCorners();
        // A's corners press down against the normal, B's up along it.
        const float sign = side == 0 ? -1.0f : 1.0f;
        for (const VECTOR3& p : own.corners)
            if (sign * Dot(p - middle, normal) >= half - tolerance && InsideBox(other, p, tolerance))
                corners[count++] = p;
    }
    return count;
}

bool BoxBoxPressurePoint(const BoxFrame& a, const BoxFrame& b, const VECTOR3& normal, const VECTOR3& pointA,
                         const VECTOR3& pointB, float depth, VECTOR3& centre)
{
    VECTOR3 corners[16];
    const int count = BoxBoxPressingCorners(a, b, normal, pointA, pointB, depth, corners);
    if (count == 0)
        return false;
    VECTOR3 sum;
    for (int i = 0; i < count; ++i)
        sum += corners[i];
    centre = sum * (1.0f / float(count));
    return true;
}

namespace
{
// Faces closer to parallel than this (cosine) share a patch.
constexpr float kFaceParallel = 0.995f;
// A shared patch smaller than this (square metres) carries no triangle.
constexpr float kLeastPatchArea = 1e-4f;
// The triangle's corners lie this share of the way from the patch's middle
// to its rim.
constexpr float kTriangleReach = 0.9f;
constexpr int kMaxPatchCorners = 16;

struct Point2
{
    float x, y;
};

float Cross2(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The face of the box whose outward normal is closest to `direction`, or -1
// when none is close enough to parallel; writes that normal.
int FaceTowards(const BoxFrame& box, const VECTOR3& direction, VECTOR3& faceNormal)
{
    int best = -1;
    float bestDot = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float d = Dot(box.axis[k], direction);
        if (std::fabs(d) > std::fabs(bestDot))
        {
            bestDot = d;
            best = k;
        }
    }
    if (best < 0 || std::fabs(bestDot) < kFaceParallel)
        return -1;
    faceNormal = bestDot > 0.0f ? box.axis[best] : -box.axis[best];
    return best;
}

// The four corners of face k of the box (outward normal `faceNormal`), in
// plane coordinates, counter-clockwise.
void FaceCorners(const BoxFrame& box, int k, const VECTOR3& faceNormal, const VECTOR3& t1, const VECTOR3& t2,
                 Point2* out)
{
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const VECTOR3 centre = box.centre + faceNormal * box.half[k];
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int c = 0; c < 4; ++c)
    {
        const VECTOR3 p = centre + box.scaled[i] * signs[c][0] + box.scaled[j] * signs[c][1];
        out[c] = {Dot(p, t1), Dot(p, t2)};
    }
    if (Cross2(out[0], out[1], out[2]) < 0.0f)
        for (int c = 0; c < 2; ++c)
        {
            const Point2 swap = out[c];
            out[c] = out[3 - c];
            out[3 - c] = swap;
        }
}

// Clips the polygon (counter-clockwise) by the convex quad's half-planes.
int ClipByQuad(Point2* polygon, int count, const Point2* quad)
{
    Point2 buffer[kMaxPatchCorners];
    for (int e = 0; e < 4 && count > 0; ++e)
    {
        const Point2& a = quad[e];
        const Point2& b = quad[(e + 1) % 4];
        int kept = 0;
        for (int v = 0; v < count; ++v)
        {
            const Point2& p = polygon[v];
            const Point2& q = polygon[(v + 1) % count];
            const float dp = Cross2(a, b, p), dq = Cross2(a, b, q);
            if (dp >= 0.0f && kept < kMaxPatchCorners)
                buffer[kept++] = p;
            if ((dp >= 0.0f) != (dq >= 0.0f) && kept < kMaxPatchCorners)
            {
                const float t = dp / (dp - dq);
                buffer[kept++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
            }
        }
        count = kept;
        for (int v = 0; v < count; ++v)
            polygon[v] = buffer[v];
    }
    return count;
}

// Where the ray from `from` along `d` leaves the convex polygon.
float RayToRim(const Point2* polygon, int count, const Point2& from, const Point2& d)
{
    float best = 0.0f;
    bool found = false;
    for (int v = 0; v < count; ++v)
    {
        const Point2& p = polygon[v];
        const Point2& q = polygon[(v + 1) % count];
        const Point2 e = {q.x - p.x, q.y - p.y};
        const float denominator = d.x * e.y - d.y * e.x;
        if (std::fabs(denominator) < 1e-12f)
            continue;
        const Point2 w = {p.x - from.x, p.y - from.y};
        const float t = (w.x * e.y - w.y * e.x) / denominator;
        const float s = (w.x * d.y - w.y * d.x) / denominator;
        if (t > 0.0f && s >= -1e-6f && s <= 1.0f + 1e-6f && (!found || t < best))
        {
            best = t;
            found = true;
        }
    }
    return found ? best : 0.0f;
}

// The point above or below p along `up` that lies on the face plane.
VECTOR3 OntoFace(const BoxFrame& box, int k, const VECTOR3& faceNormal, const VECTOR3& p, const VECTOR3& up)
{
    const float along = Dot(up, faceNormal);
    const float t = (box.half[k] - Dot(p - box.centre, faceNormal)) / along;
    return p + up * t;
}
}  // namespace

int BoxBoxFaceSupports(const BoxFrame& upper, const BoxFrame& lower, const VECTOR3& up, bool turned,
                       VECTOR3* ownPoints, VECTOR3* otherPoints)
{
    VECTOR3 upperFace, lowerFace;
    const int ku = FaceTowards(upper, -up, upperFace);
    const int kl = FaceTowards(lower, up, lowerFace);
    if (ku < 0 || kl < 0)
        return 0;
    // Plane axes from the upper box's first face axis.
    const VECTOR3& side = upper.axis[(ku + 1) % 3];
    VECTOR3 t1 = side - up * Dot(side, up);
    const float length = Length(t1);
    if (!(length > 1e-6f))
        return 0;
    t1 = t1 * (1.0f / length);
    const VECTOR3 t2 = Cross(up, t1);

    Point2 patch[kMaxPatchCorners];
    Point2 quad[4];
    FaceCorners(upper, ku, upperFace, t1, t2, patch);
    FaceCorners(lower, kl, lowerFace, t1, t2, quad);
    const int count = ClipByQuad(patch, 4, quad);
    if (count < 3)
        return 0;
    float area = 0.0f;
    Point2 middle = {0.0f, 0.0f};
    for (int v = 1; v + 1 < count; ++v)
    {
        const float a = Cross2(patch[0], patch[v], patch[v + 1]);
        area += a;
        middle.x += a * (patch[0].x + patch[v].x + patch[v + 1].x);
        middle.y += a * (patch[0].y + patch[v].y + patch[v + 1].y);
    }
    area *= 0.5f;
    if (!(area > kLeastPatchArea))
        return 0;
    middle.x /= 6.0f * area;
    middle.y /= 6.0f * area;

    // Back to the world: the plane through the lower face's middle.
    const VECTOR3 base = up * Dot(lower.centre + lowerFace * lower.half[kl], up);
    const float angles[3][2] = {{0.0f, -1.0f}, {0.8660254f, 0.5f}, {-0.8660254f, 0.5f}};
    for (int c = 0; c < 3; ++c)
    {
        const float sign = turned ? -1.0f : 1.0f;
        const Point2 d = {sign * angles[c][0], sign * angles[c][1]};
        const float reach = kTriangleReach * RayToRim(patch, count, middle, d);
        if (!(reach > 0.0f))
            return 0;
        const VECTOR3 p = base + t1 * (middle.x + d.x * reach) + t2 * (middle.y + d.y * reach);
        ownPoints[c] = OntoFace(upper, ku, upperFace, p, up);
        otherPoints[c] = OntoFace(lower, kl, lowerFace, p, up);
    }
    return 3;
}

bool BoxBoxTest(const BoxFrame& a, BoxContact& result, const BoxFrame& b)
{
    result.depth = 100000.0f;
    result.contact = 0;
    result.edgeContact = 0;
    for (int k = 0; k < 3; ++k)
        if (!BoxFaceAxisTest(a, result, b, k))
        {
            result.contact = 0;
            return false;
        }
    // So far the points lie on B then A and the normal points A to B; turn
    // the record around before B's axes add to it in the same convention.
    result.normal = -result.normal;
    const VECTOR3 swap = result.pointA;
    result.pointA = result.pointB;
    result.pointB = swap;
    for (int k = 0; k < 3; ++k)
        if (!BoxFaceAxisTest(b, result, a, k))
        {
            result.contact = 0;
            return false;
        }
    BoxContact edge;
    edge.depth = result.depth;
    edge.contact = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!BoxEdgeAxisTest(a, edge, b, i, j))
            {
                result.contact = 0;
                return false;
            }
    if (edge.contact)
    {
        // Without interior closest points the face points stay, but normal
        // and depth are the edge axis's.
        EdgeContactPoints(edge, result);
        result.edgeContact = 1;
        result.contact = 1;
        result.normal = -edge.normal;
        result.depth = edge.depth;
    }
    return result.contact != 0;
}

void CollideBoxBox(ContactResult& result, const Geometry& boxA, const MATRIX& worldA, const Geometry& boxB,
                   const MATRIX& worldB)
{
    const BoxFrame a(boxA, worldA);
    const BoxFrame b(boxB, worldB);
    BoxContact box;
    if (!BoxBoxTest(a, box, b))
    {
        result.contact = 0;
        return;
    }
    result.depth = box.depth;
    result.normal = box.normal;
    result.pointA = box.pointA;
    result.pointB = box.pointB;
    result.contact = 1;
}
