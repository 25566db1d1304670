// The sky's text files: the reading rules every sky file shares, the
// settings file and what the sky builds from it (the dome, blocks, bodies,
// layers, the first weather and segment), and bad settings files.
#include "sky_fixture.h"

#include <cmath>

#include "core/Random.h"
#include "sky/SkyText.h"

using sky_test::kSettings;
using sky_test::QueuedRandom;
using sky_test::SkyTest;
using sky_test::WithLine;

TEST(SkyText, LinesReadAsEverySkyFileIsRead)
{
    struct Case {
        const char* what;
        const char* text;
        std::vector<float> expected; // the first line's values as floats
    } cases[] = {
        {"the label is skipped, values follow in order", "anything 1 2.5 -3\n", {1, 2.5f, -3}},
        {"a line holding // is dropped whole", "a 1 // 2\nb 7\n", {7}},
        {"a /* */ block is dropped", "/* a 1\nb 2 */\nc 3\n", {3}},
        {"two blanks give an empty value that reads 0", "a 1  2\n", {1, 0, 2}},
        {"a tab is not a delimiter", "a 1\t2 3\n", {1, 3}},
        {"an unparsable value reads 0", "a x 2\n", {0, 2}},
        {"empty lines are skipped", "\n\n   \na 4\n", {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPSkyText text;
        text.LoadFromMemory(c.text, std::strlen(c.text));
        const CPSkyLine line = text.Next();
        ASSERT_EQ(line.Count(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(line.Float(i), c.expected[i]) << i;
    }
}

TEST(SkyText, NamesNumbersAndTheEndOfTheFile)
{
    const char* bytes = "t \"data\\textures\\my sky.tga\" 9\nn 99999999999 -99999999999 12abc\n";
    CPSkyText text;
    text.LoadFromMemory(bytes, std::strlen(bytes));
    const CPSkyLine name = text.Next();
    EXPECT_EQ(name.Text(0), "data\\textures\\my sky.tga");
    EXPECT_EQ(name.Int(1), 9);
    const CPSkyLine numbers = text.Next();
    EXPECT_EQ(numbers.Int(0), INT32_MAX) << "saturates instead of overflowing";
    EXPECT_EQ(numbers.Int(1), INT32_MIN);
    EXPECT_EQ(numbers.Int(2), 12) << "the leading number";
    EXPECT_TRUE(text.AtEnd());
    const CPSkyLine past = text.Next();
    EXPECT_EQ(past.Count(), 0u);
    EXPECT_EQ(past.Int(), 0);
    EXPECT_EQ(past.Text(), "");
}

TEST_F(SkyTest, TheFixtureBuildsTheDomeBlocksBodyLayersAndFirstWeather)
{
    QueuedRandom random;
    random.values = {1234};
    CPDynamicSky sky;
    sky.SetRandom(std::ref(random));
    sky.Load("skyscape0.txt");

    EXPECT_FLOAT_EQ(sky.GetSkySpeed(), 4.0f);
    EXPECT_FLOAT_EQ(sky.GetRadius(), 500.0f);
    // 32 segments: 9 rings of 33 vertices, 512 triangles, the last ring the zenith.
    ASSERT_EQ(sky.GetSourceVertices().size(), 297u);
    EXPECT_EQ(sky.GetIndices().size(), 512u * 3);
    EXPECT_EQ(sky.GetRingCount(), 9);
    for (uint16_t index : sky.GetIndices())
        ASSERT_LT(index, 297u);
    const CPVertex& horizon = sky.GetSourceVertices()[8];
    EXPECT_NEAR(horizon.z, 0.0f, 1e-3f);
    EXPECT_NEAR(std::hypot(horizon.x, horizon.y), 500.0f, 1e-2f);
    EXPECT_FLOAT_EQ(horizon.u0, 2.0f * 8 / 32);
    EXPECT_FLOAT_EQ(horizon.v0, 0.0f);
    for (size_t i = 264; i < 297; ++i) {
        const CPVertex& top = sky.GetSourceVertices()[i];
        EXPECT_NEAR(top.z, 300.0f, 1e-2f) << "h * r at the zenith";
        EXPECT_NEAR(std::hypot(top.x, top.y), 0.0f, 1e-2f);
        EXPECT_NEAR(top.nz, -1.0f, 1e-5f) << "normals point at the centre";
        EXPECT_FLOAT_EQ(top.v0, 1.5f * 8 / 9);
    }
    EXPECT_EQ(sky.GetRowsPerSpan(), 4) << "32 / (4 * 3 - 4)";

    ASSERT_EQ(sky.GetBlocks().size(), 1u);
    const SkyState& block = sky.GetBlocks()[0];
    EXPECT_FLOAT_EQ(block.duration, 60.0f);
    EXPECT_EQ(block.overcastChannel, 2) << "1..3 in the file, stored minus 1";
    ASSERT_EQ(block.points.size(), 3u);
    EXPECT_EQ(block.points[1], VECTOR3(120, 160, 220));
    EXPECT_EQ(block.sun, VECTOR3(255, 240, 200));
    EXPECT_NEAR(block.orbitAngles[0], 45.0f * 0.017453292f, 1e-6f);
    EXPECT_FLOAT_EQ(block.fogEnd, 900.0f);

    ASSERT_EQ(sky.GetBodyCount(), 1u);
    const SkyBody& body = sky.GetBody(0);
    EXPECT_EQ(body.GetAxis(), VECTOR3(1, 0, 0));
    EXPECT_FLOAT_EQ(body.GetRadius(), 400.0f);
    EXPECT_EQ(body.GetSourceVertices().size(), 4u);
    EXPECT_EQ(body.GetTextureNames(), std::vector<std::string>{"data\\textures\\sun.tga"});

    // The layer, its set and the first record; the period drawn with r = 1234.
    ASSERT_NE(sky.FindLayer("layer0.txt"), nullptr);
    EXPECT_EQ(sky.FindLayer("layer0.txt")->GetSetCount(), 1u);
    EXPECT_EQ(sky.GetWeatherTable().Count(), 2u);
    EXPECT_EQ(sky.GetWeatherIndex(), 0);
    EXPECT_TRUE(sky.IsWeatherFadingIn());
    EXPECT_EQ(sky.GetActiveLayers(), std::vector<CloudLayer*>{sky.FindLayer("layer0.txt")});
    EXPECT_FLOAT_EQ(sky.GetWeatherPeriod(), 120.0f + 0.1f * float(1234 % 1200) - 60.0f);
    EXPECT_EQ(random.calls, 1);

    // The first segment started; the alternate effect is asked for (and
    // missing here); the volume cloud asked for its two files.
    EXPECT_EQ(sky.GetCurrentState().sun, block.sun);
    EXPECT_FALSE(sky.GetAlternateFlag());
}

TEST_F(SkyTest, SkyFilesAreFoundInDataCloudsWhateverTheirCase)
{
    std::filesystem::remove_all(m_root / "Data" / "Clouds");
    WriteFile("Data/CLOUDS/SkyScape3.TXT", WithLine(kSettings, "weather", "weather \"My Weather.txt\""));
    WriteFile("Data/CLOUDS/my weather.TXT", "count 1\n" + sky_test::WeatherRecordLines("Layer0.txt"));
    WriteFile("Data/CLOUDS/layer0.txt", sky_test::kLayer);
    WriteFile("Data/CLOUDS/set0.txt", sky_test::kSet);
    CPDynamicSky sky;
    sky.Load("skyscape3.txt");
    EXPECT_EQ(sky.GetBlocks().size(), 1u);
    EXPECT_EQ(sky.GetWeatherTable().Count(), 1u) << "a quoted name with a blank";
    // The map is keyed by the names as the settings file writes them: the
    // record's "Layer0.txt" is not the layer line's "layer0.txt".
    EXPECT_TRUE(sky.GetActiveLayers().empty());
}

TEST_F(SkyTest, SettingsThatChangeWhatIsBuilt)
{
    const std::string block2 = "duration 30\nalpha 200\nangle 10\novercast 1\np 1 2 3\np 4 5 6\np 7 8 9\n"
                               "sun 100 110 120\nambient 10 20 30\nextra1 0 0 0\nextra2 0 0 0\nfog 1 1 1\n"
                               "fogstart 1\nfogend 2\nextra 0\nbright 1\norbit 90\neffect 1\nscale 2\nstep 0\n";
    auto withSecondBlock = [&](std::string text) {
        text = WithLine(text, "blocks", "blocks 2");
        const size_t bodyAt = text.find("axis ");
        return text.insert(bodyAt, block2);
    };
    struct Case {
        const char* what;
        std::string settings;
        int blockIndex;
    } cases[] = {
        {"start block 1 of 2", WithLine(withSecondBlock(kSettings), "start", "start 1"), 1},
        {"a start block past the last starts at 0", WithLine(withSecondBlock(kSettings), "start", "start 2"), 0},
        {"a negative start block starts at 0", WithLine(withSecondBlock(kSettings), "start", "start -1"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("Data/Clouds/skyscape0.txt", c.settings);
        CPDynamicSky sky;
        sky.Load("skyscape0.txt");
        ASSERT_EQ(sky.GetBlocks().size(), 2u);
        EXPECT_EQ(sky.GetBlockIndex(), c.blockIndex);
        EXPECT_EQ(sky.GetCurrentState().duration, sky.GetBlocks()[size_t(c.blockIndex)].duration);
        // The bright flag doubles the second block's sun and ambient only.
        EXPECT_EQ(sky.GetBlocks()[0].sun, VECTOR3(255, 240, 200));
        EXPECT_EQ(sky.GetBlocks()[1].sun, VECTOR3(200, 220, 240));
        EXPECT_EQ(sky.GetBlocks()[1].ambient, VECTOR3(20, 40, 60));
    }
}

TEST_F(SkyTest, ARepeatedLayerNameKeepsTheSecondLayer)
{
    WriteFile("Data/Clouds/other.txt", "offset 0 0 7\nv1 0\nv2 0\nvec 0 0 0\nv3 0\nsets 0\n");
    std::string settings = WithLine(kSettings, "layers", "layers 2");
    settings += "layer layer0.txt\n";
    WriteFile("Data/Clouds/skyscape0.txt", settings);
    CPDynamicSky sky;
    sky.Load("skyscape0.txt");
    EXPECT_EQ(sky.GetLayers().size(), 1u);
    ASSERT_NE(sky.FindLayer("layer0.txt"), nullptr);
    EXPECT_EQ(sky.GetActiveLayers().size(), 1u);
    EXPECT_EQ(sky.GetActiveLayers()[0], sky.FindLayer("layer0.txt"));
}

TEST_F(SkyTest, BadSettingsStillGiveASkyThatDraws)
{
    render_test::LogLines log;
    struct Case {
        const char* what;
        std::string settings; // empty: no file
        size_t domeVertices;
        size_t blocks;
    } cases[] = {
        {"no settings file", "", 0, 0},
        {"a file cut after the block count", std::string(kSettings).substr(0, std::string(kSettings).find("bodies")),
         297, 0},
        {"one colour point: one flat colour", WithLine(kSettings, "points", "points 1"), 297, 1},
        {"no colour points", WithLine(kSettings, "points", "points 0"), 297, 1},
        {"huge counts read no further than the file",
         WithLine(WithLine(WithLine(kSettings, "blocks", "blocks 2000000000"), "points", "points 2000000000"),
                  "bodies", "bodies 2000000000"),
         297, 1},
        {"too few segments for one row per span", WithLine(kSettings, "segments", "segments 4"), 10, 1},
        {"no segments: no dome", WithLine(kSettings, "segments", "segments 0"), 0, 1},
        {"more segments than 16-bit indices reach: no dome", WithLine(kSettings, "segments", "segments 600"), 0,
         1},
        {"a segment count past int: no dome", WithLine(kSettings, "segments", "segments 99999999999"), 0, 1},
        {"the largest dome 16-bit indices reach", WithLine(kSettings, "segments", "segments 508"), 128u * 509u,
         1},
        {"a zero duration", WithLine(kSettings, "duration", "duration 0"), 297, 1},
        {"an overcast channel out of range", WithLine(kSettings, "overcast", "overcast 9"), 297, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(m_root / "Data" / "Clouds" / "skyscape0.txt");
        if (!c.settings.empty())
            WriteFile("Data/Clouds/skyscape0.txt", c.settings);
        CPDynamicSky sky;
        sky.Load("skyscape0.txt");
        EXPECT_EQ(sky.GetSourceVertices().size(), c.domeVertices);
        EXPECT_EQ(sky.GetBlocks().size(), c.blocks);
        for (uint16_t index : sky.GetIndices())
            ASSERT_LT(index, sky.GetSourceVertices().size());
        for (const SkyState& block : sky.GetBlocks()) {
            EXPECT_EQ(block.orbitAngles.size(), sky.GetBodyCount());
            EXPECT_LE(block.points.size(), size_t(sky.GetRingCount()) + 1);
        }
        // Two frames, the second after a block and a weather change.
        sky.SetWeatherClock(1e6f);
        Frame(sky);
        Frame(sky);
        for (const GfxTraceEntry* draw : Draws())
            EXPECT_EQ(draw->result, S_OK);
        for (const CPVertex& v : sky.GetSourceVertices())
            ASSERT_TRUE(v.diffuse == 0x80ffffffu || (v.diffuse >> 24) == 255u) << std::hex << v.diffuse;
        if (c.settings.empty()) {
            EXPECT_EQ(log.Count("skyscape0.txt\" could not be read"), 1u);
        }
    }
}
