#include "platform/gfx/math/Math3D.h"

#include <cmath>

QUATERNION QUATERNION::operator*(const QUATERNION& q) const
{
    QUATERNION r;
    QuaternionMultiply(&r, this, &q);
    return r;
}

QUATERNION& QUATERNION::operator*=(const QUATERNION& q) { return *QuaternionMultiply(this, this, &q); }

QUATERNION* QuaternionIdentity(QUATERNION* out)
{
    *out = QUATERNION(0, 0, 0, 1);
    return out;
}

bool QuaternionIsIdentity(const QUATERNION* q) { return *q == QUATERNION(0, 0, 0, 1); }

float QuaternionLengthSq(const QUATERNION* q) { return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w; }
float QuaternionLength(const QUATERNION* q) { return std::sqrt(QuaternionLengthSq(q)); }

float QuaternionDot(const QUATERNION* q1, const QUATERNION* q2)
{
    return q1->x * q2->x + q1->y * q2->y + q1->z * q2->z + q1->w * q2->w;
}

QUATERNION* QuaternionNormalize(QUATERNION* out, const QUATERNION* q)
{
    float len = QuaternionLength(q);
    *out = len > 0.0f ? *q / len : QUATERNION();
    return out;
}

QUATERNION* QuaternionConjugate(QUATERNION* out, const QUATERNION* q)
{
    *out = QUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

QUATERNION* QuaternionInverse(QUATERNION* out, const QUATERNION* q)
{
    float sq = QuaternionLengthSq(q);
    *out = sq > 0.0f ? QUATERNION(-q->x, -q->y, -q->z, q->w) / sq : QUATERNION();
    return out;
}

QUATERNION* QuaternionMultiply(QUATERNION* out, const QUATERNION* q1, const QUATERNION* q2)
{
    // Hamilton product p * q with p = q2, q = q1: q1's rotation comes first.
    const QUATERNION& p = *q2;
    const QUATERNION& q = *q1;
    QUATERNION r(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                 p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                 p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                 p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
    *out = r;
    return out;
}

QUATERNION* QuaternionRotationMatrix(QUATERNION* out, const MATRIX* mat)
{
    // Shepperd's method: divide by the largest of 4w, 4x, 4y, 4z so that
    // rotations near a half turn stay accurate.
    const float(&m)[4][4] = mat->m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    QUATERNION r;
    if (trace > 0.0f) {
        float s = 2.0f * std::sqrt(trace + 1.0f);
        r = QUATERNION((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s);
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        float s = 2.0f * std::sqrt(std::fmax(0.0f, 1.0f + m[0][0] - m[1][1] - m[2][2]));
        r = s > 0.0f ? QUATERNION(0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s,
                                  (m[1][2] - m[2][1]) / s)
                     : QUATERNION(0, 0, 0, 1);
    } else if (m[1][1] >= m[2][2]) {
        float s = 2.0f * std::sqrt(std::fmax(0.0f, 1.0f + m[1][1] - m[0][0] - m[2][2]));
        r = s > 0.0f ? QUATERNION((m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s,
                                  (m[2][0] - m[0][2]) / s)
                     : QUATERNION(0, 0, 0, 1);
    } else {
        float s = 2.0f * std::sqrt(std::fmax(0.0f, 1.0f + m[2][2] - m[0][0] - m[1][1]));
        r = s > 0.0f ? QUATERNION((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s,
                                  (m[0][1] - m[1][0]) / s)
                     : QUATERNION(0, 0, 0, 1);
    }
    return QuaternionNormalize(out, &r);
}

QUATERNION* QuaternionRotationAxis(QUATERNION* out, const VECTOR3* axis, float angle)
{
    VECTOR3 v;
    Vec3Normalize(&v, axis);
    if (v == VECTOR3()) return QuaternionIdentity(out);
    float s = std::sin(angle * 0.5f);
    *out = QUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f));
    return out;
}

QUATERNION* QuaternionRotationYawPitchRoll(QUATERNION* out, float yaw, float pitch, float roll)
{
    const VECTOR3 ax(1, 0, 0), ay(0, 1, 0), az(0, 0, 1);
    QUATERNION qr, qp, qy;
    QuaternionRotationAxis(&qr, &az, roll);
    QuaternionRotationAxis(&qp, &ax, pitch);
    QuaternionRotationAxis(&qy, &ay, yaw);
    *out = qr * qp * qy;
    return out;
}

void QuaternionToAxisAngle(const QUATERNION* q, VECTOR3* axis, float* angle)
{
    QUATERNION n;
    QuaternionNormalize(&n, q);
    VECTOR3 v(n.x, n.y, n.z);
    float s = Vec3Length(&v);
    if (angle) *angle = 2.0f * std::atan2(s, n.w);
    if (axis) *axis = s > 0.0f ? v / s : VECTOR3(1, 0, 0);
}

QUATERNION* QuaternionSlerp(QUATERNION* out, const QUATERNION* q1, const QUATERNION* q2, float t)
{
    float cosTheta = QuaternionDot(q1, q2);
    float sign = 1.0f;
    if (cosTheta < 0.0f) {  // the other hemisphere holds the shorter arc
        cosTheta = -cosTheta;
        sign = -1.0f;
    }
    float w1 = 1.0f - t, w2 = t;
    // Close together sin(theta) vanishes; linear interpolation is exact enough.
    if (cosTheta < 0.999f) {
        float theta = std::acos(cosTheta);
        float sinTheta = std::sin(theta);
        w1 = std::sin(w1 * theta) / sinTheta;
        w2 = std::sin(w2 * theta) / sinTheta;
    }
    *out = *q1 * w1 + *q2 * (sign * w2);
    return out;
}
