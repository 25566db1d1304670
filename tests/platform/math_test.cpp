#include "platform/gfx/math/Math3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float kEps = 1e-5f;

MATRIX Identity()
{
    MATRIX m;
    MatrixIdentity(&m);
    return m;
}

::testing::AssertionResult Near(const MATRIX& a, const MATRIX& b, float eps = kEps)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= eps))
                return ::testing::AssertionFailure()
                       << "element [" << i << "][" << j << "]: " << a.m[i][j] << " vs " << b.m[i][j];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const VECTOR3& a, const VECTOR3& b, float eps = kEps)
{
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const QUATERNION& a, const QUATERNION& b, float eps = 1e-4f)
{
    auto close = [eps](const QUATERNION& p, const QUATERNION& q) {
        return std::fabs(p.x - q.x) <= eps && std::fabs(p.y - q.y) <= eps && std::fabs(p.z - q.z) <= eps &&
               std::fabs(p.w - q.w) <= eps;
    };
    if (close(a, b) || close(a, -b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// a * b == identity, with the product taken in double so that only the
// accuracy of the factors is judged.
::testing::AssertionResult ProductIsIdentity(const MATRIX& a, const MATRIX& b, double eps)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(a.m[i][k]) * b.m[k][j];
            if (!(std::fabs(sum - (i == j ? 1.0 : 0.0)) <= eps))
                return ::testing::AssertionFailure() << "element [" << i << "][" << j << "]: " << sum;
        }
    return ::testing::AssertionSuccess();
}

VECTOR3 Point(const VECTOR3& v, const MATRIX& m)
{
    VECTOR3 r;
    Vec3TransformCoord(&r, &v, &m);
    return r;
}

MATRIX RotX(float a) { MATRIX m; MatrixRotationX(&m, a); return m; }
MATRIX RotY(float a) { MATRIX m; MatrixRotationY(&m, a); return m; }
MATRIX RotZ(float a) { MATRIX m; MatrixRotationZ(&m, a); return m; }

MATRIX RotAxis(VECTOR3 axis, float a)
{
    MATRIX m;
    MatrixRotationAxis(&m, &axis, a);
    return m;
}

QUATERNION QuatAxis(VECTOR3 axis, float a)
{
    QUATERNION q;
    QuaternionRotationAxis(&q, &axis, a);
    return q;
}

MATRIX FromQuat(const QUATERNION& q)
{
    MATRIX m;
    MatrixRotationQuaternion(&m, &q);
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rotations

TEST(MathRotation, QuarterTurnsFollowLeftHandedRowVectorConvention)
{
    const float q = ToRadian(90.0f);
    struct Case { const char* name; MATRIX m; VECTOR3 in, out; };
    const Case cases[] = {
        {"Z: x to y", RotZ(q), {1, 0, 0}, {0, 1, 0}},
        {"Z: y to -x", RotZ(q), {0, 1, 0}, {-1, 0, 0}},
        {"X: y to z", RotX(q), {0, 1, 0}, {0, 0, 1}},
        {"X: z to -y", RotX(q), {0, 0, 1}, {0, -1, 0}},
        {"Y: z to x", RotY(q), {0, 0, 1}, {1, 0, 0}},
        {"Y: x to -z", RotY(q), {1, 0, 0}, {0, 0, -1}},
        {"axis z", RotAxis({0, 0, 1}, q), {1, 0, 0}, {0, 1, 0}},
        {"axis -x", RotAxis({-1, 0, 0}, q), {0, 1, 0}, {0, 0, -1}},
        {"quaternion z", FromQuat(QuatAxis({0, 0, 1}, q)), {1, 0, 0}, {0, 1, 0}},
        {"quaternion y", FromQuat(QuatAxis({0, 1, 0}, q)), {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(Point(c.in, c.m), c.out)) << c.name;
}

TEST(MathRotation, AxisNeedNotBeUnitLength)
{
    struct Case { VECTOR3 axis; float angle; };
    const Case cases[] = {{{0, 0, 5}, 0.7f}, {{2, -3, 1}, 2.1f}, {{0.01f, 0.02f, 0.0f}, -1.3f}};
    for (const Case& c : cases) {
        VECTOR3 unit;
        Vec3Normalize(&unit, &c.axis);
        EXPECT_TRUE(Near(RotAxis(c.axis, c.angle), RotAxis(unit, c.angle)));
        EXPECT_TRUE(SameRotation(QuatAxis(c.axis, c.angle), QuatAxis(unit, c.angle)));
        // The quaternion and the matrix of the same axis and angle agree.
        EXPECT_TRUE(Near(FromQuat(QuatAxis(c.axis, c.angle)), RotAxis(c.axis, c.angle)));
    }
}

TEST(MathRotation, GeneralAxisKeepsAxisAndMatchesHandValue)
{
    // A third of a turn about (1,1,1) cycles the axes x -> y -> z.
    MATRIX m = RotAxis({1, 1, 1}, ToRadian(120.0f));
    EXPECT_TRUE(Near(Point({1, 0, 0}, m), {0, 1, 0}));
    EXPECT_TRUE(Near(Point({0, 1, 0}, m), {0, 0, 1}));
    EXPECT_TRUE(Near(Point({3, 3, 3}, m), {3, 3, 3}));
}

TEST(MathRotation, YawPitchRollIsRollThenPitchThenYaw)
{
    struct Case { float yaw, pitch, roll; };
    const Case cases[] = {{0.3f, 0, 0}, {0, 0.4f, 0}, {0, 0, 0.5f}, {0.3f, -0.7f, 1.1f}, {2.5f, 1.2f, -2.9f}};
    for (const Case& c : cases) {
        MATRIX m;
        MatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
        EXPECT_TRUE(Near(m, RotZ(c.roll) * RotX(c.pitch) * RotY(c.yaw)));
        QUATERNION q;
        QuaternionRotationYawPitchRoll(&q, c.yaw, c.pitch, c.roll);
        EXPECT_TRUE(Near(FromQuat(q), m));
    }
    // Hand value: roll 90 takes x to y, then pitch 90 takes y to z, then yaw 90 takes z to x.
    MATRIX m;
    MatrixRotationYawPitchRoll(&m, ToRadian(90), ToRadian(90), ToRadian(90));
    EXPECT_TRUE(Near(Point({1, 0, 0}, m), {1, 0, 0}));
    // y: roll -> -x, pitch leaves x, yaw takes -x to z.
    EXPECT_TRUE(Near(Point({0, 1, 0}, m), {0, 0, 1}));
}

// ---------------------------------------------------------------------------
// Composition and transforms

TEST(MathTransform, ComposedTransformsApplyLeftFactorFirst)
{
    MATRIX s, r, t;
    MatrixScaling(&s, 2, 3, 4);
    MatrixRotationZ(&r, ToRadian(90));
    MatrixTranslation(&t, 10, 20, 30);
    MATRIX srt = s * r * t;
    // (1,1,1) scaled (2,3,4), rotated (-3,2,4), moved (7,22,34).
    EXPECT_TRUE(Near(Point({1, 1, 1}, srt), {7, 22, 34}));
    // The other order gives something else: translate first, then scale and rotate.
    EXPECT_TRUE(Near(Point({1, 1, 1}, t * s * r), {-63, 22, 124}));
    // The translation lives in the fourth row.
    EXPECT_FLOAT_EQ(t._41, 10);
    EXPECT_FLOAT_EQ(t._42, 20);
    EXPECT_FLOAT_EQ(t._43, 30);

    MATRIX viaFunction;
    MatrixMultiply(&viaFunction, &s, &r);
    EXPECT_TRUE(Near(viaFunction, s * r));
    // out may alias an input.
    MATRIX alias = s;
    MatrixMultiply(&alias, &alias, &r);
    EXPECT_TRUE(Near(alias, s * r));
    MATRIX acc = s;
    acc *= r;
    EXPECT_TRUE(Near(acc, s * r));
}

TEST(MathTransform, PointsDivideByWAndNormalsIgnoreTranslation)
{
    // Translation (4, 8, 12) and w scaled by 2.
    MATRIX m = Identity();
    m._41 = 4;
    m._42 = 8;
    m._43 = 12;
    m._44 = 2;
    const VECTOR3 v(2, 4, 6);

    VECTOR4 raw;
    Vec3Transform(&raw, &v, &m);
    EXPECT_FLOAT_EQ(raw.x, 6);
    EXPECT_FLOAT_EQ(raw.y, 12);
    EXPECT_FLOAT_EQ(raw.z, 18);
    EXPECT_FLOAT_EQ(raw.w, 2);

    EXPECT_TRUE(Near(Point(v, m), {3, 6, 9}));

    VECTOR3 n;
    Vec3TransformNormal(&n, &v, &m);
    EXPECT_TRUE(Near(n, {2, 4, 6}));

    VECTOR2 p2(2, 4), out2;
    Vec2TransformCoord(&out2, &p2, &m);
    EXPECT_FLOAT_EQ(out2.x, 3);
    EXPECT_FLOAT_EQ(out2.y, 6);

    VECTOR4 v4(2, 4, 6, 0), out4;  // w = 0: a direction, translation ignored
    Vec4Transform(&out4, &v4, &m);
    EXPECT_FLOAT_EQ(out4.x, 2);
    EXPECT_FLOAT_EQ(out4.w, 0);
}

TEST(MathTransform, StridedArrayTransformsInsideRecords)
{
    struct Vertex {
        VECTOR3 pos;
        std::uint32_t colour;
        float u, v;
    };
    std::vector<Vertex> verts = {{{1, 0, 0}, 0xff00ff00u, 0.25f, 0.5f},
                                 {{0, 2, 0}, 0x12345678u, 0.75f, 1.0f},
                                 {{0, 0, 3}, 0xdeadbeefu, 1.5f, 2.5f}};
    MATRIX m = RotZ(ToRadian(90));
    m._41 = 1;
    m._44 = 2;  // coordinates are halved by the w division

    // Into a packed array.
    std::vector<VECTOR3> packed(4, VECTOR3(9, 9, 9));
    VECTOR3* r = Vec3TransformCoordArray(packed.data(), sizeof(VECTOR3), &verts[0].pos, sizeof(Vertex), &m, 3);
    EXPECT_EQ(r, packed.data());
    EXPECT_TRUE(Near(packed[0], {0.5f, 0.5f, 0}));
    EXPECT_TRUE(Near(packed[1], {-0.5f, 0, 0}));
    EXPECT_TRUE(Near(packed[2], {0.5f, 0, 1.5f}));
    EXPECT_TRUE(Near(packed[3], {9, 9, 9}));  // beyond n: untouched

    // In place, leaving the rest of each record alone.
    Vec3TransformCoordArray(&verts[0].pos, sizeof(Vertex), &verts[0].pos, sizeof(Vertex), &m, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(verts[i].pos, packed[i])) << i;
    EXPECT_EQ(verts[1].colour, 0x12345678u);
    EXPECT_FLOAT_EQ(verts[2].u, 1.5f);
    EXPECT_FLOAT_EQ(verts[2].v, 2.5f);

    std::vector<VECTOR3> normals(3);
    Vec3TransformNormalArray(normals.data(), sizeof(VECTOR3), &verts[0].pos, sizeof(Vertex), &m, 1);
    EXPECT_TRUE(Near(normals[0], {-0.5f, 0.5f, 0}));  // no translation, no w division
}

// ---------------------------------------------------------------------------
// Cameras

TEST(MathCamera, LookAtOfKnownCameras)
{
    struct Case { const char* name; VECTOR3 eye, at, up; MATRIX expected; };
    const Case cases[] = {
        {"behind the origin looking down +z", {0, 0, -5}, {0, 0, 0}, {0, 1, 0},
         MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1)},
        // View +z is world -x, view +x (right) is world +z; the up vector need not be unit.
        {"on +x looking at the origin", {10, 0, 0}, {0, 0, 0}, {0, 3, 0},
         MATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 10, 1)},
        // z up: view y is world z, right is world -x when looking along +y.
        {"z up looking along +y", {1, 2, 3}, {1, 7, 3}, {0, 0, 1},
         MATRIX(-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, -3, -2, 1)},
    };
    for (const Case& c : cases) {
        MATRIX v;
        MatrixLookAtLH(&v, &c.eye, &c.at, &c.up);
        EXPECT_TRUE(Near(v, c.expected)) << c.name;
        EXPECT_TRUE(Near(Point(c.eye, v), {0, 0, 0})) << c.name;
        VECTOR3 dir = c.at - c.eye;
        EXPECT_TRUE(Near(Point(c.at, v), {0, 0, Vec3Length(&dir)})) << c.name;
    }
}

TEST(MathCamera, PerspectiveFovMapsNearToZeroAndFarToW)
{
    MATRIX p;
    MatrixPerspectiveFovLH(&p, ToRadian(90), 2.0f, 1.0f, 101.0f);
    // ys = cot(45) = 1, xs = ys / aspect, q = f / (f - n).
    EXPECT_TRUE(Near(p, MATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0)));

    struct Case { VECTOR3 view; VECTOR3 ndc; float w; };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}, 1},        // on the near plane
        {{0, 0, 101}, {0, 0, 1}, 101},    // on the far plane
        {{2, 1, 1}, {1, 1, 0}, 1},        // top right corner of the near plane
        {{-20, -10, 10}, {-1, -1, 0.909f}, 10},
    };
    for (const Case& c : cases) {
        VECTOR4 clip;
        Vec3Transform(&clip, &c.view, &p);
        EXPECT_NEAR(clip.w, c.w, kEps);
        EXPECT_TRUE(Near(Point(c.view, p), c.ndc));
    }
}

