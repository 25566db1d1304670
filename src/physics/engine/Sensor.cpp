#include "physics/engine/Sensor.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "physics/engine/BoxTriangle.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/StaticTriangle.h"

using namespace shapemath;

void Sensor::SetRay(const VECTOR3& rayOrigin, const VECTOR3& wholeRay)
{
    origin = rayOrigin;
    ray = wholeRay;
    const float sq = LengthSq(wholeRay);
    if (sq < 1e-6f)
    {
        direction = VECTOR3();
        length = 0.0f;
        return;
    }
    length = std::sqrt(sq);
    direction = wholeRay * (1.0f / length);
}

bool SegmentCrossesTriangle(const VECTOR3& o, const VECTOR3& d, const WorldTriangle& tri, float& t, float& dn)
{
    dn = Dot(d, tri.n);
    if (std::fabs(dn) < 1e-12f)
        return false;  // parallel to the plane
    t = (tri.d - Dot(o, tri.n)) / dn;
    if (t < 0.0f || t > 1.0f)
        return false;
    const VECTOR3 p = o + d * t;
    for (int k = 0; k < 3; ++k)
    {
        const VECTOR3 toP = Cross(tri.e[k], p - tri.v[k]);
        const VECTOR3 toThird = Cross(tri.e[k], tri.v[(k + 2) % 3] - tri.v[k]);
        if (Dot(toP, toThird) < 0.0f)
            return false;
    }
    return true;
}

