// The demo sky skyscape0 drawn by the renderer on the headless GL device
// and read back: the dome's colours at the zenith and the horizon against
// the file's colour points, the sun where its orbit puts it, and the sky
// behind the scene: never over what is opaque, under what is blended.
#include "render/render_gl_fixture.h"

#include <cmath>

#include "render/render_nodes.h"
#include "sky/DynamicSky.h"

namespace
{
class SkyGLTest : public RenderGLTest
{
protected:
    std::vector<std::string> Effects() const override
    {
        return {"simple.fx", "error.fx", "shad2.fx", "sky.fx", "sun.fx", "skyscape_light.fx", "volume_cloud.fx"};
    }
    void SetUp() override
    {
        RenderGLTest::SetUp();
        const std::filesystem::path clouds =
            (std::filesystem::path(KOVRANT_TEST_DATA) / "../../../content/Data/Clouds").lexically_normal();
        for (const auto& entry : std::filesystem::directory_iterator(clouds)) {
            std::ifstream in(entry.path(), std::ios::binary);
            folder.Write("Data/Clouds/" + entry.path().filename().string(),
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        // Plain textures, so the pixels show the sky's own colours: a white
        // dome texture and an opaque red sun.
        folder.Write("Data/Textures/sky.tga", material_tree::Tga(2, 2, 0xFFFFFFFFu));
        folder.Write("Data/Textures/sun.tga", material_tree::Tga(2, 2, 0xFFFF0000u));
        previous = GetSkyscapeFactory();
        InstallDynamicSky();
        render->LoadSkyscape(0);
        sky = dynamic_cast<CPDynamicSky*>(render->GetSky());
        ASSERT_NE(sky, nullptr);
    }
    void TearDown() override
    {
        render->SetLevelViews(nullptr, nullptr);
        SetSkyscapeFactory(previous);
        RenderGLTest::TearDown();
    }
    // One frame seen from the origin toward the direction.
    std::vector<uint32_t> Look(const VECTOR3& direction, const VECTOR3& up)
    {
        camera.SetLookAt(VECTOR3(0, 0, 0), direction, up);
        camera.SetFieldOfView(ToRadian(60.0f));
        camera.BuildFrustum();
        render->SetLevelViews(&camera, &camera);
        Frame();
        return Pixels();
    }
    static void ExpectColour(uint32_t rgb, const VECTOR3& expected, float tolerance)
    {
        EXPECT_NEAR(float(rgb >> 16 & 0xff), expected.x, tolerance) << std::hex << rgb;
        EXPECT_NEAR(float(rgb >> 8 & 0xff), expected.y, tolerance) << std::hex << rgb;
        EXPECT_NEAR(float(rgb & 0xff), expected.z, tolerance) << std::hex << rgb;
    }

    SkyscapeFactory previous = nullptr;
    CPDynamicSky* sky = nullptr;
    CPPerspectiveCamera camera;
};
}

TEST_F(SkyGLTest, TheDomeShowsTheFilesColoursAtTheZenithAndTheHorizon)
{
    ASSERT_EQ(sky->GetBlocks().size(), 1u);
    const std::vector<VECTOR3>& p = sky->GetBlocks()[0].points;
    ASSERT_EQ(p.size(), 3u);
    const float rows = float(sky->GetRowsPerSpan());
    // Each ring is one step past the previous: the horizon one step from
    // point 0 toward point 1, the zenith one step past the last point.
    const VECTOR3 horizon = p[0] + (p[1] - p[0]) * (1.0f / rows);
    const VECTOR3 zenith = p[2] + (p[2] - p[1]) * (1.0f / rows);

    // Straight up: the zenith fills the middle of the screen.
    const std::vector<uint32_t> up = Look(VECTOR3(0, 0, 1), VECTOR3(0, 1, 0));
    ExpectColour(At(up, kSize / 2, kSize / 2), zenith, 3.0f);

    // Level, away from the sun: the pixel just above the middle row lies a
    // degree or so above the horizon ring, on the way to the next ring
    // (6.8 degrees up); below the horizon the dome draws nothing (in a level
    // the ground covers it).
    const VECTOR3 secondRing = p[0] + (p[1] - p[0]) * (2.0f / rows);
    const std::vector<uint32_t> level = Look(VECTOR3(0, -1, 0), VECTOR3(0, 0, 1));
    const uint32_t above = At(level, kSize / 2, kSize / 2 - 1);
    for (int c = 0; c < 3; ++c) {
        const float seen = float(above >> (16 - 8 * c) & 0xff);
        EXPECT_NEAR(seen, horizon[c], 0.25f * std::fabs(secondRing[c] - horizon[c]) + 1.5f)
            << std::hex << above << " component " << c;
    }
    EXPECT_EQ(At(level, kSize / 2, kSize - 4), 0u);
}

TEST_F(SkyGLTest, TheSunIsDrawnWhereItsOrbitPutsIt)
{
    // The fixture's sun orbits the x axis at 45 degrees: (0, 400 sin 45, 400 cos 45).
    const VECTOR3 toSun(0.0f, 0.70710677f, 0.70710677f);
    const std::vector<uint32_t> pixels = Look(toSun, VECTOR3(0, 0, 1));
    const uint32_t centre = At(pixels, kSize / 2, kSize / 2);
    EXPECT_EQ(centre >> 16, 0xFFu) << std::hex << centre << ": the red sun added onto the dome";
    const uint32_t beside = At(pixels, kSize / 2, kSize / 2 - 10);
    EXPECT_LT(beside >> 16, 0xF0u) << std::hex << beside << ": the dome beside the sun";
    EXPECT_NEAR(double(centre & 0xffff), double(beside & 0xffff), double(0x2020))
        << "the sun adds red only: green and blue are the dome's";
    ASSERT_EQ(sky->GetBodyCount(), 1u);
    const VECTOR3& place = sky->GetBody(0).GetPosition();
    EXPECT_NEAR(place.y, 282.8427f, 0.01f);
    EXPECT_NEAR(place.z, 282.8427f, 0.01f);
}

TEST_F(SkyGLTest, TheSkyFillsWhatTheOpaqueSceneLeftAndLiesUnderWhatIsBlended)
{
    // In pixels: a red quad over the left half that writes depth, and a blue
    // one at half alpha over the right half drawn blended after the sky.
    const char* flat = "// glfx 1\ntexture tex0;\n"
                       "technique T { pass P { Lighting = false; FogEnable = false; Texture[0] = <tex0>; } }\n";
    const char* veil = "// glfx 1\ntexture tex0;\n"
                       "technique T { pass P { Lighting = false; FogEnable = false; Texture[0] = <tex0>;\n"
                       "AlphaOp[0] = SelectArg1; AlphaArg1[0] = Texture;\n"
                       "AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; ZWriteEnable = false; } }\n";
    folder.Write("Data/Effects/flat.fx", flat);
    folder.Write("Data/Effects/veil.fx", veil);
    folder.Write("Data/Textures/halfblue.tga", material_tree::Tga(2, 2, 0x800000FFu));
    CPBaseCamera pixels;
    MATRIX ortho;
    MatrixOrthoOffCenterLH(&ortho, 0.0f, float(kSize), float(kSize), 0.0f, 0.0f, 1.0f);
    pixels.SetView(ortho);
    render->SetPassCamera(0, &pixels);
    render->SetPassCamera(22, &pixels);

    const VECTOR3 level(0, -1, 0), up(0, 0, 1);
    const std::vector<uint32_t> bare = Look(level, up);
    const uint32_t skyRight = At(bare, kSize - 8, 8);
    ASSERT_NE(At(bare, 8, 8), 0xFF0000u);

    std::vector<std::unique_ptr<render_test::TestMesh>> quads;
    quads.emplace_back(render_test::MakeQuad(materials->GetMaterial(0, "flat.fx", {"red.tga"}).Get(), 0, 0,
                                             kSize / 2, kSize));
    quads.emplace_back(render_test::MakeQuad(materials->GetMaterial(22, "veil.fx", {"halfblue.tga"}).Get(),
                                             kSize / 2, 0, kSize, kSize));
    for (const auto& quad : quads)
        render->GetRootBlock()->AddRenderObject(quad.get());
    const std::vector<uint32_t> scene = Look(level, up);
    EXPECT_EQ(At(scene, 8, 8), 0xFF0000u) << "the sky is not drawn over the opaque quad";
    const uint32_t veiled = At(scene, kSize - 8, 8);
    for (int c = 0; c < 3; ++c) {
        const float blue = c == 2 ? 255.0f : 0.0f;
        const float seen = float(veiled >> (16 - 8 * c) & 0xff);
        EXPECT_NEAR(seen, (float(skyRight >> (16 - 8 * c) & 0xff) + blue) * 0.5f, 2.0f)
            << std::hex << veiled << " component " << c << ": the sky under the blended quad";
    }
    render->SetPassCamera(0, nullptr);
    render->SetPassCamera(22, nullptr);
}
