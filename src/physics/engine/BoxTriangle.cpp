#include "physics/engine/BoxTriangle.h"

#include <cmath>

#include "physics/engine/BoxBox.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/Geometry.h"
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
    n = Normalized(Cross(e[0], e[1]));
    d = Dot(n, v0);
}

namespace
{
bool VertexAt(const Geometry& g, int32_t index, VECTOR3& out)
{
    if (!g.vertices || index < 0 || (g.vertexCount >= 0 && index >= g.vertexCount))
        return false;
    const float* p = g.vertices + kStaticVertexStride * index;
    out = VECTOR3(p[0], p[1], p[2]);
    return true;
}
}  // namespace

bool FetchSetTriangle(const Geometry& set, int32_t index, WorldTriangle& tri, const StaticTriangle*& record)
{
    if (!set.triangles || index < 0 || (set.triangleCount >= 0 && index >= set.triangleCount))
        return false;
    record = &set.triangles[index];
    VECTOR3 v[3];
    for (int k = 0; k < 3; ++k)
        if (!VertexAt(set, record->vertexIndex[k], v[k]))
            return false;
    tri.Build(v[0], v[1], v[2]);
    // Road meshes hold degenerate triangles; a zero normal makes no contact.
    return !tri.IsDegenerate();
}

bool BoxTriangleTest(BoxFrame& box, const WorldTriangle& tri, BoxContact& result, bool frontOnly)
{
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
        if (depth < 100000.0f)
        {
            result.depth = depth;
            result.pointA = c - box.scaled[0] * s[0] - box.scaled[1] * s[1] - box.scaled[2] * s[2];
            result.pointB = result.pointA + m * depth;
            result.normal = m;
            result.contact = 1;
        }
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
    }

    // Crosses of box axes and triangle edges.
    BoxContact edge;
    edge.depth = result.depth;
    edge.contact = 0;
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const VECTOR3 t = Normalized(tri.e[j]);
            if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f)
                continue;
            VECTOR3 a = Cross(box.axis[i], t);
            if (AllBelow(a, 1e-6f))
                continue;
            a = Normalized(a);
            if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f)
                continue;
            const float p1 = Dot(box.scaled[i1], a), p2 = Dot(box.scaled[i2], a);
            const float s1 = p1 >= 0.0f ? 1.0f : -1.0f, s2 = p2 >= 0.0f ? 1.0f : -1.0f;
            const float r = std::fabs(p1) + std::fabs(p2);
            const float ca = Dot(c, a);
            const float boxMin = ca - r, boxMax = ca + r;
            // v_(j+1) projects like v_j, since edge j is perpendicular to a.
            const float pj = Dot(tri.v[j], a), pk = Dot(tri.v[(j + 2) % 3], a);
            const bool jIsMin = pj <= pk;
            const float lo = jIsMin ? pj : pk, hi = jIsMin ? pk : pj;
            if (!(lo < boxMax && hi > boxMin))
            {
                result.contact = 0;
                return false;
            }
            const int way = allowed(a);
            float depth;
            VECTOR3 normal, q;
            if (way != 0 ? way < 0 : jIsMin)
            {
                normal = -a;
                depth = boxMax - lo;
                q = c + box.scaled[i1] * s1 + box.scaled[i2] * s2;
            }
            else
            {
                normal = a;
                depth = hi - boxMin;
                q = c - box.scaled[i1] * s1 - box.scaled[i2] * s2;
            }
            if (depth < edge.depth)
            {
                edge.depth = depth;
                edge.contact = 1;
                edge.pointA = q;
                edge.pointB = q;
                edge.normal = normal;
                edge.edgeA[0] = q + box.scaled[i];
                edge.edgeA[1] = q - box.scaled[i];
                edge.edgeB[0] = tri.v[j];
                edge.edgeB[1] = tri.v[(j + 1) % 3];
            }
        }
    }
    if (edge.contact && !front)
    {
        BoxContact points = result;
        if (EdgeContactPoints(edge, points))
        {
            result.edgeContact = 1;
            result.contact = 1;
            result.pointA = points.pointA;
            result.pointB = points.pointB;
            result.depth = edge.depth;
            result.normal = edge.normal;
        }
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

void CollideBoxTriangleSet(ContactResult& result, const Geometry& box, const MATRIX& world, const Geometry& set)
{
    BoxFrame frame(box, world);
    BoxContact slots[2];
    BoxContact* best = &slots[0];
    BoxContact* work = &slots[1];
    best->depth = -1e6f;
    best->contact = 0;
    int32_t material = 0;
    for (int32_t n = 0; set.triangleIndices && n < set.triangleIndexCount; ++n)
    {
        WorldTriangle tri;
        const StaticTriangle* record = nullptr;
        if (!FetchSetTriangle(set, set.triangleIndices[n], tri, record))
            continue;
        bool hit;
        if (record->testMode == 0)
            hit = BoxTriangleTest(frame, tri, *work, true);
        else if (record->testMode == 1)
            hit = BoxTriangleVerticalTest(frame, tri, *work);
        else
            continue;
        if (hit && work->depth > best->depth)
        {
            BoxContact* t = best;
            best = work;
            work = t;
            material = record->material;
        }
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
    result.materialB = material;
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