TEST(MathCamera, OrthoOffCenterPixelMappingPutsYDown)
{
    MATRIX o;
    MatrixOrthoOffCenterLH(&o, 0, 640, 480, 0, 0, 1);
    struct Case { VECTOR3 pixel, ndc; };
    const Case cases[] = {
        {{0, 0, 0}, {-1, 1, 0}},
        {{640, 480, 1}, {1, -1, 1}},
        {{320, 240, 0.5f}, {0, 0, 0.5f}},
        {{640, 0, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(Point(c.pixel, o), c.ndc));
    EXPECT_FLOAT_EQ(o._44, 1);
    EXPECT_FLOAT_EQ(o._14, 0);

    MATRIX centred, off;
    MatrixOrthoLH(&centred, 8, 6, 1, 11);
    MatrixOrthoOffCenterLH(&off, -4, 4, -3, 3, 1, 11);
    EXPECT_TRUE(Near(centred, off));
    EXPECT_TRUE(Near(Point({4, 3, 11}, centred), {1, 1, 1}));
}

// ---------------------------------------------------------------------------
// Shadow projection

TEST(MathShadow, MatchesTheLibrarysValuesIncludingSign)
{
    // Values of the library this stands in for: d = P.L with P normalised,
    // M = d on the diagonal minus P_i L_j.
    VECTOR4 light(9.6f, 8.5f, 7.4f, 6.3f);
    PLANE plane(-3, -1, 4, 7);
    MATRIX m;
    MatrixShadow(&m, &light, &plane);
    EXPECT_NEAR(m.m[0][0], 12.786773f, 1e-4f);
    EXPECT_NEAR(m.m[0][1], 5.0009613f, 1e-4f);
    EXPECT_NEAR(m.m[0][2], 4.3537784f, 1e-4f);
    EXPECT_NEAR(m.m[0][3], 3.7065949f, 1e-4f);
    EXPECT_NEAR(m.m[3][3], -1.5100943f, 1e-4f);

    // Plane z = 0, light straight up: d = 1, so w stays positive.
    VECTOR4 up(0, 0, 1, 0);
    PLANE ground(0, 0, 1, 0);
    MatrixShadow(&m, &up, &ground);
    EXPECT_TRUE(Near(m, MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)));

    // The plane is normalised first.
    PLANE scaled(0, 0, -4, 2), unit(0, 0, -1, 0.5f);
    VECTOR4 l2(0.3f, -0.5f, 0.8f, 0);
    MATRIX a, b;
    MatrixShadow(&a, &l2, &scaled);
    MatrixShadow(&b, &l2, &unit);
    EXPECT_TRUE(Near(a, b));
}

TEST(MathShadow, ProjectedPointsLieOnThePlaneAlongTheLight)
{
    struct Case { VECTOR4 light; PLANE plane; VECTOR3 point; };
    const Case cases[] = {
        {{0.3f, -0.5f, 0.8f, 0}, {0, 0, -1, 0.5f}, {2, 3, 7}},   // level plane z = 0.5
        {{0.3f, -0.5f, -0.8f, 0}, {0, 0, -1, 0}, {-4, 1, 2}},    // direction pointing down
        {{1, 2, 10, 1}, {0, 0, 2, 0}, {1.5f, 2.5f, 4}},          // point light
        {{0.2f, 0.9f, 0.1f, 0}, {1, 2, 3, -4}, {5, -1, 2}},      // tilted plane
    };
    for (const Case& c : cases) {
        MATRIX m;
        MatrixShadow(&m, &c.light, &c.plane);
        VECTOR3 s = Point(c.point, m);
        PLANE unit;
        PlaneNormalize(&unit, &c.plane);
        EXPECT_NEAR(PlaneDotCoord(&unit, &s), 0.0f, 1e-4f);
        // The shadow lies on the line through the point and the light.
        VECTOR3 toShadow = s - c.point;
        VECTOR3 toLight = c.light.w == 0 ? VECTOR3(c.light.x, c.light.y, c.light.z)
                                         : VECTOR3(c.light.x, c.light.y, c.light.z) - c.point;
        VECTOR3 cross;
        Vec3Cross(&cross, &toShadow, &toLight);
        EXPECT_LT(Vec3Length(&cross), 1e-3f);
    }
}

// ---------------------------------------------------------------------------
// Inverse

TEST(MathInverse, InverseTimesMatrixIsIdentity)
{
    MATRIX s, r, t, view, proj;
    MatrixScaling(&s, 2, 0.5f, 3);
    MatrixRotationYawPitchRoll(&r, 0.4f, -1.1f, 2.2f);
    MatrixTranslation(&t, -7, 3, 12);
    // A camera far out on a large track, with a short near plane.
    VECTOR3 eye(3900, 2700, 20), at(3905, 2703, 18), up(0, 0, 1);
    MatrixLookAtLH(&view, &eye, &at, &up);
    MatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, 0.1f, 1000);
    const MATRIX general(2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 1, 0, 3, 2, 1, 5);  // determinant -2

    struct Case { const char* name; MATRIX m; float eps; };
    const Case cases[] = {
        {"identity", Identity(), kEps},
        {"scale rotate translate", s * r * t, 1e-4f},
        {"perspective", proj, 1e-4f},
        {"general", general, 1e-4f},
    };
    for (const Case& c : cases) {
        MATRIX inv;
        ASSERT_EQ(MatrixInverse(&inv, nullptr, &c.m), &inv) << c.name;
        EXPECT_TRUE(ProductIsIdentity(c.m, inv, c.eps)) << c.name;
        EXPECT_TRUE(ProductIsIdentity(inv, c.m, c.eps)) << c.name;
    }

    // A far-out view-projection is badly conditioned but not singular: its
    // inverse brings the frustum's near and far centres back to world space.
    MATRIX vp = view * proj, invVp;
    ASSERT_NE(MatrixInverse(&invVp, nullptr, &vp), nullptr);
    VECTOR3 dir = at - eye;
    Vec3Normalize(&dir, &dir);
    EXPECT_TRUE(Near(Point({0, 0, 0}, invVp), eye + dir * 0.1f, 1e-2f));
    // Depth at the far plane is resolved coarsely in float: allow a unit or two.
    EXPECT_TRUE(Near(Point({0, 0, 1}, invVp), eye + dir * 1000.0f, 2.0f));

    MATRIX inv;
    float det = 0;
    MatrixInverse(&inv, &det, &s);
    EXPECT_FLOAT_EQ(det, 3.0f);
    MatrixInverse(&inv, &det, &general);
    EXPECT_FLOAT_EQ(det, MatrixDeterminant(&general));
    EXPECT_NEAR(det, -2.0f, 1e-4f);
    // out may alias the input.
    MATRIX alias = s * r * t;
    MatrixInverse(&alias, nullptr, &alias);
    EXPECT_TRUE(Near(alias * (s * r * t), Identity(), 1e-4f));
}

