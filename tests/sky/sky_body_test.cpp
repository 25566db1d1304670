// Sky bodies: the orientation, the orbit and the face-the-centre rotations
// on the math library's conventions (known values and the properties every
// place must keep), the quad, its alpha, effects and textures.
#include "sky_fixture.h"

#include <cmath>

#include "sky/SkyBody.h"

using sky_test::SkyTest;

namespace
{
constexpr float kDegrees = 0.017453292f;

VECTOR3 Through(const VECTOR3& v, const MATRIX& m)
{
    VECTOR3 out;
    Vec3TransformCoord(&out, &v, &m);
    return out;
}

VECTOR3 Turned(const VECTOR3& v, const MATRIX& m)
{
    VECTOR3 out;
    Vec3TransformNormal(&out, &v, &m);
    return out;
}

void ExpectNear(const VECTOR3& a, const VECTOR3& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

VECTOR3 Normalised(const VECTOR3& v)
{
    VECTOR3 out;
    Vec3Normalize(&out, &v);
    return out;
}

// A body of half-size 20 on radius 400 (no files: nothing to load).
SkyBody* Body(SkyBody& body, const VECTOR3& axis, float phaseDegrees, float orbitDegrees, float scale = 1.0f)
{
    body.SetAxis(axis);
    body.SetHalfSizeRadiusPhase(400.0f, phaseDegrees * kDegrees);
    body.BuildQuad(20.0f);
    body.SetOrbitAngle(orbitDegrees * kDegrees);
    body.SetScale(scale);
    body.Draw(0.0f);
    return &body;
}
}

TEST_F(SkyTest, TheOrientationTakesPlusZOntoTheAxis)
{
    struct Case {
        VECTOR3 axis;
        MATRIX expected; // zero: only the property is checked
    } cases[] = {
        {VECTOR3(0, 0, 1), MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {VECTOR3(0, 0, -3), MATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1)}, // half a turn about x
        {VECTOR3(1, 0, 0), MATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1)},   // a quarter turn about y
        {VECTOR3(0, 2, 0), MATRIX()},
        {VECTOR3(1, 1, 1), MATRIX()},
        {VECTOR3(0.3f, -1, 0.2f), MATRIX()},
        {VECTOR3(0, 0, 0), MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)}, // taken as +z
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis.x << " " << c.axis.y << " " << c.axis.z);
        SkyBody body;
        body.SetAxis(c.axis);
        const MATRIX& o = body.GetOrientation();
        ExpectNear(Through(VECTOR3(0, 0, 1), o), body.GetAxis());
        EXPECT_NEAR(Vec3Length(&body.GetAxis()), 1.0f, 1e-6f);
        EXPECT_NEAR(MatrixDeterminant(&o), 1.0f, 1e-5f) << "a rotation, never a mirror";
        if (c.expected != MATRIX()) {
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(o(r, k), c.expected(r, k), 1e-6f) << r << k;
        }
    }
}

