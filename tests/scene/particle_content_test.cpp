// The demo particle data as the build assembles it: the manager starts on
// it without a complaint, every name it uses is defined, and every texture
// and effect a template names is in the game folder.
#include "BuiltGameFiles.h"
#include "scene/ParticleFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "scene/SpotParticleObject.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kGame = fs::path(KOVRANT_GAME_DIR);

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DemoParticlesTest : public scene_test::ParticleTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GameFolderHas("Data/particles.dat"));
        previous = fs::current_path();
        fs::current_path(kGame);
        ParticleTest::SetUp();
    }
    void TearDown() override
    {
        if (previous.empty())
            return;
        ParticleTest::TearDown();
        fs::current_path(previous);
    }
    fs::path previous;
};
}

TEST_F(DemoParticlesTest, TheManagerStartsOnTheDemoDataWithoutAComplaint)
{
    ASSERT_TRUE(manager->Start());
    EXPECT_EQ(log->Count("Particles:"), 0u) << log->Text();
    for (const char* name : {"smoke", "dust", "sparks", "fire"}) {
        ASSERT_NE(Template(name), nullptr) << name;
        EXPECT_EQ(dynamic_cast<CPSpotParticleObject*>(Template(name)), nullptr) << name;
    }
    ASSERT_NE(dynamic_cast<CPSpotParticleObject*>(Template("skid")), nullptr);
    EXPECT_TRUE(Template("fire")->HasAtlas());
    EXPECT_TRUE(Template("smoke")->IsKeyed());

    for (const char* name : {"smoke1", "dust1", "sparks1", "fire1"}) {
        const ParticleSystemDesc* desc = manager->FindDescription(name);
        ASSERT_NE(desc, nullptr) << name;
        EXPECT_NE(Template(desc->templateName), nullptr) << name << " emits into " << desc->templateName;
    }
    ASSERT_GE(manager->GetFlameCount(), 2u);
    for (size_t i = 0; i < manager->GetFlameCount(); ++i) {
        const CPParticleSystem* flame = manager->GetFlame(int32_t(i));
        ASSERT_NE(flame, nullptr) << i;
        EXPECT_EQ(flame->GetDescriptions().size(), flame->GetDescriptionNames().size()) << "flame " << i;
        EXPECT_GT(flame->GetInterval(), 0.0f);
    }
    EXPECT_EQ(log->Count("Particles:"), 0u) << log->Text();
}

TEST_F(DemoParticlesTest, EveryTextureAndEffectATemplateNamesIsThere)
{
    for (const char* file : {"particles.dat", "spots.dat"}) {
        const std::string text = ReadText(kGame / "Data" / file);
        std::vector<ParticleTemplateLine> lines;
        ReadParticleTemplates(text.data(), text.size(), file, &lines);
        ASSERT_FALSE(lines.empty()) << file;
        for (const ParticleTemplateLine& line : lines) {
            EXPECT_TRUE(fs::is_regular_file(kGame / "Data" / "Textures" / line.texture)) << line.texture;
            EXPECT_TRUE(fs::is_regular_file(kGame / "Data" / "Effects" / line.effect)) << line.effect;
        }
    }
}