TEST(MathInverse, SingularGivesNullAndLeavesOutAlone)
{
    MATRIX flat, shadow;
    MatrixScaling(&flat, 1, 0, 1);
    VECTOR4 sun(0.3f, -0.5f, 0.81f, 0);
    PLANE level(0, 0, -1, 0.5f);
    MatrixShadow(&shadow, &sun, &level);
    // On a tilted plane rounding leaves a determinant that is tiny but not zero.
    MATRIX tilted;
    PLANE slope(0.3f, 0.4f, 0.5f, 1.7f);
    MatrixShadow(&tilted, &sun, &slope);

    struct Case { const char* name; MATRIX m; };
    const Case cases[] = {
        {"zero", MATRIX()},
        {"flattening scale", flat},
        {"dependent rows", MATRIX(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 2, 1)},
        {"shadow projection", shadow},
        {"shadow projection, rounded", tilted},
        {"tiny but singular", MATRIX(1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 1e-3f, 1e-3f, 0, 0, 0, 0, 0, 1e-3f)},
    };
    for (const Case& c : cases) {
        MATRIX out = Identity();
        EXPECT_EQ(MatrixInverse(&out, nullptr, &c.m), nullptr) << c.name;
        EXPECT_TRUE(MatrixIsIdentity(&out)) << c.name;
    }

    // Uniformly tiny scale is not singular.
    MATRIX tiny, inv;
    MatrixScaling(&tiny, 1e-4f, 1e-4f, 1e-4f);
    EXPECT_NE(MatrixInverse(&inv, nullptr, &tiny), nullptr);
    EXPECT_NEAR(inv._11, 1e4f, 1.0f);
}

