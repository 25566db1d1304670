#include "platform/gfx/math/Math3D.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Operators

MATRIX::MATRIX(const float* f) { std::memcpy(m, f, sizeof m); }

MATRIX MATRIX::operator*(const MATRIX& o) const
{
    MATRIX r;
    MatrixMultiply(&r, this, &o);
    return r;
}

MATRIX& MATRIX::operator*=(const MATRIX& o) { return *MatrixMultiply(this, this, &o); }

MATRIX MATRIX::operator+(const MATRIX& o) const
{
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] + o.m[i][j];
    return r;
}

MATRIX MATRIX::operator-(const MATRIX& o) const
{
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] - o.m[i][j];
    return r;
}

MATRIX MATRIX::operator*(float s) const
{
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] * s;
    return r;
}

MATRIX MATRIX::operator/(float s) const { return *this * (1.0f / s); }
MATRIX MATRIX::operator-() const { return *this * -1.0f; }
MATRIX& MATRIX::operator+=(const MATRIX& o) { return *this = *this + o; }
MATRIX& MATRIX::operator-=(const MATRIX& o) { return *this = *this - o; }
MATRIX& MATRIX::operator*=(float s) { return *this = *this * s; }
MATRIX& MATRIX::operator/=(float s) { return *this = *this / s; }

bool MATRIX::operator==(const MATRIX& o) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Basics

bool MatrixIsIdentity(const MATRIX* m)
{
    MATRIX id;
    MatrixIdentity(&id);
    return *m == id;
}

