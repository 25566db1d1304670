#pragma once
// Small by-value helpers for the collision code on top of the shared maths
// types. Transforms are row-major MATRIX records whose rows 0-2 are the unit
// axes and row 3 the origin; their last column is never read.
#include <cmath>

#include "platform/gfx/math/Math3D.h"

namespace shapemath
{
inline float Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VECTOR3 Cross(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float LengthSq(const VECTOR3& v) { return Dot(v, v); }
inline float Length(const VECTOR3& v) { return std::sqrt(Dot(v, v)); }
// Unit vector, or zero when the squared length is below 1e-6.
inline VECTOR3 Normalized(const VECTOR3& v)
{
    const float sq = Dot(v, v);
    if (sq < 1e-6f)
        return VECTOR3();
    return v * (1.0f / std::sqrt(sq));
}
inline bool AllBelow(const VECTOR3& v, float eps)
{
    return std::fabs(v.x) < eps && std::fabs(v.y) < eps && std::fabs(v.z) < eps;
}

inline VECTOR3 Row(const MATRIX& m, int r) { return VECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]); }
inline VECTOR3 Origin(const MATRIX& m) { return Row(m, 3); }
inline void SetRow(MATRIX& m, int r, const VECTOR3& v)
{
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
}
inline MATRIX IdentityMatrix() { return MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// Point in the frame's coordinates -> world.
inline VECTOR3 ToWorld(const MATRIX& m, const VECTOR3& p)
{
    return Origin(m) + Row(m, 0) * p.x + Row(m, 1) * p.y + Row(m, 2) * p.z;
}
inline VECTOR3 DirToWorld(const MATRIX& m, const VECTOR3& d)
{
    return Row(m, 0) * d.x + Row(m, 1) * d.y + Row(m, 2) * d.z;
}
// World -> the frame's coordinates (the rows are orthonormal).
inline VECTOR3 ToLocal(const MATRIX& m, const VECTOR3& p)
{
    const VECTOR3 r = p - Origin(m);
    return VECTOR3(Dot(r, Row(m, 0)), Dot(r, Row(m, 1)), Dot(r, Row(m, 2)));
}
inline VECTOR3 DirToLocal(const MATRIX& m, const VECTOR3& d)
{
    return VECTOR3(Dot(d, Row(m, 0)), Dot(d, Row(m, 1)), Dot(d, Row(m, 2)));
}

// World transform of a shape placed by `local` in a frame `parent`.
inline MATRIX Compose(const MATRIX& local, const MATRIX& parent)
{
    MATRIX out = IdentityMatrix();
    for (int r = 0; r < 3; ++r)
        SetRow(out, r, DirToWorld(parent, Row(local, r)));
    SetRow(out, 3, ToWorld(parent, Row(local, 3)));
    return out;
}
}  // namespace shapemath