// ---------------------------------------------------------------------------
// Quaternions

TEST(MathQuaternion, MultiplyIsFirstThenSecond)
{
    QUATERNION q1 = QuatAxis({0, 0, 1}, ToRadian(90));
    QUATERNION q2 = QuatAxis({1, 0, 0}, ToRadian(90));
    QUATERNION q;
    QuaternionMultiply(&q, &q1, &q2);
    // x turns to y about z, then y turns to z about x.
    EXPECT_TRUE(Near(Point({1, 0, 0}, FromQuat(q)), {0, 0, 1}));
    EXPECT_TRUE(Near(FromQuat(q), FromQuat(q1) * FromQuat(q2)));
    EXPECT_TRUE(SameRotation(q1 * q2, q));

    QUATERNION a = QuatAxis({1, 2, 3}, 0.7f), b = QuatAxis({-2, 0, 1}, 2.9f);
    EXPECT_TRUE(Near(FromQuat(a * b), FromQuat(a) * FromQuat(b)));
}

TEST(MathQuaternion, ConjugateAndInverse)
{
    QUATERNION q(1, -2, 3, 4), conj, inv, product, unit;
    QuaternionConjugate(&conj, &q);
    EXPECT_EQ(conj, QUATERNION(-1, 2, -3, 4));
    QuaternionInverse(&inv, &q);
    QuaternionMultiply(&product, &q, &inv);
    EXPECT_NEAR(product.x, 0, kEps);
    EXPECT_NEAR(product.y, 0, kEps);
    EXPECT_NEAR(product.z, 0, kEps);
    EXPECT_NEAR(product.w, 1, kEps);
    QuaternionNormalize(&unit, &q);
    EXPECT_NEAR(QuaternionLength(&unit), 1, kEps);
    // The conjugate of a unit quaternion undoes its rotation.
    QuaternionConjugate(&conj, &unit);
    EXPECT_TRUE(Near(FromQuat(unit) * FromQuat(conj), Identity()));
}