MATRIX* MatrixTranspose(MATRIX* out, const MATRIX* m)
{
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace {

// Cofactor expansion in double: the 2x2 minors of the top two rows and of the
// bottom two rows give every cofactor.
struct Adjugate {
    double a[4][4];  // adjugate (transposed cofactors)
    double det;
};

Adjugate ComputeAdjugate(const MATRIX* mat)
{
    double m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = mat->m[i][j];

    double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];

    double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];

    Adjugate r;
    r.det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    r.a[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    r.a[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    r.a[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    r.a[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;

    r.a[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    r.a[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    r.a[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    r.a[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;

    r.a[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    r.a[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    r.a[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    r.a[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;

    r.a[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    r.a[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    r.a[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    r.a[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
    return r;
}

}  // namespace

float MatrixDeterminant(const MATRIX* m) { return float(ComputeAdjugate(m).det); }

MATRIX* MatrixInverse(MATRIX* out, float* determinant, const MATRIX* m)
{
    Adjugate adj = ComputeAdjugate(m);
    if (determinant) *determinant = float(adj.det);

    // Singular when the determinant is negligible against the product of the
    // row lengths (the largest it can be, by Hadamard's inequality): about one
    // float rounding step. Unlike a test against zero this also catches
    // matrices that are singular up to rounding, such as shadow projections,
    // and it does not depend on scale. A view-projection with near plane 0.01
    // and the eye thousands of units out still sits well above it.
    double bound = 1.0;
    for (int i = 0; i < 4; ++i) {
        double sq = 0.0;
        for (int j = 0; j < 4; ++j) sq += double(m->m[i][j]) * m->m[i][j];
        bound *= std::sqrt(sq);
    }
    if (!std::isfinite(adj.det) || !(std::fabs(adj.det) > bound * 1e-7)) return nullptr;

    double inv = 1.0 / adj.det;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = float(adj.a[i][j] * inv);
    return out;
}

// ---------------------------------------------------------------------------
// Affine transforms

MATRIX* MatrixScaling(MATRIX* out, float sx, float sy, float sz)
{
    *out = MATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

MATRIX* MatrixRotationX(MATRIX* out, float angle)
{
    float s = std::sin(angle), c = std::cos(angle);
    *out = MATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

MATRIX* MatrixRotationY(MATRIX* out, float angle)
{
    float s = std::sin(angle), c = std::cos(angle);
    *out = MATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

MATRIX* MatrixRotationZ(MATRIX* out, float angle)
{
    float s = std::sin(angle), c = std::cos(angle);
    *out = MATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

MATRIX* MatrixRotationAxis(MATRIX* out, const VECTOR3* axis, float angle)
{
    VECTOR3 v;
    Vec3Normalize(&v, axis);
    if (v == VECTOR3()) return MatrixIdentity(out);
    float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    *out = MATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                  t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                  t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0,
                  0, 0, 0, 1);
    return out;
}

MATRIX* MatrixRotationQuaternion(MATRIX* out, const QUATERNION* q)
{
    float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = MATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                  2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                  2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                  0, 0, 0, 1);
    return out;
}

MATRIX* MatrixRotationYawPitchRoll(MATRIX* out, float yaw, float pitch, float roll)
{
    MATRIX rz, rx, ry;
    MatrixRotationZ(&rz, roll);
    MatrixRotationX(&rx, pitch);
    MatrixRotationY(&ry, yaw);
    *out = rz * rx * ry;
    return out;
}

// ---------------------------------------------------------------------------
// Cameras

MATRIX* MatrixLookAtLH(MATRIX* out, const VECTOR3* eye, const VECTOR3* at, const VECTOR3* up)
{
    VECTOR3 z, x, y, dir = *at - *eye;
    Vec3Normalize(&z, &dir);
    Vec3Cross(&x, up, &z);
    Vec3Normalize(&x, &x);
    Vec3Cross(&y, &z, &x);
    *out = MATRIX(x.x, y.x, z.x, 0,
                  x.y, y.y, z.y, 0,
                  x.z, y.z, z.z, 0,
                  -Vec3Dot(&x, eye), -Vec3Dot(&y, eye), -Vec3Dot(&z, eye), 1);
    return out;
}

MATRIX* MatrixPerspectiveFovLH(MATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    float ys = 1.0f / std::tan(fovY * 0.5f);
    float xs = ys / aspect;
    float q = zFar / (zFar - zNear);
    *out = MATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
    return out;
}

MATRIX* MatrixPerspectiveLH(MATRIX* out, float w, float h, float zNear, float zFar)
{
    float q = zFar / (zFar - zNear);
    *out = MATRIX(2 * zNear / w, 0, 0, 0, 0, 2 * zNear / h, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
    return out;
}

MATRIX* MatrixOrthoOffCenterLH(MATRIX* out, float l, float r, float b, float t, float zNear, float zFar)
{
    *out = MATRIX(2 / (r - l), 0, 0, 0,
                  0, 2 / (t - b), 0, 0,
                  0, 0, 1 / (zFar - zNear), 0,
                  (l + r) / (l - r), (t + b) / (b - t), zNear / (zNear - zFar), 1);
    return out;
}

MATRIX* MatrixOrthoLH(MATRIX* out, float w, float h, float zNear, float zFar)
{
    return MatrixOrthoOffCenterLH(out, -w / 2, w / 2, -h / 2, h / 2, zNear, zFar);
}

// ---------------------------------------------------------------------------
// Planar projections

MATRIX* MatrixShadow(MATRIX* out, const VECTOR4* light, const PLANE* plane)
{
    PLANE p;
    PlaneNormalize(&p, plane);
    // The sign matters beyond the projected point: the negated matrix maps
    // to the same points with w of the opposite sign, which clips them away.
    const float d = PlaneDot(&p, light);
    const float pn[4] = {p.a, p.b, p.c, p.d};
    const float l[4] = {light->x, light->y, light->z, light->w};
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = (i == j ? d : 0.0f) - pn[i] * l[j];
    *out = r;
    return out;
}

MATRIX* MatrixReflect(MATRIX* out, const PLANE* plane)
{
    PLANE p;
    PlaneNormalize(&p, plane);
    *out = MATRIX(1 - 2 * p.a * p.a, -2 * p.b * p.a, -2 * p.c * p.a, 0,
                  -2 * p.a * p.b, 1 - 2 * p.b * p.b, -2 * p.c * p.b, 0,
                  -2 * p.a * p.c, -2 * p.b * p.c, 1 - 2 * p.c * p.c, 0,
                  -2 * p.a * p.d, -2 * p.b * p.d, -2 * p.c * p.d, 1);
    return out;
}
