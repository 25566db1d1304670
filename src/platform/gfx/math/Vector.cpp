#include "platform/gfx/math/Math3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// 2-D

float Vec2Length(const VECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }
float Vec2LengthSq(const VECTOR2* v) { return v->x * v->x + v->y * v->y; }
float Vec2Dot(const VECTOR2* v1, const VECTOR2* v2) { return v1->x * v2->x + v1->y * v2->y; }
float Vec2CCW(const VECTOR2* v1, const VECTOR2* v2) { return v1->x * v2->y - v1->y * v2->x; }

VECTOR2* Vec2Add(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2)
{
    *out = *v1 + *v2;
    return out;
}

VECTOR2* Vec2Subtract(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2)
{
    *out = *v1 - *v2;
    return out;
}

VECTOR2* Vec2Scale(VECTOR2* out, const VECTOR2* v, float s)
{
    *out = *v * s;
    return out;
}

VECTOR2* Vec2Normalize(VECTOR2* out, const VECTOR2* v)
{
    float len = Vec2Length(v);
    *out = len > 0.0f ? *v / len : VECTOR2();
    return out;
}

VECTOR2* Vec2Lerp(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2, float s)
{
    *out = *v1 + (*v2 - *v1) * s;
    return out;
}

VECTOR2* Vec2Minimize(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2)
{
    *out = VECTOR2(std::min(v1->x, v2->x), std::min(v1->y, v2->y));
    return out;
}

VECTOR2* Vec2Maximize(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2)
{
    *out = VECTOR2(std::max(v1->x, v2->x), std::max(v1->y, v2->y));
    return out;
}

VECTOR4* Vec2Transform(VECTOR4* out, const VECTOR2* v, const MATRIX* m)
{
    VECTOR4 r(v->x * m->_11 + v->y * m->_21 + m->_41,
              v->x * m->_12 + v->y * m->_22 + m->_42,
              v->x * m->_13 + v->y * m->_23 + m->_43,
              v->x * m->_14 + v->y * m->_24 + m->_44);
    *out = r;
    return out;
}

VECTOR2* Vec2TransformCoord(VECTOR2* out, const VECTOR2* v, const MATRIX* m)
{
    VECTOR4 r;
    Vec2Transform(&r, v, m);
    *out = VECTOR2(r.x / r.w, r.y / r.w);
    return out;
}

VECTOR2* Vec2TransformNormal(VECTOR2* out, const VECTOR2* v, const MATRIX* m)
{
    VECTOR2 r(v->x * m->_11 + v->y * m->_21, v->x * m->_12 + v->y * m->_22);
    *out = r;
    return out;
}

// ---------------------------------------------------------------------------
// 3-D

float Vec3Length(const VECTOR3* v) { return std::sqrt(Vec3LengthSq(v)); }
VECTOR3* Vec3Normalize(VECTOR3* out, const VECTOR3* v)
{
    float len = Vec3Length(v);
    *out = len > 0.0f ? *v / len : VECTOR3();
    return out;
}

VECTOR3* Vec3Lerp(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2, float s)
{
    *out = *v1 + (*v2 - *v1) * s;
    return out;
}

namespace {

// Walks two strided arrays element by element. Each element is copied in and
// out, so the strides need not keep floats aligned and out may equal in.
template <typename Out, typename Fn>
Out* TransformArray(Out* out, unsigned outStride, const VECTOR3* in, unsigned inStride, unsigned n, Fn fn)
{
    auto* dst = reinterpret_cast<unsigned char*>(out);
    auto* src = reinterpret_cast<const unsigned char*>(in);
    for (unsigned i = 0; i < n; ++i) {
        VECTOR3 v;
        std::memcpy(&v, src + std::size_t(i) * inStride, sizeof v);
        Out r;
        fn(&r, &v);
        std::memcpy(dst + std::size_t(i) * outStride, &r, sizeof r);
    }
    return out;
}

}  // namespace

VECTOR4* Vec3TransformArray(VECTOR4* out, unsigned outStride, const VECTOR3* in, unsigned inStride,
                            const MATRIX* m, unsigned n)
{
    return TransformArray(out, outStride, in, inStride, n,
                          [m](VECTOR4* r, const VECTOR3* v) { Vec3Transform(r, v, m); });
}

VECTOR3* Vec3TransformCoordArray(VECTOR3* out, unsigned outStride, const VECTOR3* in, unsigned inStride,
                                 const MATRIX* m, unsigned n)
{
    return TransformArray(out, outStride, in, inStride, n,
                          [m](VECTOR3* r, const VECTOR3* v) { Vec3TransformCoord(r, v, m); });
}

VECTOR3* Vec3TransformNormalArray(VECTOR3* out, unsigned outStride, const VECTOR3* in, unsigned inStride,
                                  const MATRIX* m, unsigned n)
{
    return TransformArray(out, outStride, in, inStride, n,
                          [m](VECTOR3* r, const VECTOR3* v) { Vec3TransformNormal(r, v, m); });
}

// ---------------------------------------------------------------------------
// 4-D

float Vec4Length(const VECTOR4* v) { return std::sqrt(Vec4LengthSq(v)); }
float Vec4LengthSq(const VECTOR4* v) { return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w; }
float Vec4Dot(const VECTOR4* v1, const VECTOR4* v2)
{
    return v1->x * v2->x + v1->y * v2->y + v1->z * v2->z + v1->w * v2->w;
}

VECTOR4* Vec4Add(VECTOR4* out, const VECTOR4* v1, const VECTOR4* v2)
{
    *out = *v1 + *v2;
    return out;
}

VECTOR4* Vec4Subtract(VECTOR4* out, const VECTOR4* v1, const VECTOR4* v2)
{
    *out = *v1 - *v2;
    return out;
}

VECTOR4* Vec4Scale(VECTOR4* out, const VECTOR4* v, float s)
{
    *out = *v * s;
    return out;
}

VECTOR4* Vec4Normalize(VECTOR4* out, const VECTOR4* v)
{
    float len = Vec4Length(v);
    *out = len > 0.0f ? *v / len : VECTOR4();
    return out;
}

VECTOR4* Vec4Lerp(VECTOR4* out, const VECTOR4* v1, const VECTOR4* v2, float s)
{
    *out = *v1 + (*v2 - *v1) * s;
    return out;
}

VECTOR4* Vec4Transform(VECTOR4* out, const VECTOR4* v, const MATRIX* m)
{
    VECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + v->w * m->_41,
              v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + v->w * m->_42,
              v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + v->w * m->_43,
              v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + v->w * m->_44);
    *out = r;
    return out;
}