TEST(MathQuaternion, MatrixRoundTripIncludingHalfTurns)
{
    struct Case { VECTOR3 axis; float degrees; };
    const Case cases[] = {
        {{0, 0, 1}, 0},       {{0, 0, 1}, 90},      {{1, 2, 3}, 45},     {{1, 0, 0}, 180},
        {{0, 1, 0}, 180},     {{0, 0, 1}, 180},     {{1, 1, 0}, 180},    {{0.2f, -1, 0.4f}, 179.9f},
        {{-3, 1, 2}, 179.99f}, {{1, -1, 1}, -170},   {{0, 1, 1}, 270},    {{5, 0.1f, 0}, 359},
    };
    for (const Case& c : cases) {
        QUATERNION q = QuatAxis(c.axis, ToRadian(c.degrees));
        MATRIX m = FromQuat(q);
        QUATERNION back;
        QuaternionRotationMatrix(&back, &m);
        EXPECT_TRUE(SameRotation(back, q)) << c.degrees << " degrees";
        EXPECT_NEAR(QuaternionLength(&back), 1, kEps);
        EXPECT_TRUE(Near(FromQuat(back), m, 1e-4f)) << c.degrees << " degrees";
    }
    // The rotation of a product of single-axis matrices, the way scripts build orientations.
    MATRIX xyz = RotX(0.3f) * RotY(-1.2f) * RotZ(2.0f);
    QUATERNION q;
    QuaternionRotationMatrix(&q, &xyz);
    EXPECT_TRUE(Near(FromQuat(q), xyz));
}

