// The demo skies as the build assembles them: every settings file in
// Data/Clouds loads without a complaint, finds every texture, effect,
// weather, layer and set file it names, and draws a frame.
#include "BuiltGameFiles.h"
#include "sky_fixture.h"

#include <iterator>

namespace fs = std::filesystem;

namespace
{
class DemoSkyTest : public sky_test::SkyTest
{
protected:
    void SetUp() override
    {
        const fs::path data = fs::path(KOVRANT_GAME_DIR) / "Data";
        ASSERT_TRUE(GameFolderHas("Data/Clouds"));
        ASSERT_TRUE(GameFolderHas("Data/Textures"));
        fs::remove_all(m_root / "Data" / "Clouds");
        for (const char* folder : {"Clouds", "Textures", "Effects"})
            fs::copy(data / folder, m_root / "Data" / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};
}

TEST_F(DemoSkyTest, EveryDemoSkyFindsEverythingItNamesAndDraws)
{
    std::vector<std::string> skies;
    for (const auto& entry : fs::directory_iterator(m_root / "Data" / "Clouds"))
        if (entry.path().filename().string().rfind("skyscape", 0) == 0)
            skies.push_back(entry.path().filename().string());
    ASSERT_GE(skies.size(), 2u);
    for (const std::string& name : skies) {
        SCOPED_TRACE(name);
        render_test::LogLines log;
        CPDynamicSky sky;
        sky.Load(name);
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        EXPECT_GT(sky.GetRingCount(), 0);
        EXPECT_NE(sky.GetTexture(), nullptr);
        EXPECT_NE(sky.GetEffect(), nullptr);
        EXPECT_NE(sky.GetAlternateEffect(), nullptr);
        EXPECT_NE(sky.GetVolumeCloud().GetTexture(), nullptr);
        EXPECT_NE(sky.GetVolumeCloud().GetEffect(), nullptr);
        ASSERT_FALSE(sky.GetBlocks().empty());
        EXPECT_EQ(sky.GetBlocks()[0].points.size(), size_t(sky.GetColourPointCount()));
        // The dome must stay inside the sky projection's far plane.
        EXPECT_LT(sky.GetRadius() * std::max(1.0f, sky.GetHeightFactor()), CPPerspectiveCamera::kSkyFar);
        ASSERT_GE(sky.GetBodyCount(), 1u);
        for (size_t i = 0; i < sky.GetBodyCount(); ++i) {
            const SkyBody& body = sky.GetBody(i);
            EXPECT_NE(body.GetTexture(), nullptr) << i;
            EXPECT_NE(body.GetEffect(), nullptr) << i;
            EXPECT_LT(body.GetRadius(), sky.GetRadius()) << "inside the dome";
        }
        ASSERT_GE(sky.GetWeatherTable().Count(), 2u);
        for (const WeatherRecord& record : sky.GetWeatherTable().Records()) {
            const CloudLayer* layer = sky.FindLayer(record.layerFile);
            ASSERT_NE(layer, nullptr) << record.layerFile;
            ASSERT_GE(layer->GetSetCount(), 1u);
            for (size_t s = 0; s < layer->GetSetCount(); ++s)
                EXPECT_FALSE(layer->GetSet(s).particles.empty());
        }
        // A frame past the weather's period, and one more.
        sky.SetWeatherClock(1e6f);
        Frame(sky);
        Frame(sky);
        EXPECT_EQ(Draws().size(), 1 + sky.GetBodyCount());
        for (const GfxTraceEntry* draw : Draws())
            EXPECT_EQ(draw->result, S_OK);
        EXPECT_EQ(level.submits, 1) << "the sun lit the second frame";
        level.submits = 0;
    }
}