TEST_F(SkyTest, WhereABodyLiesOnItsOrbit)
{
    struct Case {
        const char* what;
        VECTOR3 axis;
        float phase, orbit;
        VECTOR3 expected; // zero: opposite the orientation's image of +x
    } cases[] = {
        {"orbit 45 about x (the fixture)", VECTOR3(1, 0, 0), 0, 45, VECTOR3(0, 282.8427f, 282.8427f)},
        {"orbit 90 about x: on the y axis", VECTOR3(1, 0, 0), 0, 90, VECTOR3(0, 400, 0)},
        {"orbit = phase about x: the zenith", VECTOR3(1, 0, 0), 30, 30, VECTOR3(0, 0, 400)},
        {"orbit = phase about z", VECTOR3(0, 0, 1), 10, 10, VECTOR3()},
        {"orbit = phase about a slanted axis", VECTOR3(0.3f, -1, 0.2f), 20, 20, VECTOR3()},
        {"orbit = phase about -y", VECTOR3(0, -1, 0), 0, 0, VECTOR3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkyBody body;
        Body(body, c.axis, c.phase, c.orbit);
        const VECTOR3 expected =
            c.expected != VECTOR3() ? c.expected : -Through(VECTOR3(1, 0, 0), body.GetOrientation()) * 400.0f;
        ExpectNear(body.GetPosition(), expected, 1e-2f);
        EXPECT_NEAR(Vec3Length(&body.GetPosition()), 400.0f, 1e-2f) << "on the orbit's radius";
    }
}

TEST_F(SkyTest, TheQuadFacesTheCentreWhereverTheBodyIs)
{
    // Orbit angles around the whole circle about x, so the body passes the
    // zenith, the y axis (straight above the centre's side) and below.
    for (float orbit = 0.0f; orbit < 360.0f; orbit += 22.5f) {
        SCOPED_TRACE(orbit);
        SkyBody body;
        Body(body, VECTOR3(1, 0, 0), 0.0f, orbit, 2.0f);
        const VECTOR3 position = body.GetPosition();
        const VECTOR3 toCentre = Normalised(-position);
        const MATRIX& world = body.GetWorld();
        ExpectNear(Normalised(Turned(VECTOR3(0, 1, 0), world)), toCentre); // the face toward the centre
        const std::vector<CPVertex>& quad = body.GetDrawnVertices();
        ASSERT_EQ(quad.size(), 4u);
        VECTOR3 middle;
        for (const CPVertex& v : quad)
            middle += VECTOR3(v.x, v.y, v.z) * 0.25f;
        ExpectNear(middle, position, 1e-2f);
        const VECTOR3 edge(quad[1].x - quad[0].x, quad[1].y - quad[0].y, quad[1].z - quad[0].z);
        EXPECT_NEAR(Vec3Length(&edge), 80.0f, 1e-2f) << "2 x half-size 20 x scale 2";
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                ASSERT_TRUE(std::isfinite(world(r, k)));
    }

    // The fixture's place: the quad's own z axis points up the sky.
    SkyBody body;
    Body(body, VECTOR3(1, 0, 0), 0.0f, 45.0f);
    ExpectNear(Normalised(Turned(VECTOR3(0, 0, 1), body.GetWorld())), VECTOR3(0, -0.70710677f, 0.70710677f));

    // Scale 0 collapses the quad onto its place.
    SkyBody point;
    Body(point, VECTOR3(1, 0, 0), 0.0f, 45.0f, 0.0f);
    for (const CPVertex& v : point.GetDrawnVertices())
        ExpectNear(VECTOR3(v.x, v.y, v.z), point.GetPosition(), 1e-2f);
}

TEST_F(SkyTest, TheQuadItsAlphaEffectsAndTextures)
{
    const material_tree::Bytes red = material_tree::Tga(2, 2, 0xFFFF0000u);
    WriteFile("Data/Textures/a.tga", std::string(red.begin(), red.end()));
    WriteFile("Data/Textures/b.tga", std::string(red.begin(), red.end()));
    WriteFile("Data/Effects/one.fx", render_test::kPlainEffect);

    SkyBody body;
    body.SetEffectNames("data\\effects\\missing.fx", "data\\effects\\one.fx");
    body.AppendTextureName("data\\textures\\a.tga");
    body.AppendTextureName("data\\textures\\b.tga");
    body.BuildQuad(5.0f);
    const std::vector<CPVertex>& source = body.GetSourceVertices();
    ASSERT_EQ(source.size(), 4u);
    const float corners[4][4] = {{-5, -5, 0, 0}, {5, -5, 1, 0}, {5, 5, 1, 1}, {-5, 5, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(VECTOR3(source[i].x, source[i].y, source[i].z), VECTOR3(corners[i][0], 0, corners[i][1]));
        EXPECT_EQ(source[i].u0, corners[i][2]);
        EXPECT_EQ(source[i].v0, corners[i][3]);
        EXPECT_EQ(VECTOR3(source[i].nx, source[i].ny, source[i].nz), VECTOR3(1, 1, 1));
        EXPECT_EQ(source[i].diffuse, 0xFF000014u);
    }
    EXPECT_EQ(body.GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_NE(body.GetTexture(), nullptr) << "texture 0";
    EXPECT_NE(body.GetEffect(), nullptr) << "the second effect";
    EXPECT_EQ(body.GetEffectIndex(), 0);

    // Alpha changes the alpha byte of the drawn vertices only, and survives
    // the draw's upload.
    body.SetAlpha(0x40);
    body.SetScale(1.0f);
    body.SetHalfSizeRadiusPhase(100.0f, 0.0f);
    Device()->ClearTrace();
    Device()->BeginScene();
    EXPECT_EQ(body.Draw(0.0f), S_OK);
    Device()->EndScene();
    ASSERT_EQ(Draws().size(), 1u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(sky_test::DiffuseOf(*Draws()[0], i), 0x40000014u);
    EXPECT_EQ(body.GetSourceVertices()[0].diffuse, 0xFF000014u) << "the source keeps its colour";

    // Effects by index, out-of-range indexes taken as the nearer one.
    struct Select {
        int index, expected;
        bool loaded;
    } selects[] = {{1, 1, true}, {0, 0, false}, {-3, 0, false}, {5, 1, true}};
    for (const Select& s : selects) {
        body.SelectEffect(s.index);
        EXPECT_EQ(body.GetEffectIndex(), s.expected) << s.index;
        EXPECT_EQ(body.GetEffect() != nullptr, s.loaded) << s.index;
    }

    // Two names alternate; each step loads the texture it lands on.
    GfxTexture* previous = body.GetTexture();
    for (int expected : {1, 0, 1}) {
        body.NextTexture();
        EXPECT_EQ(body.GetTextureIndex(), expected);
        EXPECT_NE(body.GetTexture(), previous);
        previous = body.GetTexture();
    }
    SkyBody bare;
    bare.BuildQuad(1.0f);
    bare.NextTexture();
    EXPECT_EQ(bare.GetTextureIndex(), 0) << "no names: nothing to step to";
    EXPECT_EQ(bare.GetTexture(), nullptr);
}