TEST(MathQuaternion, SlerpEndpointsMidpointAndShortestArc)
{
    const QUATERNION a = QuatAxis({0, 0, 1}, 0), b = QuatAxis({0, 0, 1}, ToRadian(90));
    QUATERNION r;
    QuaternionSlerp(&r, &a, &b, 0);
    EXPECT_TRUE(SameRotation(r, a));
    QuaternionSlerp(&r, &a, &b, 1);
    EXPECT_TRUE(SameRotation(r, b));
    QuaternionSlerp(&r, &a, &b, 0.5f);
    EXPECT_TRUE(SameRotation(r, QuatAxis({0, 0, 1}, ToRadian(45))));
    EXPECT_NEAR(QuaternionLength(&r), 1, kEps);
    QuaternionSlerp(&r, &a, &b, 0.25f);
    EXPECT_TRUE(SameRotation(r, QuatAxis({0, 0, 1}, ToRadian(22.5f))));

    // -b is the same rotation as b; the path stays the short one.
    QUATERNION negB = -b;
    QuaternionSlerp(&r, &a, &negB, 0.5f);
    EXPECT_TRUE(SameRotation(r, QuatAxis({0, 0, 1}, ToRadian(45))));

    // 300 degrees apart one way is 60 the other: the midpoint is at -30.
    QUATERNION c = QuatAxis({0, 0, 1}, ToRadian(300));
    QuaternionSlerp(&r, &a, &c, 0.5f);
    EXPECT_TRUE(SameRotation(r, QuatAxis({0, 0, 1}, ToRadian(-30))));

    // Nearly equal inputs give a finite, unit result.
    QUATERNION d = QuatAxis({0, 0, 1}, 1e-4f);
    QuaternionSlerp(&r, &a, &d, 0.5f);
    EXPECT_TRUE(std::isfinite(r.w));
    EXPECT_NEAR(QuaternionLength(&r), 1, kEps);
}

