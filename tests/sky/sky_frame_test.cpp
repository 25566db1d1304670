// The sky's frame on the recording device: the fog, ambient and sun-light
// words and bytes, the dome's colours row by row and the sun's glow, the
// order of the frame's draws, the day cycle's rates and block changes.
#include "sky_fixture.h"

#include <cmath>

#include "sky/SkyLighting.h"

using sky_test::DiffuseOf;
using sky_test::kSettings;
using sky_test::SkyTest;
using sky_test::WithLine;

namespace
{
constexpr float kDegrees = 0.017453292f;
}

TEST(SkyLighting, ColourWordsAndLightBytes)
{
    struct Word {
        VECTOR3 colour;
        GfxColor expected;
    } words[] = {
        {VECTOR3(150, 160, 180), 0xFF96A0B4u},
        {VECTOR3(255.9f, 0.5f, 10.99f), 0xFFFF000Au}, // truncated
        {VECTOR3(256, 511, 1), 0xFF00FF01u},           // the low 8 bits
    };
    for (const Word& w : words)
        EXPECT_EQ(SkyColourWord(w.colour), w.expected) << std::hex << w.expected;

    struct Byte {
        float value;
        int expected;
    } bytes[] = {{1.5f, 255}, {1.0f, 255}, {0.5f, 128}, {0.2f, 51}, {0.0f, 0}, {-1.0f, 0}, {NAN, 0}};
    for (const Byte& b : bytes)
        EXPECT_EQ(SkyLightByte(b.value), b.expected) << b.value;
}

