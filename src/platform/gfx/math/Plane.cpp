#include "platform/gfx/math/Math3D.h"

#include <cmath>

PLANE* PlaneNormalize(PLANE* out, const PLANE* p)
{
    float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = len > 0.0f ? *p / len : PLANE();
    return out;
}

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