TEST(MathQuaternion, AxisAngleRecovered)
{
    VECTOR3 axis;
    float angle = 0;
    QUATERNION q = QuatAxis({0, 3, 4}, 1.2f);
    QuaternionToAxisAngle(&q, &axis, &angle);
    EXPECT_TRUE(Near(axis, {0, 0.6f, 0.8f}));
    EXPECT_NEAR(angle, 1.2f, kEps);
    QUATERNION id;
    QuaternionIdentity(&id);
    QuaternionToAxisAngle(&id, &axis, &angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(std::isfinite(axis.x));
}

// ---------------------------------------------------------------------------
// Planes and vectors

TEST(MathPlane, FromPointsIsNotNormalised)
{
    struct Case { VECTOR3 p0, p1, p2; PLANE expected; };
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 4, 0}},
        {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {0, 0, 4, -4}},
        {{0, 0, 1}, {0, 2, 1}, {2, 0, 1}, {0, 0, -4, 4}},  // reversed winding flips the normal
        {{1, 1, 1}, {1, 4, 1}, {1, 1, 3}, {6, 0, 0, -6}},
    };
    for (const Case& c : cases) {
        PLANE p;
        PlaneFromPoints(&p, &c.p0, &c.p1, &c.p2);
        EXPECT_EQ(p, c.expected);
    }
    PLANE p(0, 0, 4, -4), n;
    VECTOR3 above(7, -3, 3);
    EXPECT_FLOAT_EQ(PlaneDotCoord(&p, &above), 8);
    PlaneNormalize(&n, &p);
    EXPECT_EQ(n, PLANE(0, 0, 1, -1));
    EXPECT_FLOAT_EQ(PlaneDotCoord(&n, &above), 2);
    EXPECT_FLOAT_EQ(PlaneDotNormal(&n, &above), 3);
    VECTOR4 h(7, -3, 3, 0);
    EXPECT_FLOAT_EQ(PlaneDot(&n, &h), 3);

    VECTOR3 point(1, 2, 3), normal(0, 2, 0);
    PlaneFromPointNormal(&p, &point, &normal);
    EXPECT_EQ(p, PLANE(0, 2, 0, -4));
}

