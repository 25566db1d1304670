// Vector, matrix, quaternion and plane maths shared by the whole engine.
//
// Conventions (every caller relies on them):
// - Row vectors: a point transforms as v' = v * M, so M1 * M2 applies M1 first.
// - Matrices are row-major; the translation sits in the fourth row (_41, _42, _43).
// - Left-handed coordinate system; a positive angle turns +x towards +y about z
//   (MatrixRotationZ(90 degrees) maps (1,0,0) to (0,1,0)).
// - Projection matrices produce clip z in 0..w.
// - QuaternionMultiply(out, q1, q2) is the rotation q1 followed by q2, so
//   MatrixRotationQuaternion(q1 * q2) == MatrixRotationQuaternion(q1) * MatrixRotationQuaternion(q2).
// - Functions write through their first (out) pointer and return it; out may
//   alias any input.
// - Normalising a zero vector, quaternion or plane gives zero, never NaN.
// - Every type default-constructs to all zeros (MATRIX too: use MatrixIdentity).
#pragma once

#include <cstdint>

constexpr float MATH_PI = 3.141592654f;

constexpr float ToRadian(float degrees) { return degrees * (MATH_PI / 180.0f); }
constexpr float ToDegree(float radians) { return radians * (180.0f / MATH_PI); }

struct MATRIX;

// ---------------------------------------------------------------------------
struct VECTOR2 {
    float x = 0.0f, y = 0.0f;

