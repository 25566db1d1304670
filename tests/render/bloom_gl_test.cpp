// The bloom and the motion blur on the headless GL device, read back as
// pixels: a bright quad glows into its neighbours and a dim one does not,
// the one-pass composite gives the pixels of the two blends, the blur leaves
// a still frame as it was and smears a moving one, and both come back after
// a device loss and reset.
#include "render/render_gl_fixture.h"

#include <cstdlib>

#include "render/Bloom.h"
#include "render/PlayerSpeed.h"
#include "render/render_nodes.h"

using render_test::MakeQuad;
using render_test::TestMesh;

namespace
{
// Quads drawn before the capture point, in pixels.
constexpr int kSceneKey = 100;
// Drawn after the post-processing (the interface's passes).
constexpr int kOverlayKey = 200;

int Brightness(uint32_t rgb) { return int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF); }

class BloomGLTest : public RenderGLTest
{
protected:
    BloomGLTest()
    {
        // Large enough that the small 512 x 384 target is not much larger.
        width = 256;
        height = 192;
    }
    std::vector<std::string> Effects() const override
    {
        return {"simple.fx", "error.fx", "shad2.fx", "interface.fx", "bloom.fx", "bloom2.fx", "blur.fx"};
    }
    void SetUp() override
    {
        // The blur everywhere, the noise invisible, the grey below the glow's threshold.
        folder.Write("Data/Textures/blurmask_2.tga", material_tree::Tga(2, 2, 0xFFFFFFFFu));
        folder.Write("Data/Textures/noise.tga", material_tree::Tga(2, 2, 0x00000000u));
        folder.Write("Data/Textures/grey.tga", material_tree::Tga(2, 2, 0xFF808080u));
        folder.Write("Data/Textures/darkred.tga", material_tree::Tga(2, 2, 0xFF800000u));
        folder.Write("Data/Textures/darkblue.tga", material_tree::Tga(2, 2, 0xFF000080u));
        bloom = 1;
        blur = 1;
        RenderGLTest::SetUp();
        MATRIX ortho;
        MatrixOrthoOffCenterLH(&ortho, 0.0f, float(width), float(height), 0.0f, 0.0f, 1.0f);
        pixelView.SetView(ortho);
        render->SetPassCamera(kSceneKey, &pixelView);
        // A pass after the pixel camera's: the composite comes before it.
        render->SetPassCamera(kOverlayKey, &pixelView);
    }
    void TearDown() override
    {
        SetPlayerVelocitySource(nullptr);
        RenderGLTest::TearDown();
        bloom = savedBloom;
        blur = savedBlur;
    }
    void BeforeMaterialsGo() override { meshes.clear(); }

    void Quad(const char* texture, float x0, float y0, float x1, float y1)
    {
        meshes.emplace_back(MakeQuad(materials->GetMaterial(kSceneKey, "interface.fx", {texture}).Get(), x0, y0, x1, y1));
        render->GetRootBlock()->AddRenderObject(meshes.back().get());
    }
    // A white square in the middle and a grey one at the left.
    std::vector<uint32_t> BrightAndDimFrame()
    {
        Quad("white.tga", 112, 80, 144, 112);
        Quad("grey.tga", 24, 80, 56, 112);
        Frame();
        return Pixels();
    }
    // Red on the left quarter, blue on the rest, both too dark to glow.
    std::vector<uint32_t> EdgeFrame()
    {
        Quad("darkred.tga", 0, 0, 64, 192);
        Quad("darkblue.tga", 64, 0, 256, 192);
        Frame();
        return Pixels();
    }
    CPBloom* Bloom() const { return render->GetBloom(); }

    int savedBloom = bloom, savedBlur = blur;
    // The scene's pass draws in pixels; the renderer holds it until it goes.
    CPBaseCamera pixelView;
    std::vector<std::unique_ptr<TestMesh>> meshes;
};
} // namespace

TEST_F(BloomGLTest, ABrightQuadGlowsIntoItsNeighboursOnlyWhileBloomIsOn)
{
    ASSERT_TRUE(Bloom()->CanGlow());
    struct Case {
        int bloomSetting;
        bool glows;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bloomSetting);
        bloom = c.bloomSetting;
        const std::vector<uint32_t> pixels = BrightAndDimFrame();
        // Inside the quads the picture stays what was drawn.
        EXPECT_EQ(At(pixels, 128, 96), 0xFFFFFFu);
        EXPECT_LE(std::abs(Brightness(At(pixels, 40, 96)) - 3 * 0x80), 3);
        // Just outside the white quad, on every side.
        for (auto [x, y] : {std::pair{145, 96}, {110, 96}, {128, 113}, {128, 78}}) {
            if (c.glows)
                EXPECT_GT(Brightness(At(pixels, x, y)), 30) << x << "," << y;
            else
                EXPECT_EQ(At(pixels, x, y), 0u) << x << "," << y;
        }
        // The grey is below the glow's threshold, and the glow fades out.
        EXPECT_LE(Brightness(At(pixels, 59, 96)), 3);
        EXPECT_LE(Brightness(At(pixels, 128, 10)), 3);
        EXPECT_LE(Brightness(At(pixels, 200, 96)), 3);
    }
}