TEST(MathPlane, LineIntersection)
{
    PLANE ground(0, 0, 1, -2);  // z = 2
    VECTOR3 a(1, 1, 0), b(3, 5, 4), hit;
    ASSERT_EQ(PlaneIntersectLine(&hit, &ground, &a, &b), &hit);
    EXPECT_TRUE(Near(hit, {2, 3, 2}));
    VECTOR3 c(5, 1, 0);  // parallel to the plane
    EXPECT_EQ(PlaneIntersectLine(&hit, &ground, &a, &c), nullptr);
}

TEST(MathVector, ZeroVectorsNormaliseToZero)
{
    VECTOR2 v2(0, 0), o2(1, 1);
    VECTOR3 v3, o3(1, 1, 1);
    VECTOR4 v4, o4(1, 1, 1, 1);
    QUATERNION q, oq(1, 1, 1, 1);
    PLANE p(0, 0, 0, 5), op;
    Vec2Normalize(&o2, &v2);
    Vec3Normalize(&o3, &v3);
    Vec4Normalize(&o4, &v4);
    QuaternionNormalize(&oq, &q);
    PlaneNormalize(&op, &p);
    EXPECT_EQ(o2, VECTOR2());
    EXPECT_EQ(o3, VECTOR3());
    EXPECT_EQ(o4, VECTOR4());
    EXPECT_EQ(oq, QUATERNION());
    EXPECT_EQ(op, PLANE());
    // A zero axis is no rotation rather than NaN.
    MATRIX none = RotAxis({0, 0, 0}, 1.0f);
    EXPECT_TRUE(MatrixIsIdentity(&none));
    EXPECT_TRUE(SameRotation(QuatAxis({0, 0, 0}, 1.0f), QUATERNION(0, 0, 0, 1)));
}

TEST(MathVector, CrossIsLeftHandedAxisCycleAndLerpIsLinear)
{
    VECTOR3 x(1, 0, 0), y(0, 1, 0), c;
    Vec3Cross(&c, &x, &y);
    EXPECT_EQ(c, VECTOR3(0, 0, 1));
    Vec3Cross(&c, &y, &x);
    EXPECT_EQ(c, VECTOR3(0, 0, -1));
    VECTOR3 a(1, 2, 3), b(5, -2, 7), l;
    Vec3Lerp(&l, &a, &b, 0.25f);
    EXPECT_EQ(l, VECTOR3(2, 1, 4));
    VECTOR3 n;
    Vec3Normalize(&n, &b);
    EXPECT_NEAR(Vec3Length(&n), 1, kEps);
    VECTOR2 u(3, 4), un;
    Vec2Normalize(&un, &u);
    EXPECT_FLOAT_EQ(un.x, 0.6f);
    EXPECT_FLOAT_EQ(un.y, 0.8f);
}

TEST(MathColour, PacksAndUnpacksArgb)
{
    COLORVALUE c(0xff804020u);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(c.r, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 32 / 255.0f);
    EXPECT_EQ(c.ToARGB(), 0xff804020u);
    EXPECT_EQ(COLORVALUE(2.0f, -1.0f, 0.5f, 1.0f).ToARGB(), 0xffff0080u);  // clamped, rounded
}
