#include "platform/gfx/math/Math3D.h"

#include <cmath>

PLANE* PlaneFromPoints(PLANE* out, const VECTOR3* p0, const VECTOR3* p1, const VECTOR3* p2)
{
    VECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0, n;
    Vec3Cross(&n, &e1, &e2);
    return PlaneFromPointNormal(out, p0, &n);
}

PLANE* PlaneFromPointNormal(PLANE* out, const VECTOR3* point, const VECTOR3* normal)
{
    *out = PLANE(normal->x, normal->y, normal->z, -Vec3Dot(normal, point));
    return out;
}

PLANE* PlaneNormalize(PLANE* out, const PLANE* p)
{
    float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = len > 0.0f ? *p / len : PLANE();
    return out;
}

float PlaneDot(const PLANE* p, const VECTOR4* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w; }
float PlaneDotCoord(const PLANE* p, const VECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }
float PlaneDotNormal(const PLANE* p, const VECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z; }

VECTOR3* PlaneIntersectLine(VECTOR3* out, const PLANE* p, const VECTOR3* v1, const VECTOR3* v2)
{
    VECTOR3 dir = *v2 - *v1;
    float denom = PlaneDotNormal(p, &dir);
    if (denom == 0.0f) return nullptr;
    float t = -PlaneDotCoord(p, v1) / denom;
    *out = *v1 + dir * t;
    return out;
}

PLANE* PlaneTransform(PLANE* out, const PLANE* p, const MATRIX* m)
{
    VECTOR4 v(p->a, p->b, p->c, p->d);
    Vec4Transform(&v, &v, m);
    *out = PLANE(v.x, v.y, v.z, v.w);
    return out;
}