TEST_F(BloomGLTest, TheOnePassCompositeGivesThePixelsOfTheGlowAndTheNoiseBlendedOneByOne)
{
    // A noise that shows: greys and alphas that differ texel by texel.
    material_tree::Bytes noise = material_tree::Tga(4, 4, 0);
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t grey = uint8_t(i * 15), alpha = uint8_t(0x10 + 0x0C * i);
        for (size_t c = 0; c < 4; ++c)
            noise[18 + 4 * i + c] = c < 3 ? grey : alpha;
    }
    folder.Write("Data/Textures/noise.tga", noise);
    ASSERT_EQ(Bloom()->Restore(render->GetDevice()), S_OK);
    blur = 0;
    ASSERT_TRUE(Bloom()->ComposesInOnePass());
    const std::vector<uint32_t> onePass = BrightAndDimFrame();
    Bloom()->SetOnePassComposite(false);
    const std::vector<uint32_t> blended = BrightAndDimFrame();
    Bloom()->SetOnePassComposite(true);
    ASSERT_EQ(onePass.size(), blended.size());
    int most = 0;
    for (size_t i = 0; i < onePass.size(); ++i)
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int(onePass[i] >> shift & 0xFF) - int(blended[i] >> shift & 0xFF)));
    EXPECT_LE(most, 2) << "the blends round to 8 bits after each step";
    // And both show the glow and the noise.
    EXPECT_GT(Brightness(At(onePass, 145, 96)), 30);
    EXPECT_LT(Brightness(At(onePass, 10, 10)), Brightness(At(onePass, 230, 170))) << "the noise shows where it is strong";
}

TEST_F(BloomGLTest, TheBlurLeavesAStillFrameAsItWasAndSmearsAFastOne)
{
    bloom = 0;
    const std::vector<uint32_t> plain = EdgeFrame();
    ASSERT_EQ(At(plain, 63, 96), 0x800000u);
    ASSERT_EQ(At(plain, 64, 96), 0x000080u);

    // No level: speed ratio 0, and every pixel is what it was.
    bloom = 1;
    const std::vector<uint32_t> still = EdgeFrame();
    EXPECT_FLOAT_EQ(Bloom()->GetLastSpeedRatio(), 0.0f);
    ASSERT_EQ(still.size(), plain.size());
    int changed = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        changed += Brightness(still[i] ^ plain[i]) > 6;
    EXPECT_EQ(changed, 0);

    // At 25 units per second and more: full strength. Left of the middle the
    // streaks run sideways: the red next to the edge takes in the blue
    // nearer the middle. The middle of the screen does not move.
    SetPlayerVelocitySource([](VECTOR3& v) {
        v = VECTOR3(30.0f, 0.0f, 0.0f);
        return true;
    });
    const std::vector<uint32_t> fast = EdgeFrame();
    EXPECT_FLOAT_EQ(Bloom()->GetLastSpeedRatio(), 1.0f);
    const uint32_t mixed = At(fast, 62, 96);
    EXPECT_GT((mixed >> 16) & 0xFF, 8u) << std::hex << mixed;
    EXPECT_GT(mixed & 0xFF, 8u) << std::hex << mixed;
    EXPECT_EQ(At(fast, 128, 96), 0x000080u);
}

TEST_F(BloomGLTest, BothTargetsComeBackAfterADeviceLossAndReset)
{
    const GfxTexture* before = Bloom()->GetSmallTarget(0);
    ASSERT_TRUE(Bloom()->CanGlow());
    ASSERT_TRUE(Bloom()->CanCapture());
    render->GetDevice()->SimulateDeviceLoss(true);
    Frame();
    EXPECT_FALSE(render->WasLastFrameDrawn());
    render->RestoreDevice();
    ASSERT_EQ(render->GetDevice()->TestCooperativeLevel(), S_OK) << "nothing of the bloom blocked the reset";
    EXPECT_TRUE(Bloom()->CanGlow());
    EXPECT_TRUE(Bloom()->CanCapture());
    EXPECT_NE(Bloom()->GetSmallTarget(0), nullptr);
    EXPECT_NE(Bloom()->GetSmallTarget(0), before);
    GfxSurfaceDesc desc;
    ASSERT_EQ(Bloom()->GetBlurTarget()->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, uint32_t(width));
    EXPECT_EQ(desc.Height, uint32_t(height));

    const std::vector<uint32_t> pixels = BrightAndDimFrame();
    EXPECT_EQ(At(pixels, 128, 96), 0xFFFFFFu);
    EXPECT_GT(Brightness(At(pixels, 145, 96)), 30);
}