bool SegmentCrossesPreparedTriangle(const VECTOR3& o, const VECTOR3& d, const VECTOR3& normal, float planeDistance,
                                    const float* bounds, const int32_t* vertexIndex, const float* vertices,
                                    int32_t vertexCount, float before, float& t, float& dn)
{
    dn = Dot(d, normal);
    if (std::fabs(dn) < 1e-12f)
        return false;
    t = (planeDistance - Dot(o, normal)) / dn;
    if (t < 0.0f || t > 1.0f || t >= before)
        return false;
    const VECTOR3 p = o + d * t;
    const float margin = 1e-4f * (1.0f + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
    if (!(p.x >= bounds[0] - margin && p.x <= bounds[3] + margin && p.y >= bounds[1] - margin &&
          p.y <= bounds[4] + margin && p.z >= bounds[2] - margin && p.z <= bounds[5] + margin))
        return false;
    VECTOR3 v[3];
    for (int k = 0; k < 3; ++k)
    {
        const int32_t i = vertexIndex[k];
        if (i < 0 || i >= vertexCount)
            return false;
        const float* q = vertices + kStaticVertexStride * size_t(i);
        v[k] = VECTOR3(q[0], q[1], q[2]);
    }
    // As SegmentCrossesTriangle with the edges FetchStaticTriangle makes.
    const VECTOR3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    for (int k = 0; k < 3; ++k)
    {
        const VECTOR3 toP = Cross(e[k], p - v[k]);
        const VECTOR3 toThird = Cross(e[k], v[(k + 2) % 3] - v[k]);
        if (Dot(toP, toThird) < 0.0f)
            return false;
    }
    return true;
}

namespace
{
bool RayBox(const VECTOR3& o, const VECTOR3& d, const Geometry& box, const MATRIX& world, Sensor& out)
{
    float tNear = -1000000.0f, tFar = 1000000.0f;
    int entryAxis = -1;
    for (int i = 0; i < 3; ++i)
    {
        const float h = box.halfSize[i];
        if (std::fabs(d[i]) < 1e-6f)
        {
            if (o[i] < -h || o[i] > h)
                return false;
            continue;
        }
        float t1 = (-h - o[i]) / d[i], t2 = (h - o[i]) / d[i];
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > tNear)
        {
            tNear = t1;
            entryAxis = i;
        }
        if (t2 < tFar)
            tFar = t2;
        if (tFar < tNear || tFar < 0.0f)
            return false;
    }
    if (tNear > 1.0f || entryAxis < 0)
        return false;
    const VECTOR3 hit = o + d * tNear;
    const float sq = LengthSq(o + d - hit);
    if (sq < 1e-6f)
        return false;
    out.hitValue = std::sqrt(sq);
    const VECTOR3 axis = Row(world, entryAxis);
    out.hitNormal = d[entryAxis] < 0.0f ? axis : -axis;
    out.hitPoint = ToWorld(world, hit);
    out.hitMaterial = box.material;
    return true;
}

// One ray's search of a triangle set: the segment, its bounds (triangles
// whose bounds the segment cannot reach are passed over before anything is
// read of them) and the nearest hit so far.
struct SetRay
{
    void Start(const VECTOR3& origin, const VECTOR3& ray, float rayLength, Sensor& result)
    {
        o = origin;
        d = ray;
        length = rayLength;
        out = &result;
        hit = false;
        const VECTOR3 end = o + d;
        lo = VECTOR3(std::fmin(o.x, end.x), std::fmin(o.y, end.y), std::fmin(o.z, end.z));
        hi = VECTOR3(std::fmax(o.x, end.x), std::fmax(o.y, end.y), std::fmax(o.z, end.z));
    }
    VECTOR3 o, d, lo, hi;
    float length = 0.0f;
    Sensor* out = nullptr;
    bool hit = false;

    // Candidate `index` of the set (its record in range).
    void Try(const Geometry& set, int32_t index, const StaticTriangle& candidate, const MATRIX& world)
    {
        float t = 0.0f, dn = 0.0f;
        VECTOR3 normal;
        if (candidate.shape == TRIANGLE_SHAPE_READY)
        {
            const VECTOR3 &a = candidate.boundsMin, &b = candidate.boundsMax;
            if (a.x > hi.x || b.x < lo.x || a.y > hi.y || b.y < lo.y || a.z > hi.z || b.z < lo.z)
                return;
            const float bounds[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
            if (!set.vertices ||
                !SegmentCrossesPreparedTriangle(o, d, candidate.normal, candidate.planeDistance, bounds,
                                                candidate.vertexIndex, set.vertices,
                                                set.vertexCount >= 0 ? set.vertexCount : INT32_MAX, 2.0f, t, dn))
                return;
            normal = candidate.normal;
        }
        else
        {
            WorldTriangle tri;
            const StaticTriangle* record = nullptr;
            if (!FetchSetTriangle(set, index, tri, record) || !SegmentCrossesTriangle(o, d, tri, t, dn))
                return;
            normal = tri.n;
        }
        const VECTOR3 p = o + d * t;
        const float value = (1.0f - t) * length;
        // Of several triangles hit the nearest counts, as between geometries.
        if (hit && value <= out->hitValue)
            return;
        hit = true;
        out->hitValue = value;
        out->hitNormal = DirToWorld(world, dn <= 0.0f ? normal : -normal);
        out->hitPoint = ToWorld(world, p);
        out->hitMaterial = candidate.material;
    }
};

// Every candidate of the set to each ray, in the set's order.
void RaysAgainstTriangleSet(SetRay* rays, int count, const Geometry& set, const MATRIX& world)
{
    for (int32_t n = 0; set.triangleIndices && set.triangles && n < set.triangleIndexCount; ++n)
    {
        const int32_t index = set.triangleIndices[n];
        if (index < 0 || (set.triangleCount >= 0 && index >= set.triangleCount))
            continue;
        const StaticTriangle& candidate = set.triangles[index];
        for (int k = 0; k < count; ++k)
            rays[k].Try(set, index, candidate, world);
    }
}

bool RayTriangleSet(const VECTOR3& o, const VECTOR3& d, float length, const Geometry& set, const MATRIX& world,
                    Sensor& out)
{
    SetRay ray;
    ray.Start(o, d, length, out);
    RaysAgainstTriangleSet(&ray, 1, set, world);
    return ray.hit && out.hitValue > 0.0f;
}

// The test of one sensor's result against what it holds.
void Keep(Sensor& s, const Sensor& copy, PhysicsBody* reportBody)
{
    if (copy.hitValue > 0.0f && copy.hitValue > s.hitValue)
    {
        s.hitValue = copy.hitValue;
        s.hitMaterial = copy.hitMaterial;
        s.hitNormal = copy.hitNormal;
        s.hitPoint = copy.hitPoint;
        s.hitBody = reportBody;
    }
}

// A body's sensors (a car's wheel rays) against one triangle set in a
// single walk over its candidates, each sensor's result the same as
// RayTest's: the set is read once instead of once per sensor.
constexpr int kSensorsPerWalk = 16;
bool SensorsAgainstTriangleSet(Sensor* first, const MATRIX& ownerWorld, const Geometry& set,
                               const MATRIX& geometryWorld, PhysicsBody* reportBody)
{
    int count = 0;
    for (Sensor* s = first; s; s = s->next)
        if (++count > kSensorsPerWalk)
            return false;
    Sensor* sensors[kSensorsPerWalk];
    Sensor copies[kSensorsPerWalk];
    SetRay rays[kSensorsPerWalk];
    count = 0;
    for (Sensor* s = first; s; s = s->next, ++count)
    {
        sensors[count] = s;
        copies[count].hitValue = 0.0f;
        const VECTOR3 worldOrigin = ToWorld(ownerWorld, s->origin);
        const VECTOR3 worldRay = DirToWorld(ownerWorld, s->ray);
        rays[count].Start(ToLocal(geometryWorld, worldOrigin), DirToLocal(geometryWorld, worldRay), s->length,
                          copies[count]);
    }
    RaysAgainstTriangleSet(rays, count, set, geometryWorld);
    for (int k = 0; k < count; ++k)
        if (rays[k].hit && copies[k].hitValue > 0.0f)
            Keep(*sensors[k], copies[k], reportBody);
    return true;
}

void TestOne(Sensor* first, const MATRIX& ownerWorld, const Geometry& geometry, const MATRIX& geometryWorld,
             PhysicsBody* reportBody)
{
    if (geometry.type == GEOMETRY_TRIANGLE_SET &&
        SensorsAgainstTriangleSet(first, ownerWorld, geometry, geometryWorld, reportBody))
        return;
    for (Sensor* s = first; s; s = s->next)
    {
        const VECTOR3 worldOrigin = ToWorld(ownerWorld, s->origin);
        const VECTOR3 worldRay = DirToWorld(ownerWorld, s->ray);
        Sensor copy;
        if (Sensor::RayTest(worldOrigin, worldRay, s->length, geometry, geometryWorld, copy))
            Keep(*s, copy, reportBody);
    }
}
}  // namespace

bool Sensor::RayTest(const VECTOR3& worldOrigin, const VECTOR3& worldRay, float rayLength, const Geometry& geometry,
                     const MATRIX& geometryWorld, Sensor& out)
{
    out.hitValue = 0.0f;
    const VECTOR3 o = ToLocal(geometryWorld, worldOrigin);
    const VECTOR3 d = DirToLocal(geometryWorld, worldRay);
    switch (geometry.type)
    {
    case GEOMETRY_BOX:
        return RayBox(o, d, geometry, geometryWorld, out);
    case GEOMETRY_TRIANGLE_SET:
        return RayTriangleSet(o, d, rayLength, geometry, geometryWorld, out);
    default:
        return false;
    }
}

void Sensor::Test(Sensor* first, const MATRIX& ownerWorld, const Geometry& root, const MATRIX& bodyWorld,
                  PhysicsBody* reportBody)
{
    int32_t n = 0;
    for (const Geometry* g = root.next; g && n < root.listCount; g = g->next, ++n)
    {
        if (g->type == GEOMETRY_TRIANGLE_SET)
            TestOne(first, ownerWorld, *g, bodyWorld, reportBody);
        else
            TestOne(first, ownerWorld, *g, Compose(g->local, bodyWorld), reportBody);
    }
}

void Sensor::TestSingle(Sensor* first, const MATRIX& ownerWorld, const Geometry& geometry,
                        const MATRIX& geometryWorld, PhysicsBody* reportBody)
{
    TestOne(first, ownerWorld, geometry, geometryWorld, reportBody);
}