    VECTOR2() = default;
    VECTOR2(float x_, float y_) : x(x_), y(y_) {}
    explicit VECTOR2(const float* f) : x(f[0]), y(f[1]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    VECTOR2& operator+=(const VECTOR2& v) { x += v.x; y += v.y; return *this; }
    VECTOR2& operator-=(const VECTOR2& v) { x -= v.x; y -= v.y; return *this; }
    VECTOR2& operator*=(float s) { x *= s; y *= s; return *this; }
    VECTOR2& operator/=(float s) { float r = 1.0f / s; x *= r; y *= r; return *this; }

    VECTOR2 operator+() const { return *this; }
    VECTOR2 operator-() const { return VECTOR2(-x, -y); }
    VECTOR2 operator+(const VECTOR2& v) const { return VECTOR2(x + v.x, y + v.y); }
    VECTOR2 operator-(const VECTOR2& v) const { return VECTOR2(x - v.x, y - v.y); }
    VECTOR2 operator*(float s) const { return VECTOR2(x * s, y * s); }
    VECTOR2 operator/(float s) const { float r = 1.0f / s; return VECTOR2(x * r, y * r); }
    friend VECTOR2 operator*(float s, const VECTOR2& v) { return v * s; }

    bool operator==(const VECTOR2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const VECTOR2& v) const { return !(*this == v); }
};

// ---------------------------------------------------------------------------
struct VECTOR3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    VECTOR3() = default;
    VECTOR3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit VECTOR3(const float* f) : x(f[0]), y(f[1]), z(f[2]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    VECTOR3& operator+=(const VECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    VECTOR3& operator-=(const VECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    VECTOR3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    VECTOR3& operator/=(float s) { float r = 1.0f / s; x *= r; y *= r; z *= r; return *this; }

    VECTOR3 operator+() const { return *this; }
    VECTOR3 operator-() const { return VECTOR3(-x, -y, -z); }
    VECTOR3 operator+(const VECTOR3& v) const { return VECTOR3(x + v.x, y + v.y, z + v.z); }
    VECTOR3 operator-(const VECTOR3& v) const { return VECTOR3(x - v.x, y - v.y, z - v.z); }
    VECTOR3 operator*(float s) const { return VECTOR3(x * s, y * s, z * s); }
    VECTOR3 operator/(float s) const { float r = 1.0f / s; return VECTOR3(x * r, y * r, z * r); }
    friend VECTOR3 operator*(float s, const VECTOR3& v) { return v * s; }

    bool operator==(const VECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const VECTOR3& v) const { return !(*this == v); }
};

// ---------------------------------------------------------------------------
struct VECTOR4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    VECTOR4() = default;
    VECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    VECTOR4(const VECTOR3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    explicit VECTOR4(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    VECTOR4& operator+=(const VECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    VECTOR4& operator-=(const VECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    VECTOR4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    VECTOR4& operator/=(float s) { float r = 1.0f / s; x *= r; y *= r; z *= r; w *= r; return *this; }

    VECTOR4 operator+() const { return *this; }
    VECTOR4 operator-() const { return VECTOR4(-x, -y, -z, -w); }
    VECTOR4 operator+(const VECTOR4& v) const { return VECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    VECTOR4 operator-(const VECTOR4& v) const { return VECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
    VECTOR4 operator*(float s) const { return VECTOR4(x * s, y * s, z * s, w * s); }
    VECTOR4 operator/(float s) const { float r = 1.0f / s; return VECTOR4(x * r, y * r, z * r, w * r); }
    friend VECTOR4 operator*(float s, const VECTOR4& v) { return v * s; }

    bool operator==(const VECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const VECTOR4& v) const { return !(*this == v); }
};

// ---------------------------------------------------------------------------
// 4x4 matrix, row-major, row vectors (v' = v * M), translation in row 4.
struct MATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };

    MATRIX() : m{} {}
    MATRIX(float f11, float f12, float f13, float f14,
           float f21, float f22, float f23, float f24,
           float f31, float f32, float f33, float f34,
           float f41, float f42, float f43, float f44)
        : m{{f11, f12, f13, f14}, {f21, f22, f23, f24}, {f31, f32, f33, f34}, {f41, f42, f43, f44}} {}
    explicit MATRIX(const float* f);

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }

    operator float*() { return &m[0][0]; }
    operator const float*() const { return &m[0][0]; }

    MATRIX& operator*=(const MATRIX& o);
    MATRIX& operator+=(const MATRIX& o);
    MATRIX& operator-=(const MATRIX& o);
    MATRIX& operator*=(float s);
    MATRIX& operator/=(float s);

    MATRIX operator+() const { return *this; }
    MATRIX operator-() const;
    MATRIX operator*(const MATRIX& o) const;  // MatrixMultiply(this, o)
    MATRIX operator+(const MATRIX& o) const;
    MATRIX operator-(const MATRIX& o) const;
    MATRIX operator*(float s) const;
    MATRIX operator/(float s) const;
    friend MATRIX operator*(float s, const MATRIX& mat) { return mat * s; }

    bool operator==(const MATRIX& o) const;
    bool operator!=(const MATRIX& o) const { return !(*this == o); }
};

// ---------------------------------------------------------------------------
// Rotation quaternion (x, y, z) = axis * sin(angle/2), w = cos(angle/2).
struct QUATERNION {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    QUATERNION() = default;
    QUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit QUATERNION(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    QUATERNION& operator+=(const QUATERNION& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    QUATERNION& operator-=(const QUATERNION& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    QUATERNION& operator*=(const QUATERNION& q);  // QuaternionMultiply(this, q)
    QUATERNION& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    QUATERNION& operator/=(float s) { float r = 1.0f / s; x *= r; y *= r; z *= r; w *= r; return *this; }

    QUATERNION operator+() const { return *this; }
    QUATERNION operator-() const { return QUATERNION(-x, -y, -z, -w); }
    QUATERNION operator+(const QUATERNION& q) const { return QUATERNION(x + q.x, y + q.y, z + q.z, w + q.w); }
    QUATERNION operator-(const QUATERNION& q) const { return QUATERNION(x - q.x, y - q.y, z - q.z, w - q.w); }
    QUATERNION operator*(const QUATERNION& q) const;  // this rotation, then q
    QUATERNION operator*(float s) const { return QUATERNION(x * s, y * s, z * s, w * s); }
    QUATERNION operator/(float s) const { float r = 1.0f / s; return QUATERNION(x * r, y * r, z * r, w * r); }
    friend QUATERNION operator*(float s, const QUATERNION& q) { return q * s; }

    bool operator==(const QUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const QUATERNION& q) const { return !(*this == q); }
};

// ---------------------------------------------------------------------------
// Plane a*x + b*y + c*z + d = 0; (a, b, c) is the normal.
struct PLANE {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    PLANE() = default;
    PLANE(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    explicit PLANE(const float* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}

    operator float*() { return &a; }
    operator const float*() const { return &a; }

    PLANE& operator*=(float s) { a *= s; b *= s; c *= s; d *= s; return *this; }
    PLANE& operator/=(float s) { float r = 1.0f / s; a *= r; b *= r; c *= r; d *= r; return *this; }

    PLANE operator+() const { return *this; }
    PLANE operator-() const { return PLANE(-a, -b, -c, -d); }
    PLANE operator*(float s) const { return PLANE(a * s, b * s, c * s, d * s); }
    PLANE operator/(float s) const { float r = 1.0f / s; return PLANE(a * r, b * r, c * r, d * r); }
    friend PLANE operator*(float s, const PLANE& p) { return p * s; }

    bool operator==(const PLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator!=(const PLANE& p) const { return !(*this == p); }
};

// ---------------------------------------------------------------------------
// Floating-point colour; 1.0 is full intensity.
struct COLORVALUE {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    COLORVALUE() = default;
    COLORVALUE(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    explicit COLORVALUE(const float* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    // From a packed 0xAARRGGBB colour.
    explicit COLORVALUE(std::uint32_t argb)
        : r(float((argb >> 16) & 0xff) / 255.0f), g(float((argb >> 8) & 0xff) / 255.0f),
          b(float(argb & 0xff) / 255.0f), a(float((argb >> 24) & 0xff) / 255.0f) {}

    // Packed 0xAARRGGBB, each channel clamped to 0..1 and rounded.
    std::uint32_t ToARGB() const;

    operator float*() { return &r; }
    operator const float*() const { return &r; }

    COLORVALUE& operator+=(const COLORVALUE& o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
    COLORVALUE& operator-=(const COLORVALUE& o) { r -= o.r; g -= o.g; b -= o.b; a -= o.a; return *this; }
    COLORVALUE& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    COLORVALUE& operator/=(float s) { float q = 1.0f / s; r *= q; g *= q; b *= q; a *= q; return *this; }

    COLORVALUE operator+() const { return *this; }
    COLORVALUE operator-() const { return COLORVALUE(-r, -g, -b, -a); }
    COLORVALUE operator+(const COLORVALUE& o) const { return COLORVALUE(r + o.r, g + o.g, b + o.b, a + o.a); }
    COLORVALUE operator-(const COLORVALUE& o) const { return COLORVALUE(r - o.r, g - o.g, b - o.b, a - o.a); }
    COLORVALUE operator*(float s) const { return COLORVALUE(r * s, g * s, b * s, a * s); }
    COLORVALUE operator/(float s) const { float q = 1.0f / s; return COLORVALUE(r * q, g * q, b * q, a * q); }
    friend COLORVALUE operator*(float s, const COLORVALUE& c) { return c * s; }

    bool operator==(const COLORVALUE& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const COLORVALUE& o) const { return !(*this == o); }
};

// ===========================================================================
// 2-D vectors
float Vec2Length(const VECTOR2* v);
float Vec2LengthSq(const VECTOR2* v);
float Vec2Dot(const VECTOR2* v1, const VECTOR2* v2);
// z of the 3-D cross product: positive when v2 is counter-clockwise from v1.
float Vec2CCW(const VECTOR2* v1, const VECTOR2* v2);
VECTOR2* Vec2Add(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2);
VECTOR2* Vec2Subtract(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2);
VECTOR2* Vec2Scale(VECTOR2* out, const VECTOR2* v, float s);
VECTOR2* Vec2Normalize(VECTOR2* out, const VECTOR2* v);
VECTOR2* Vec2Lerp(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2, float s);
VECTOR2* Vec2Minimize(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2);
VECTOR2* Vec2Maximize(VECTOR2* out, const VECTOR2* v1, const VECTOR2* v2);
// (x, y, 0, 1) * m.
VECTOR4* Vec2Transform(VECTOR4* out, const VECTOR2* v, const MATRIX* m);
// (x, y, 0, 1) * m, divided by the resulting w.
VECTOR2* Vec2TransformCoord(VECTOR2* out, const VECTOR2* v, const MATRIX* m);
// (x, y, 0, 0) * m: a direction, no translation.
VECTOR2* Vec2TransformNormal(VECTOR2* out, const VECTOR2* v, const MATRIX* m);

// ===========================================================================
// 3-D vectors
float Vec3Length(const VECTOR3* v);
inline float Vec3LengthSq(const VECTOR3* v);
inline float Vec3Dot(const VECTOR3* v1, const VECTOR3* v2);
inline VECTOR3* Vec3Cross(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2);
inline VECTOR3* Vec3Add(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2);
inline VECTOR3* Vec3Subtract(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2);
inline VECTOR3* Vec3Scale(VECTOR3* out, const VECTOR3* v, float s);
VECTOR3* Vec3Normalize(VECTOR3* out, const VECTOR3* v);
VECTOR3* Vec3Lerp(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2, float s);
inline VECTOR3* Vec3Minimize(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2);
inline VECTOR3* Vec3Maximize(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2);
// (x, y, z, 1) * m, w kept (the caller divides when it wants to).
inline VECTOR4* Vec3Transform(VECTOR4* out, const VECTOR3* v, const MATRIX* m);
// (x, y, z, 1) * m, divided by the resulting w.
inline VECTOR3* Vec3TransformCoord(VECTOR3* out, const VECTOR3* v, const MATRIX* m);
// (x, y, z, 0) * m: a direction, no translation.
inline VECTOR3* Vec3TransformNormal(VECTOR3* out, const VECTOR3* v, const MATRIX* m);
// Array forms; strides are in bytes, so the vectors may sit inside larger
// records (vertices). out may be the same array as in.
VECTOR4* Vec3TransformArray(VECTOR4* out, unsigned outStride, const VECTOR3* in, unsigned inStride,
                            const MATRIX* m, unsigned n);
VECTOR3* Vec3TransformCoordArray(VECTOR3* out, unsigned outStride, const VECTOR3* in, unsigned inStride,
                                 const MATRIX* m, unsigned n);
VECTOR3* Vec3TransformNormalArray(VECTOR3* out, unsigned outStride, const VECTOR3* in, unsigned inStride,
                                  const MATRIX* m, unsigned n);

// ===========================================================================
// 4-D vectors
float Vec4Length(const VECTOR4* v);
float Vec4LengthSq(const VECTOR4* v);
float Vec4Dot(const VECTOR4* v1, const VECTOR4* v2);
VECTOR4* Vec4Add(VECTOR4* out, const VECTOR4* v1, const VECTOR4* v2);
VECTOR4* Vec4Subtract(VECTOR4* out, const VECTOR4* v1, const VECTOR4* v2);
VECTOR4* Vec4Scale(VECTOR4* out, const VECTOR4* v, float s);
VECTOR4* Vec4Normalize(VECTOR4* out, const VECTOR4* v);
VECTOR4* Vec4Lerp(VECTOR4* out, const VECTOR4* v1, const VECTOR4* v2, float s);
VECTOR4* Vec4Transform(VECTOR4* out, const VECTOR4* v, const MATRIX* m);

// ===========================================================================
// Matrices
inline MATRIX* MatrixIdentity(MATRIX* out);
bool MatrixIsIdentity(const MATRIX* m);
float MatrixDeterminant(const MATRIX* m);
// out = m1 * m2: m1 applied first.
inline MATRIX* MatrixMultiply(MATRIX* out, const MATRIX* m1, const MATRIX* m2);
MATRIX* MatrixTranspose(MATRIX* out, const MATRIX* m);
// Returns nullptr (out untouched) when m is singular up to float precision
// (|det| below 1e-7 of the product of the row lengths). determinant may be
// null; when given it always receives the determinant.
MATRIX* MatrixInverse(MATRIX* out, float* determinant, const MATRIX* m);
inline MATRIX* MatrixTranslation(MATRIX* out, float x, float y, float z);
MATRIX* MatrixScaling(MATRIX* out, float sx, float sy, float sz);
MATRIX* MatrixRotationX(MATRIX* out, float angle);
MATRIX* MatrixRotationY(MATRIX* out, float angle);
MATRIX* MatrixRotationZ(MATRIX* out, float angle);
// The axis need not be unit length; a zero axis gives the identity.
MATRIX* MatrixRotationAxis(MATRIX* out, const VECTOR3* axis, float angle);
MATRIX* MatrixRotationQuaternion(MATRIX* out, const QUATERNION* q);
// Roll about z first, then pitch about x, then yaw about y:
// RotationZ(roll) * RotationX(pitch) * RotationY(yaw).
MATRIX* MatrixRotationYawPitchRoll(MATRIX* out, float yaw, float pitch, float roll);
// View matrix of a camera at eye looking at at; +z is the view direction.
MATRIX* MatrixLookAtLH(MATRIX* out, const VECTOR3* eye, const VECTOR3* at, const VECTOR3* up);
// Projection with vertical field of view fovY, aspect = width / height; clip z 0..w.
MATRIX* MatrixPerspectiveFovLH(MATRIX* out, float fovY, float aspect, float zNear, float zFar);
// Projection whose near-plane view volume is w x h; clip z 0..w.
MATRIX* MatrixPerspectiveLH(MATRIX* out, float w, float h, float zNear, float zFar);
// Maps x l..r to -1..1, y b..t to -1..1 and z zNear..zFar to 0..1.
MATRIX* MatrixOrthoOffCenterLH(MATRIX* out, float l, float r, float b, float t, float zNear, float zFar);
MATRIX* MatrixOrthoLH(MATRIX* out, float w, float h, float zNear, float zFar);
// Flattens geometry onto plane along the light: light.w = 0 is a direction
// light (parallel projection along light.xyz), light.w = 1 a point light.
// With P the normalised plane and d = -P.L: M[i][j] = P_i * L_j + d * (i == j).
// For a direction light the projected w is d for every point, so the result
// survives clipping only when P.L < 0, that is when L points against the normal.
MATRIX* MatrixShadow(MATRIX* out, const VECTOR4* light, const PLANE* plane);
// Mirror through the plane (normalised first).
MATRIX* MatrixReflect(MATRIX* out, const PLANE* plane);

// ===========================================================================
// Quaternions
QUATERNION* QuaternionIdentity(QUATERNION* out);
bool QuaternionIsIdentity(const QUATERNION* q);
float QuaternionLength(const QUATERNION* q);
float QuaternionLengthSq(const QUATERNION* q);
float QuaternionDot(const QUATERNION* q1, const QUATERNION* q2);
QUATERNION* QuaternionNormalize(QUATERNION* out, const QUATERNION* q);
QUATERNION* QuaternionConjugate(QUATERNION* out, const QUATERNION* q);
// conjugate / |q|^2; a zero quaternion gives zero.
QUATERNION* QuaternionInverse(QUATERNION* out, const QUATERNION* q);
// Rotation q1 followed by q2 (the Hamilton product q2 q1).
QUATERNION* QuaternionMultiply(QUATERNION* out, const QUATERNION* q1, const QUATERNION* q2);
// From the rotation part of m (assumed orthonormal); the result is unit length.
QUATERNION* QuaternionRotationMatrix(QUATERNION* out, const MATRIX* m);
// The axis need not be unit length; a zero axis gives the identity.
QUATERNION* QuaternionRotationAxis(QUATERNION* out, const VECTOR3* axis, float angle);
// Same rotation as MatrixRotationYawPitchRoll.
QUATERNION* QuaternionRotationYawPitchRoll(QUATERNION* out, float yaw, float pitch, float roll);
// Unit axis and angle of q (normalised first); identity gives axis (1,0,0), angle 0.
void QuaternionToAxisAngle(const QUATERNION* q, VECTOR3* axis, float* angle);
// Spherical interpolation along the shorter arc: t = 0 gives q1, t = 1 the
// rotation of q2 (possibly as -q2).
QUATERNION* QuaternionSlerp(QUATERNION* out, const QUATERNION* q1, const QUATERNION* q2, float t);

// ===========================================================================
// Planes
// n = (p1 - p0) x (p2 - p0), d = -(n . p0); not normalised, so |n| is twice the
// triangle's area.
inline PLANE* PlaneFromPoints(PLANE* out, const VECTOR3* p0, const VECTOR3* p1, const VECTOR3* p2);
// (n, -(n . point)); n is used as given.
inline PLANE* PlaneFromPointNormal(PLANE* out, const VECTOR3* point, const VECTOR3* normal);
PLANE* PlaneNormalize(PLANE* out, const PLANE* p);
// (a, b, c, d) . v
inline float PlaneDot(const PLANE* p, const VECTOR4* v);
// (a, b, c) . v + d: the signed distance times |n|.
inline float PlaneDotCoord(const PLANE* p, const VECTOR3* v);
// (a, b, c) . v
inline float PlaneDotNormal(const PLANE* p, const VECTOR3* v);
// Intersection of the line through v1 and v2 with the plane; nullptr when the
// line is parallel to it.
VECTOR3* PlaneIntersectLine(VECTOR3* out, const PLANE* p, const VECTOR3* v1, const VECTOR3* v2);
// (a, b, c, d) * m; to move a plane by a transform T pass the inverse transpose of T.
PLANE* PlaneTransform(PLANE* out, const PLANE* p, const MATRIX* m);

// ===========================================================================
// Colours
COLORVALUE* ColorLerp(COLORVALUE* out, const COLORVALUE* c1, const COLORVALUE* c2, float s);
COLORVALUE* ColorModulate(COLORVALUE* out, const COLORVALUE* c1, const COLORVALUE* c2);

// ===========================================================================
// The small functions every frame calls many thousands of times, defined here
// so the compiler inlines them (same expressions, so the same results).

inline float Vec3LengthSq(const VECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
inline float Vec3Dot(const VECTOR3* v1, const VECTOR3* v2) { return v1->x * v2->x + v1->y * v2->y + v1->z * v2->z; }

inline VECTOR3* Vec3Cross(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2)
{
    VECTOR3 r(v1->y * v2->z - v1->z * v2->y,
              v1->z * v2->x - v1->x * v2->z,
              v1->x * v2->y - v1->y * v2->x);
    *out = r;
    return out;
}

inline VECTOR3* Vec3Add(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2)
{
    *out = *v1 + *v2;
    return out;
}

inline VECTOR3* Vec3Subtract(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2)
{
    *out = *v1 - *v2;
    return out;
}

inline VECTOR3* Vec3Scale(VECTOR3* out, const VECTOR3* v, float s)
{
    *out = *v * s;
    return out;
}

// The smaller of each pair, the first when they compare equal or unordered
// (as std::min gives it).
inline VECTOR3* Vec3Minimize(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2)
{
    *out = VECTOR3(v2->x < v1->x ? v2->x : v1->x, v2->y < v1->y ? v2->y : v1->y, v2->z < v1->z ? v2->z : v1->z);
    return out;
}

inline VECTOR3* Vec3Maximize(VECTOR3* out, const VECTOR3* v1, const VECTOR3* v2)
{
    *out = VECTOR3(v1->x < v2->x ? v2->x : v1->x, v1->y < v2->y ? v2->y : v1->y, v1->z < v2->z ? v2->z : v1->z);
    return out;
}

inline VECTOR4* Vec3Transform(VECTOR4* out, const VECTOR3* v, const MATRIX* m)
{
    VECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
              v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
              v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
              v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
    *out = r;
    return out;
}

inline VECTOR3* Vec3TransformCoord(VECTOR3* out, const VECTOR3* v, const MATRIX* m)
{
    VECTOR4 r;
    Vec3Transform(&r, v, m);
    *out = VECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

inline VECTOR3* Vec3TransformNormal(VECTOR3* out, const VECTOR3* v, const MATRIX* m)
{
    VECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
              v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
              v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

inline MATRIX* MatrixIdentity(MATRIX* out)
{
    *out = MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

inline MATRIX* MatrixTranslation(MATRIX* out, float x, float y, float z)
{
    *out = MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

inline MATRIX* MatrixMultiply(MATRIX* out, const MATRIX* m1, const MATRIX* m2)
{
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m1->m[i][0] * m2->m[0][j] + m1->m[i][1] * m2->m[1][j] +
                        m1->m[i][2] * m2->m[2][j] + m1->m[i][3] * m2->m[3][j];
    *out = r;
    return out;
}

inline PLANE* PlaneFromPointNormal(PLANE* out, const VECTOR3* point, const VECTOR3* normal)
{
    *out = PLANE(normal->x, normal->y, normal->z, -Vec3Dot(normal, point));
    return out;
}

inline PLANE* PlaneFromPoints(PLANE* out, const VECTOR3* p0, const VECTOR3* p1, const VECTOR3* p2)
{
    VECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0, n;
    Vec3Cross(&n, &e1, &e2);
    return PlaneFromPointNormal(out, p0, &n);
}

inline float PlaneDot(const PLANE* p, const VECTOR4* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w; }
inline float PlaneDotCoord(const PLANE* p, const VECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }
inline float PlaneDotNormal(const PLANE* p, const VECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z; }
