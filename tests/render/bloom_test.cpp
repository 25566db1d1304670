// The bloom and the motion blur on the recording device: which steps run by
// the settings, what a missing piece skips, the ping-pong of the glow, the
// quads' corners, the speed the blur follows, and the targets around a reset.
#include "render/render_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "render/Bloom.h"
#include "render/PlayerSpeed.h"
#include "render/material_tree.h"

using render_test::LogLines;
using render_test::RenderTest;

namespace
{

const char* const kBloomFiles[] = {"Data/Effects/bloom.fx", "Data/Effects/bloom2.fx", "Data/Effects/blur.fx",
                                   "Data/Textures/blurmask_2.tga", "Data/Textures/noise.tga"};

// The post-processing draws of one frame with passes 100, 150 and 200: the
// screen-vertex draws between the first two passes (the capture) and between
// the last two (the composite), but those into the screen-sized noise.
struct PostDraws {
    std::vector<const GfxTraceEntry*> capture, composite, screenNoise;
};

GfxBaseTexture* TargetTexture(const GfxTraceEntry& draw)
{
    return draw.state->renderTarget ? draw.state->renderTarget->GetContainer() : nullptr;
}

class BloomTest : public RenderTest
{
protected:
    BloomTest()
    {
        const std::filesystem::path effects =
            (std::filesystem::path(KOVRANT_TEST_DATA) / "../../../content/Data/Effects").lexically_normal();
        for (const char* name : {"bloom.fx", "bloom2.fx", "blur.fx"}) {
            std::ifstream in(effects / name, std::ios::binary);
            EXPECT_TRUE(in) << name;
            WriteFile(std::string("Data/Effects/") + name,
                      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        const material_tree::Bytes grey = material_tree::Tga(2, 2, 0x20808080u);
        WriteFile("Data/Textures/noise.tga", std::string(grey.begin(), grey.end()));
        WriteFile("Data/Textures/blurmask_2.tga", std::string(grey.begin(), grey.end()));
        bloom = 1;
        blur = 1;
    }
    ~BloomTest() override
    {
        SetPlayerVelocitySource(nullptr);
        g_TimeScale = m_savedTimeScale;
    }

    CPBloom* Bloom() const { return m_render->GetBloom(); }

    PostDraws Frame()
    {
        for (int key : {100, 150, 200})
            Submit(Material(key).Get(), float(key));
        Device()->ClearTrace();
        ++g_FrameCount;
        m_render->Update();
        PostDraws out;
        int passesSeen = 0;
        for (const GfxTraceEntry& e : Device()->GetTrace()) {
            if (e.call == GfxCall::DrawIndexedPrimitive)
                ++passesSeen;
            else if (e.call == GfxCall::DrawPrimitiveUP && Bloom()->GetScreenNoise() &&
                     TargetTexture(e) == Bloom()->GetScreenNoise())
                out.screenNoise.push_back(&e);
            else if (e.call == GfxCall::DrawPrimitiveUP && passesSeen == 1)
                out.capture.push_back(&e);
            else if (e.call == GfxCall::DrawPrimitiveUP && passesSeen == 2)
                out.composite.push_back(&e);
        }
        return out;
    }

    float m_savedTimeScale = g_TimeScale;
};

} // namespace

TEST_F(BloomTest, TheStepsRunByTheSettingsAndTheBlurIsLoadedOnlyWhenItIsOn)
{
    struct Case {
        int bloom, blur;
        size_t captureDraws, compositeDraws;
        bool blurLoaded;
    } cases[] = {
        // The capture: the blur pass and the blurred frame over the screen.
        // The composite: two glow passes, then the glow and the noise over
        // the screen in one pass.
        {1, 1, 2, 3, true},
        {1, 0, 0, 3, false},
        {0, 1, 0, 0, true},
        {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bloom) + " " + std::to_string(c.blur));
        bloom = c.bloom;
        blur = c.blur;
        // The blur's resources are loaded at start by the setting then.
        if (m_render)
            ASSERT_TRUE(Restart());
        else
            ASSERT_TRUE(Start());
        EXPECT_EQ(Bloom()->CanCapture(), c.blurLoaded);
        EXPECT_EQ(Bloom()->GetBlurTarget() != nullptr, c.blurLoaded);
        const PostDraws draws = Frame();
        EXPECT_EQ(draws.capture.size(), c.captureDraws);
        EXPECT_EQ(draws.composite.size(), c.compositeDraws);
    }
}

TEST_F(BloomTest, NoDrawReadsTheTargetItDrawsIntoAndTheGlowPingPongs)
{
    ASSERT_TRUE(Start());
    const PostDraws draws = Frame();
    ASSERT_EQ(draws.capture.size(), 2u);
    ASSERT_EQ(draws.composite.size(), 3u);
    std::vector<const GfxTraceEntry*> all = draws.capture;
    all.insert(all.end(), draws.composite.begin(), draws.composite.end());
    GfxSurface* backBuffer = nullptr;
    ASSERT_EQ(Device()->GetRenderTarget(0, &backBuffer), S_OK);
    for (const GfxTraceEntry* draw : all) {
        for (GfxBaseTexture* texture : draw->state->textures)
            EXPECT_TRUE(!texture || texture != TargetTexture(*draw));
        // Into a target of its own, nothing is drawn with the frame's depth.
        if (draw->state->renderTarget != backBuffer) {
            EXPECT_EQ(draw->state->depthStencil, nullptr);
        }
    }
    backBuffer->Release();

    // The capture blurs the copy into the blur target, then lays that over the frame.
    EXPECT_EQ(TargetTexture(*draws.capture[0]), Bloom()->GetBlurTarget());
    EXPECT_EQ(draws.capture[0]->state->textures[0], Bloom()->GetCopyTarget());
    EXPECT_EQ(draws.capture[1]->state->textures[0], Bloom()->GetBlurTarget());
    // The first glow step reads target 0 into 1, the second 1 into 0, which
    // then goes over the frame.
    EXPECT_EQ(TargetTexture(*draws.composite[0]), Bloom()->GetSmallTarget(1));
    EXPECT_EQ(draws.composite[0]->state->textures[0], Bloom()->GetSmallTarget(0));
    EXPECT_EQ(TargetTexture(*draws.composite[1]), Bloom()->GetSmallTarget(0));
    EXPECT_EQ(draws.composite[1]->state->textures[0], Bloom()->GetSmallTarget(1));
    // The last pass writes the frame from its copy, the glow and the
    // screen-sized noise, the copy and the noise texel for pixel.
    const GfxTraceEntry& composite = *draws.composite[2];
    ASSERT_TRUE(Bloom()->ComposesInOnePass());
    EXPECT_NE(composite.state->program, nullptr);
    EXPECT_EQ(composite.state->RS(GFXRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(composite.state->textures[0], Bloom()->GetCopyTarget());
    EXPECT_EQ(composite.state->textures[1], Bloom()->GetSmallTarget(0));
    EXPECT_EQ(composite.state->textures[2], Bloom()->GetScreenNoise());
    EXPECT_EQ(composite.state->SS(0, GFXSAMP_MINFILTER), uint32_t(GFXTEXF_POINT));
    EXPECT_EQ(composite.state->SS(1, GFXSAMP_MINFILTER), uint32_t(GFXTEXF_LINEAR));
    EXPECT_EQ(composite.state->SS(2, GFXSAMP_MINFILTER), uint32_t(GFXTEXF_POINT));
    // The noise is stretched over the screen once, replacing what is there.
    ASSERT_NE(Bloom()->GetScreenNoise(), nullptr);
    ASSERT_EQ(draws.screenNoise.size(), 1u);
    EXPECT_EQ(draws.screenNoise[0]->state->RS(GFXRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(draws.screenNoise[0]->state->depthStencil, nullptr);
    EXPECT_EQ(Frame().screenNoise.size(), 0u);

    // Without the one pass: the glow over the screen added squared, then
    // the noise laid by its alpha, texel for pixel.
    Bloom()->SetOnePassComposite(false);
    const PostDraws blended = Frame();
    ASSERT_EQ(blended.composite.size(), 4u);
    EXPECT_EQ(blended.composite[2]->state->textures[0], Bloom()->GetSmallTarget(0));
    EXPECT_EQ(blended.composite[2]->state->RS(GFXRS_SRCBLEND), uint32_t(GFXBLEND_SRCCOLOR));
    EXPECT_EQ(blended.composite[2]->state->RS(GFXRS_DESTBLEND), uint32_t(GFXBLEND_ONE));
    EXPECT_EQ(blended.composite[3]->state->RS(GFXRS_SRCBLEND), uint32_t(GFXBLEND_SRCALPHA));
    EXPECT_EQ(blended.composite[3]->state->RS(GFXRS_DESTBLEND), uint32_t(GFXBLEND_INVSRCALPHA));
    EXPECT_EQ(blended.composite[3]->state->textures[0], Bloom()->GetScreenNoise());
    EXPECT_EQ(blended.composite[3]->state->RS(GFXRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(blended.composite[3]->state->SS(0, GFXSAMP_MINFILTER), uint32_t(GFXTEXF_POINT));
    Bloom()->SetOnePassComposite(true);

    // Afterwards the frame's states are back and no target stays bound.
    const GfxDeviceState& s = Device()->GetState();
    EXPECT_EQ(s.RS(GFXRS_ZENABLE), 1u);
    EXPECT_EQ(s.RS(GFXRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(s.fvf, GFXFVF_SCENEVERTEX);
    EXPECT_EQ(s.program, nullptr);
    for (uint32_t stage = 0; stage < 3; ++stage)
        EXPECT_EQ(s.textures[stage], nullptr) << stage;
    EXPECT_EQ(s.SS(2, GFXSAMP_ADDRESSU), uint32_t(GFXTADDRESS_WRAP)) << "the composite's sampler states are put back";
}

TEST_F(BloomTest, TheQuadsCoverTheBackBufferAndTheSmallTarget)
{
    ASSERT_TRUE(Start());
    EXPECT_FLOAT_EQ(Bloom()->GetScreenRight(), 639.5f);
    EXPECT_FLOAT_EQ(Bloom()->GetScreenBottom(), 479.5f);
    const PostDraws draws = Frame();
    ASSERT_EQ(draws.composite.size(), 3u);
    struct Corner {
        const GfxTraceEntry* draw;
        float right, bottom;
    } corners[] = {{draws.capture[0], 639.5f, 479.5f},   {draws.composite[0], 199.5f, 149.5f},
                   {draws.composite[1], 199.5f, 149.5f}, {draws.composite[2], 639.5f, 479.5f}};
    for (const Corner& c : corners) {
        ASSERT_EQ(c.draw->vertices.size(), 4u * sizeof(CPScreenVertex));
        EXPECT_FLOAT_EQ(c.draw->VertexFloat(0, 0), c.right);
        EXPECT_FLOAT_EQ(c.draw->VertexFloat(1, 4), c.bottom);
        EXPECT_FLOAT_EQ(c.draw->VertexFloat(2, 0), -0.5f);
        EXPECT_FLOAT_EQ(c.draw->VertexFloat(2, 4), -0.5f);
    }
}

TEST_F(BloomTest, AMissingPieceSkipsItsOwnStepOnly)
{
    struct Case {
        const char* name;
        const char* missing; // a file, or null
        bool targetsRefused;
        size_t captureDraws, compositeDraws;
    } cases[] = {
        {"no bloom.fx", "Data/Effects/bloom.fx", false, 2, 1},
        {"no bloom2.fx", "Data/Effects/bloom2.fx", false, 2, 1},
        {"no blur.fx", "Data/Effects/blur.fx", false, 0, 3},
        {"no blur mask", "Data/Textures/blurmask_2.tga", false, 0, 3},
        {"no noise", "Data/Textures/noise.tga", false, 2, 3},
        {"targets the device refuses", nullptr, true, 0, 1},
    };
    const GfxCaps defaults;
    for (const char* file : kBloomFiles)
        std::filesystem::copy_file(m_root / file, m_root / (std::string(file) + ".kept"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : kBloomFiles)
            std::filesystem::copy_file(m_root / (std::string(file) + ".kept"), m_root / file,
                                       std::filesystem::copy_options::overwrite_existing);
        if (c.missing)
            std::filesystem::remove(m_root / c.missing);
        GfxCaps caps = defaults;
        if (c.targetsRefused)
            caps.MaxTextureWidth = caps.MaxTextureHeight = 128;
        m_direct3d->SetCaps(caps);

        LogLines log;
        ASSERT_TRUE(m_render ? Restart() : Start());
        if (c.missing)
            EXPECT_EQ(log.Count(std::filesystem::path(c.missing).filename().string()), 1u);
        else
            EXPECT_GE(log.Count("CreateTexture"), 1u);
        const PostDraws draws = Frame();
        EXPECT_EQ(draws.capture.size(), c.captureDraws);
        EXPECT_EQ(draws.composite.size(), c.compositeDraws);
        // Whatever was skipped, the frame went on to its later passes.
        EXPECT_EQ(Device()->FindCalls(GfxCall::DrawIndexedPrimitive).size(), 3u);
    }
    m_direct3d->SetCaps(defaults);
}

TEST_F(BloomTest, TheBlurFollowsThePlayersSpeedWhileARaceRuns)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool installed, racing;
        VECTOR3 velocity;
        float timeScale, ratio;
    } cases[] = {
        {"no level", false, false, VECTOR3(20, 0, 0), 1.0f, 0.0f},
        {"standing still", true, true, VECTOR3(0, 0, 0), 1.0f, 0.0f},
        {"12.5 units a second", true, true, VECTOR3(0, 12.5f, 0), 1.0f, 0.5f},
        {"all three axes count", true, true, VECTOR3(3, 4, 12), 1.0f, 0.52f},
        {"25 and more give 1", true, true, VECTOR3(0, 0, -90), 1.0f, 1.0f},
        {"the race has ended", true, false, VECTOR3(20, 0, 0), 1.0f, 0.0f},
        {"the time stands still", true, true, VECTOR3(20, 0, 0), 0.0f, 0.0f},
        {"a broken velocity", true, true, VECTOR3(nan, 0, 0), 1.0f, 0.0f},
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_TimeScale = c.timeScale;
        if (c.installed)
            SetPlayerVelocitySource([c](VECTOR3& v) {
                v = c.velocity;
                return c.racing;
            });
        else
            SetPlayerVelocitySource(nullptr);
        EXPECT_NEAR(GetPlayerSpeedRatio(), c.ratio, 1e-6);
        Frame();
        EXPECT_NEAR(Bloom()->GetLastSpeedRatio(), c.ratio, 1e-6);
    }
}

TEST_F(BloomTest, TheTargetsGoBeforeAResetAndComeBackAfterIt)
{
    ASSERT_TRUE(Start());
    const uint32_t withBloom = Device()->GetLiveResourceCount(GFXPOOL_DEFAULT);
    GfxTexture* oldSmall = Bloom()->GetSmallTarget(0);
    ASSERT_NE(oldSmall, nullptr);

    Device()->SimulateDeviceLoss(true);
    m_render->RestoreDevice();
    EXPECT_EQ(Device()->TestCooperativeLevel(), S_OK) << "the bloom's targets did not block the reset";
    EXPECT_EQ(Device()->GetLiveResourceCount(GFXPOOL_DEFAULT), withBloom);
    EXPECT_TRUE(Bloom()->CanGlow());
    EXPECT_TRUE(Bloom()->CanCapture());
    const PostDraws afterReset = Frame();
    EXPECT_EQ(afterReset.composite.size(), 3u);
    // The new noise target holds nothing until it is drawn again.
    EXPECT_EQ(afterReset.screenNoise.size(), 1u);

    // Replaced by another post-processing, the own bloom lets its five
    // targets go; put back, it is restored at the next reset.
    m_render->SetPostProcess(nullptr);
    EXPECT_EQ(Device()->GetLiveResourceCount(GFXPOOL_DEFAULT), withBloom - 5);
    EXPECT_FALSE(Bloom()->CanGlow());
    m_render->SetPostProcess(Bloom());
    Device()->SimulateDeviceLoss(true);
    m_render->RestoreDevice();
    EXPECT_EQ(Device()->GetLiveResourceCount(GFXPOOL_DEFAULT), withBloom);

    // The renderer's stop lets the effects and textures go; the steps then do nothing.
    m_render->Stop();
    EXPECT_FALSE(Bloom()->CanGlow());
    EXPECT_FALSE(Bloom()->HasNoise());
}
