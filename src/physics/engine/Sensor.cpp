#include "physics/engine/Sensor.h"

#include <cmath>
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

bool RayTriangleSet(const VECTOR3& o, const VECTOR3& d, float length, const Geometry& set, const MATRIX& world,
                    Sensor& out)
{
    // Triangles whose bounds the segment cannot reach are passed over
    // before anything is built.
    const VECTOR3 end = o + d;
    const VECTOR3 lo(std::fmin(o.x, end.x), std::fmin(o.y, end.y), std::fmin(o.z, end.z));
    const VECTOR3 hi(std::fmax(o.x, end.x), std::fmax(o.y, end.y), std::fmax(o.z, end.z));
    bool hit = false;
    for (int32_t n = 0; set.triangleIndices && set.triangles && n < set.triangleIndexCount; ++n)
    {
        const int32_t index = set.triangleIndices[n];
        if (index < 0 || (set.triangleCount >= 0 && index >= set.triangleCount))
            continue;
        const StaticTriangle& candidate = set.triangles[index];
        if (candidate.shape == TRIANGLE_SHAPE_READY)
        {
            const VECTOR3 &a = candidate.boundsMin, &b = candidate.boundsMax;
            if (a.x > hi.x || b.x < lo.x || a.y > hi.y || b.y < lo.y || a.z > hi.z || b.z < lo.z)
                continue;
        }
        WorldTriangle tri;
        const StaticTriangle* record = nullptr;
        if (!FetchSetTriangle(set, index, tri, record))
            continue;
        float t = 0.0f, dn = 0.0f;
        if (!SegmentCrossesTriangle(o, d, tri, t, dn))
            continue;
        const VECTOR3 p = o + d * t;
        const float value = (1.0f - t) * length;
        // Of several triangles hit the nearest counts, as between geometries.
        if (hit && value <= out.hitValue)
            continue;
        hit = true;
        out.hitValue = value;
        out.hitNormal = DirToWorld(world, dn <= 0.0f ? tri.n : -tri.n);
        out.hitPoint = ToWorld(world, p);
        out.hitMaterial = record->material;
    }
    return hit && out.hitValue > 0.0f;
}

void TestOne(Sensor* first, const MATRIX& ownerWorld, const Geometry& geometry, const MATRIX& geometryWorld,
             PhysicsBody* reportBody)
{
    for (Sensor* s = first; s; s = s->next)
    {
        const VECTOR3 worldOrigin = ToWorld(ownerWorld, s->origin);
        const VECTOR3 worldRay = DirToWorld(ownerWorld, s->ray);
        Sensor copy;
        if (!Sensor::RayTest(worldOrigin, worldRay, s->length, geometry, geometryWorld, copy))
            continue;
        if (copy.hitValue > 0.0f && copy.hitValue > s->hitValue)
        {
            s->hitValue = copy.hitValue;
            s->hitMaterial = copy.hitMaterial;
            s->hitNormal = copy.hitNormal;
            s->hitPoint = copy.hitPoint;
            s->hitBody = reportBody;
        }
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