TEST_F(SkyTest, TheFrameSetsFogAmbientAndTheSunLight)
{
    CPDynamicSky sky;
    sky.Load("skyscape0.txt");

    // A light queued by someone else this frame is applied by the sky even
    // in the first frame, when the sun has no position yet.
    GfxLight other;
    other.Type = GFXLIGHT_POINT;
    other.Range = 7.0f;
    m_render->SubmitLight(other);
    Frame(sky);
    const GfxDeviceState& state = static_cast<GfxDeviceBase*>(Device())->GetState();
    EXPECT_EQ(state.RS(GFXRS_FOGCOLOR), 0xFF96A0B4u);
    EXPECT_FLOAT_EQ(state.RSFloat(GFXRS_FOGSTART), 50.0f);
    EXPECT_FLOAT_EQ(state.RSFloat(GFXRS_FOGEND), 900.0f);
    EXPECT_EQ(m_render->GetFogColour(), 0xFF96A0B4u) << "kept for the default states";
    EXPECT_EQ(state.RS(GFXRS_AMBIENT), 0xFF5A5A64u);
    EXPECT_EQ(m_render->GetAmbientColour(), 0xFF5A5A64u);
    EXPECT_EQ(level.submits, 0) << "no sun light while the sun's direction is zero";
    ASSERT_GE(state.lights.size(), 1u);
    EXPECT_FLOAT_EQ(state.lights[0].light.Range, 7.0f);
    EXPECT_TRUE(state.lights[0].enabled);
    EXPECT_EQ(m_render->GetLightCount(), 0);

    // The second frame lights from the body's first place, (0, 400 sin 45, 400 cos 45).
    Frame(sky);
    EXPECT_EQ(level.submits, 1);
    EXPECT_NEAR(level.light.Direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(level.light.Direction.y, -0.70710677f, 1e-5f);
    EXPECT_NEAR(level.light.Direction.z, -0.70710677f, 1e-5f);
    EXPECT_FLOAT_EQ(level.light.Diffuse.r, 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(level.light.Diffuse.g, 240.0f / 256.0f);
    EXPECT_FLOAT_EQ(level.light.Diffuse.b, 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(level.light.Diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(level.light.Specular.b, 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(level.light.Specular.a, 0.0f);
    EXPECT_FLOAT_EQ(state.lights[0].light.Diffuse.g, 240.0f / 256.0f) << "the renderer applied it";
    const VECTOR3 sun = GetSkySunPosition();
    EXPECT_NEAR(sun.y, 28284.271f, 0.5f) << "the body's place x 100";
    EXPECT_NEAR(sun.z, 28284.271f, 0.5f);

    // A sun whose place is not a number (an orbit radius beyond float) lights nothing.
    WriteFile("Data/Clouds/skyscape0.txt", WithLine(kSettings, "oradius", "oradius 1e39"));
    CPDynamicSky far;
    far.Load("skyscape0.txt");
    Frame(far);
    Frame(far);
    EXPECT_EQ(level.submits, 1);
    EXPECT_TRUE(std::isfinite(level.light.Direction.y));

    // Without a level the sun light writes nothing, and lights are still applied.
    SetSkyLevel(nullptr);
    m_render->SubmitLight(other);
    Frame(sky);
    EXPECT_EQ(level.submits, 1);
    EXPECT_EQ(m_render->GetLightCount(), 0);
}

TEST_F(SkyTest, TheDomeIsColouredRowByRowAndGlowsAwayFromTheSun)
{
    CPDynamicSky sky;
    sky.Load("skyscape0.txt");
    Frame(sky);
    const std::vector<const GfxTraceEntry*> draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "the dome, then the body";
    const GfxTraceEntry& dome = *draws[0];
    ASSERT_EQ(dome.vertices.size(), 297u * 48);
    EXPECT_EQ(dome.args[1], 512u) << "triangles";
    EXPECT_EQ(dome.args[4], 297u) << "vertices";
    // n = 3, s = 32: spans of 4 rows, the last of 5; each row first takes
    // one step, so row 3 meets point 1 and row 8 steps past point 2.
    const uint32_t rows[9] = {0xFFB49882u, 0xFFA09BA0u, 0xFF8C9DBEu, 0xFF78A0DCu, 0xFF648CD7u,
                              0xFF5078D2u, 0xFF3C64CDu, 0xFF2850C8u, 0xFF143CC3u};
    for (uint32_t ring = 0; ring < 9; ++ring)
        for (uint32_t column = 0; column <= 32; ++column)
            ASSERT_EQ(DiffuseOf(dome, ring * 33 + column), rows[ring])
                << std::hex << "ring " << ring << " column " << column;

    // The second frame publishes the sun's place, the third glows with it:
    // up to 56 where the dome's normal points away from the sun.
    Frame(sky);
    Frame(sky);
    const GfxTraceEntry& lit = *Draws()[0];
    EXPECT_EQ(DiffuseOf(lit, 8 * 33), 0xFF3B63EAu) << "the zenith, 0.707 against the sun: + 39.6";
    EXPECT_EQ(DiffuseOf(lit, 0 * 33 + 24), rows[0]) << "the horizon opposite the sun: no glow";
    EXPECT_EQ(DiffuseOf(lit, 0 * 33 + 8), 0xFFDBC0A9u) << "the horizon below the sun: + 39.6";
}

TEST_F(SkyTest, RenderDrawsNothingAndTheDrawBehindTheSceneIsTheDomeThenTheBodiesLeavingTheDepth)
{
    WriteFile("Data/Effects/sky.fx", render_test::kPlainEffect);
    CPDynamicSky sky;
    sky.Load("skyscape0.txt");
    Device()->ClearTrace();
    sky.Render(1.0f / 60.0f);
    EXPECT_TRUE(Draws().empty()) << "the scene is drawn before the sky";
    Frame(sky);
    std::vector<GfxCall> order;
    for (const GfxTraceEntry& e : Device()->GetTrace())
        if (e.IsDraw() || e.call == GfxCall::Clear)
            order.push_back(e.call);
    EXPECT_EQ(order, (std::vector<GfxCall>{GfxCall::DrawIndexedPrimitive, GfxCall::DrawIndexedPrimitive}))
        << "the scene's depth is left for the later passes";
    const GfxTraceEntry& dome = *Draws()[0];
    EXPECT_EQ(dome.state->fvf, GFXFVF_SCENEVERTEX);
    EXPECT_EQ(dome.state->streamStride, 48u);
    EXPECT_EQ(dome.state->streamSource, sky.GetVertexBuffer());
    const GfxTraceEntry& body = *Draws()[1];
    EXPECT_EQ(body.vertices.size(), 4u * 48);
    EXPECT_EQ(DiffuseOf(body, 0), SkyBody::kQuadColour);
}

TEST_F(SkyTest, RatesTowardTheNextBlockAndTheOrbitWrap)
{
    const std::string second = "duration 30\nalpha 255\nangle 0\novercast 3\np 0 0 0\np 0 0 0\np 0 0 0\n"
                               "sun 0 0 0\nambient 0 0 0\nextra1 0 0 0\nextra2 0 0 0\nfog 60 160 180\n"
                               "fogstart 50\nfogend 300\nextra 0\nbright 0\norbit 90\neffect 1\nscale 3\nstep 0\n";
    auto twoBlocks = [&](int start) {
        std::string text = WithLine(kSettings, "blocks", "blocks 2");
        text = WithLine(text, "start", "start " + std::to_string(start));
        return text.insert(text.find("axis "), second);
    };
    struct Case {
        const char* what;
        std::string settings;
        int block;
        float orbitRate, scaleRate, fogEndRate, fogRedRate;
    } cases[] = {
        {"one block turns a full turn more", kSettings, 0, 2 * 3.1415927f / 60, 0, 0, 0},
        {"one block of no duration has no rates", WithLine(kSettings, "duration", "duration 0"), 0, 0, 0, 0, 0},
        {"block 0 toward block 1", twoBlocks(0), 0, 45 * kDegrees / 60, 2.0f / 60, -600.0f / 60, -90.0f / 60},
        {"the last block toward the first, the same way round", twoBlocks(1), 1,
         (45 * kDegrees - (90 * kDegrees - 6.2831855f)) / 30, -2.0f / 30, 600.0f / 30, 90.0f / 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("Data/Clouds/skyscape0.txt", c.settings);
        CPDynamicSky sky;
        sky.Load("skyscape0.txt");
        const SkyState& rate = sky.GetRateState();
        ASSERT_EQ(rate.orbitAngles.size(), 1u);
        EXPECT_NEAR(rate.orbitAngles[0], c.orbitRate, 1e-6f);
        EXPECT_NEAR(rate.scales[0], c.scaleRate, 1e-6f);
        EXPECT_NEAR(rate.fogEnd, c.fogEndRate, 1e-4f);
        EXPECT_NEAR(rate.fog.x, c.fogRedRate, 1e-4f);
        // The day does not move: a frame leaves the state as the block gave it.
        const SkyState before = sky.GetCurrentState();
        Frame(sky);
        EXPECT_EQ(sky.GetCurrentState().fog, before.fog);
        EXPECT_EQ(sky.GetCurrentState().orbitAngles, before.orbitAngles);
        EXPECT_EQ(sky.GetBlockIndex(), c.block) << "a block of positive (or no) duration lasts";
    }
}

TEST_F(SkyTest, ANegativeDurationStepsTheBlockEveryFrame)
{
    // Two blocks that end at once; the second selects effect 1 and steps the
    // body's texture, which alternates between its two names.
    const std::string second = "duration -1\nalpha 255\nangle 0\novercast 3\np 1 1 1\np 1 1 1\np 1 1 1\n"
                               "sun 1 1 1\nambient 1 1 1\nextra1 0 0 0\nextra2 0 0 0\nfog 1 1 1\n"
                               "fogstart 1\nfogend 2\nextra 0\nbright 0\norbit 10\neffect 1\nscale 1\nstep 1\n";
    std::string text = WithLine(WithLine(kSettings, "blocks", "blocks 2"), "duration", "duration -1");
    text.insert(text.find("axis "), second);
    text = WithLine(text, "textures", "textures 2");
    text = WithLine(text, "t", "t data\\textures\\sun.tga\nt data\\textures\\moon.tga");
    WriteFile("Data/Clouds/skyscape0.txt", text);
    CPDynamicSky sky;
    sky.Load("skyscape0.txt");
    ASSERT_EQ(sky.GetBlockIndex(), 0);
    const SkyBody& body = sky.GetBody(0);
    struct After {
        int block, effect, texture;
    } frames[] = {{1, 1, 1}, {0, 0, 1}, {1, 1, 0}, {0, 0, 0}, {1, 1, 1}};
    for (const After& a : frames) {
        Frame(sky);
        EXPECT_EQ(sky.GetBlockIndex(), a.block);
        EXPECT_FLOAT_EQ(sky.GetBlockClock(), 0.0f);
        EXPECT_EQ(body.GetEffectIndex(), a.effect);
        EXPECT_EQ(body.GetTextureIndex(), a.texture);
        EXPECT_EQ(sky.GetCurrentState().duration, -1.0f);
    }
}

TEST_F(SkyTest, AnOvercastRecordDerivesTheGreyVariant)
{
    struct Case {
        const char* channel;
        VECTOR3 expected; // the variant of point 0 (200, 150, 100)
    } cases[] = {{"overcast 3", VECTOR3(80, 80, 100)},
                 {"overcast 1", VECTOR3(180, 180, 200)},
                 {"overcast 9", VECTOR3(80, 80, 100)}}; // out of range: the nearest channel
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        WriteClouds(WithLine(kSettings, "overcast", c.channel),
                    "count 2\n" + sky_test::WeatherRecordLines("layer0.txt", 1, 1) + sky_test::WeatherRecordLines());
        CPDynamicSky sky;
        sky.Load("skyscape0.txt");
        Frame(sky);
        EXPECT_EQ(sky.GetOvercastState().points[0], c.expected);
        // f stays 0 (the fade timer does not move), so the body keeps full alpha.
        EXPECT_EQ(sky.GetBody(0).GetDrawnVertices()[0].diffuse, 0xFF000014u);
        EXPECT_EQ(DiffuseOf(*Draws()[0], 0), 0xFFB49882u) << "the dome shows the plain colours";
    }
}
