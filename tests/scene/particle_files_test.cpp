// The four particle data files: their fields, the atlas and material each
// template line gives, what a bad line costs (only itself), and Start
// reading the files from the game folder.
#include "scene/ParticleFixture.h"

#include "render/Material.h"
#include "render/material_tree.h"
#include "scene/SpotParticleObject.h"

using scene_test::ParticleTest;

TEST_F(ParticleTest, TemplateLinesGiveAtlasMaterialAndKeys)
{
    Load("check tex.tga fx.fx 1 1 1 0 3\n"
         "grid tex.tga fx.fx 2 2 4 1 7\n"
         "keyed tex.tga fx.fx 1 1 1 0 0 1:0.5:0.25:0:2,0:1:1:1:4\n"
         "blank  fx.fx 1 1 1 0 0\n"
         "flat tex.tga fx.fx 3 0 0 0 0\n",
         "skid skid.tga fx.fx 1 1 1 0 1\n");

    CPParticleObject* check = Template("check");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->HasAtlas());
    EXPECT_FALSE(check->IsKeyed());
    EXPECT_TRUE(check->GetKeys().empty());
    ASSERT_TRUE(check->GetMaterial());
    EXPECT_EQ(check->GetMaterial()->GetPassKey(), 25);

    CPParticleObject* grid = Template("grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->HasAtlas());
    EXPECT_EQ(grid->GetCellCount(), 4);
    EXPECT_EQ(grid->GetFrameCount(), 4);
    EXPECT_EQ(grid->GetFlag(), 1);
    EXPECT_EQ(grid->GetMaterial()->GetPassKey(), 29);
    const float expected[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
    for (int cell = 0; cell < 4; ++cell) {
        float u = -1, v = -1;
        grid->GetCellOffset(cell, &u, &v);
        EXPECT_FLOAT_EQ(u, expected[cell][0]) << cell;
        EXPECT_FLOAT_EQ(v, expected[cell][1]) << cell;
    }

    CPParticleObject* keyed = Template("keyed");
    ASSERT_NE(keyed, nullptr);
    ASSERT_TRUE(keyed->IsKeyed());
    ASSERT_EQ(keyed->GetKeys().size(), 2u);
    EXPECT_FLOAT_EQ(keyed->GetKeys()[0].alpha, 1.0f);
    EXPECT_FLOAT_EQ(keyed->GetKeys()[0].red, 0.5f);
    EXPECT_FLOAT_EQ(keyed->GetKeys()[0].green, 0.25f);
    EXPECT_FLOAT_EQ(keyed->GetKeys()[0].blue, 0.0f);
    EXPECT_FLOAT_EQ(keyed->GetKeys()[0].size, 2.0f);
    EXPECT_FLOAT_EQ(keyed->GetKeys()[1].size, 4.0f);

    // Two spaces: an empty texture field, the rest in place.
    ASSERT_NE(Template("blank"), nullptr);
    EXPECT_EQ(Template("blank")->GetMaterial()->GetPassKey(), 22);

    // Rows below 1 read as 1: three cells in one row.
    CPParticleObject* flat = Template("flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetRows(), 1);
    EXPECT_EQ(flat->GetCellCount(), 3);

    CPParticleObject* skid = Template("skid");
    ASSERT_NE(skid, nullptr);
    EXPECT_NE(dynamic_cast<CPSpotParticleObject*>(skid), nullptr);
    EXPECT_EQ(skid->GetMaterial()->GetPassKey(), 21);
    EXPECT_EQ(dynamic_cast<CPSpotParticleObject*>(check), nullptr);
    EXPECT_EQ(log->Count("Particles:"), 0u) << log->Text();
}

TEST_F(ParticleTest, ALaterLineOfTheSameNameWins)
{
    Load("twin a.tga fx.fx 1 1 1 0 0\ntwin b.tga fx.fx 2 1 2 0 4\n", "twin c.tga fx.fx 1 1 1 0 0\n",
         "smoke twin 1 1 0 1 0 0 0 0 1 0 0 0 0 0 0\nsmoke other 2 1 0 1 0 0 0 0 1 0 0 0 0 0 0\n");
    EXPECT_EQ(manager->GetTemplateCount(), 1u) << "particles and spots share one map";
    CPParticleObject* twin = Template("twin");
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(dynamic_cast<CPSpotParticleObject*>(twin), nullptr) << "the spot line came last";
    ASSERT_NE(manager->FindDescription("smoke"), nullptr);
    EXPECT_EQ(manager->FindDescription("smoke")->templateName, "other");
}

TEST_F(ParticleTest, ADescriptionLineFillsEveryField)
{
    Load("", "", "smoke puff 2.5 1.5 0.25 0 3 40 1 2 3 4 5 6 7 8 9\n");
    const ParticleSystemDesc* d = manager->FindDescription("smoke");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->templateName, "puff");
    EXPECT_FLOAT_EQ(d->lifetime, 2.5f);
    EXPECT_FLOAT_EQ(d->size, 1.5f);
    EXPECT_FLOAT_EQ(d->growth, 0.25f);
    EXPECT_EQ(d->fade, 0);
    EXPECT_FLOAT_EQ(d->speed, 3.0f);
    EXPECT_EQ(d->spread, 40);
    EXPECT_EQ(d->direction, VECTOR3(1, 2, 3)) << "made unit length only when an emitter uses it";
    EXPECT_EQ(d->acceleration, VECTOR3(4, 5, 6));
    EXPECT_EQ(d->jitter, VECTOR3(7, 8, 9));
}

TEST_F(ParticleTest, FlameLinesKeepTheirIndexEvenWhenOneCannotBeRead)
{
    Load("puff t.tga fx.fx 1 1 1 0 0\n", "",
         "smoke puff 1 1 0 1 0 0 0 0 1 0 0 0 0 0 0\nfire puff 1 1 0 1 0 0 0 0 1 0 0 0 0 0 0\n",
         "smoke,fire;0.25;6;1.5\n"
         "// a comment line is no flame\n"
         "smoke;fast;6;1\n"
         "fire,nothing;0.5;-1;0\n");
    ASSERT_EQ(manager->GetFlameCount(), 3u);
    CPParticleSystem* first = manager->GetFlame(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->GetInterval(), 0.25f);
    EXPECT_FLOAT_EQ(first->GetLifetime(), 6.0f);
    EXPECT_FLOAT_EQ(first->GetDamage(), 1.5f);
    EXPECT_EQ(first->GetDescriptions().size(), 2u);
    EXPECT_EQ(manager->GetFlame(1), nullptr) << "the unreadable line burns nothing";
    CPParticleSystem* third = manager->GetFlame(2);
    ASSERT_NE(third, nullptr);
    EXPECT_FLOAT_EQ(third->GetInterval(), 0.5f);
    EXPECT_EQ(third->GetDescriptions().size(), 1u) << "an unknown description is skipped";
    EXPECT_EQ(log->Count("Data\\flames.dat line 3"), 1u) << log->Text();
    EXPECT_EQ(log->Count("\"nothing\""), 1u) << log->Text();
    EXPECT_EQ(manager->GetFlame(3), nullptr);
    EXPECT_EQ(manager->GetFlame(-1), nullptr);
}

TEST_F(ParticleTest, ABadLineIsReportedWithFileAndLineAndOnlyItIsLost)
{
    struct Case {
        const char* file;
        const char* bad;
        const char* says;
    };
    const Case cases[] = {
        {"Data\\particles.dat", "bad t.tga fx.fx 1 1", "field 6 is missing"},
        {"Data\\particles.dat", "bad t.tga fx.fx two 1 1 0 0", "field 4"},
        {"Data\\particles.dat", "bad t.tga fx.fx 1 1 1 0 0 1:1:1", "key \"1:1:1\""},
        {"Data\\particles.dat", "bad t.tga fx.fx 1 1 1 0 0 1:1:1:1:x", "key"},
        {"Data\\particles.dat", "bad", "missing"},
        {"Data\\spots.dat", "bad t.tga fx.fx 1 1 1 0 nan", "field 8"},
        {"Data\\particlesystems.dat", "bad t 1 1 0 1 0 0 0 0 1 0 0 0 0 0", "field 17 is missing"},
        {"Data\\particlesystems.dat", "bad t 1 1 0 1 fast 0 0 0 1 0 0 0 0 0 0", "field 7"},
        {"Data\\particlesystems.dat", "bad t 1 1 0 1 0 1e99 0 0 1 0 0 0 0 0 0", "field 8"},
        {"Data\\flames.dat", "bad;0.5", "field 3 is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        TearDown();
        SetUp();
        const std::string file = c.file;
        const std::string good1 = file == "Data\\particlesystems.dat" ? "one t 1 1 0 1 0 0 0 0 1 0 0 0 0 0 0"
                                  : file == "Data\\flames.dat"        ? "one;0.5;1;0"
                                                                      : "one t.tga fx.fx 1 1 1 0 0";
        std::string good2 = good1;
        good2.replace(0, 3, "two");
        const std::string text = good1 + "\n\n" + c.bad + "\n" + good2 + "\n";
        if (file == "Data\\particles.dat")
            Load(text);
        else if (file == "Data\\spots.dat")
            Load("", text);
        else if (file == "Data\\particlesystems.dat")
            Load("", "", text);
        else
            Load("", "", "", text);

        const std::string where = file + " line 3: ";
        EXPECT_EQ(log->Count(where), 1u) << log->Text();
        EXPECT_NE(log->Text().find(c.says), std::string::npos) << log->Text();
        if (file == "Data\\particlesystems.dat") {
            EXPECT_NE(manager->FindDescription("one"), nullptr);
            EXPECT_NE(manager->FindDescription("two"), nullptr);
            EXPECT_EQ(manager->GetDescriptionCount(), 2u);
        } else if (file == "Data\\flames.dat") {
            EXPECT_EQ(manager->GetFlameCount(), 3u);
            EXPECT_NE(manager->GetFlame(0), nullptr);
            EXPECT_EQ(manager->GetFlame(1), nullptr);
            EXPECT_NE(manager->GetFlame(2), nullptr);
        } else {
            EXPECT_NE(Template("one"), nullptr);
            EXPECT_NE(Template("two"), nullptr);
            EXPECT_EQ(Template("bad"), nullptr);
        }
    }
}

TEST(ParticleNumbers, OnlyWholeFiniteNumbersRead)
{
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    const Case cases[] = {
        {"1.5", true, 1.5f}, {"-2", true, -2.0f}, {"+3", true, 3.0f}, {".5", true, 0.5f}, {"1e2", true, 100.0f},
        {"", false, 0},      {"x", false, 0},     {"1x", false, 0},   {"nan", false, 0},  {"inf", false, 0},
        {"1e39", false, 0},  {"--1", false, 0},   {"+", false, 0},    {" 1", false, 0},
    };
    for (const Case& c : cases) {
        float value = -99.0f;
        EXPECT_EQ(ParseParticleFloat(c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(value, c.value) << c.text;
        }
    }
    int32_t whole = 0;
    EXPECT_TRUE(ParseParticleInt("30.9", &whole));
    EXPECT_EQ(whole, 30) << "the fraction is dropped";
    EXPECT_TRUE(ParseParticleInt("-2147483648", &whole));
    EXPECT_EQ(whole, INT32_MIN);
    EXPECT_FALSE(ParseParticleInt("2147483648", &whole));
}

TEST_F(ParticleTest, StartReadsTheFourFilesAndFailsWithoutOne)
{
    material_tree::GameFolder folder;
    folder.Write("Data/Particles.DAT", "puff t.tga fx.fx 1 1 1 0 0\n");
    folder.Write("Data/spots.dat", "skid t.tga fx.fx 1 1 1 0 0\n");
    folder.Write("Data/particlesystems.dat", "smoke puff 1 1 0 1 0 0 0 0 1 0 0 0 0 0 0\n");
    {
        CPParticlesManager started;
        EXPECT_FALSE(started.Start()) << "no flames.dat";
        EXPECT_FALSE(started.IsRunning());
        EXPECT_EQ(log->Count("\"Data\\flames.dat\" could not be read"), 1u) << log->Text();
        EXPECT_NE(started.FindTemplate("puff"), nullptr) << "what was read before stays";
        EXPECT_NE(started.FindDescription("smoke"), nullptr);
        // Nothing would update its templates, so nothing is accepted.
        started.SpawnParticleSystem(Request("puff", VECTOR3(), 1.0f));
        EXPECT_TRUE(started.GetLiveTemplates().empty());
        EXPECT_EQ(started.FindTemplate("puff")->GetParticleCount(), 0u);

        folder.Write("Data/flames.dat", "smoke;0.5;1;0\n");
        EXPECT_TRUE(started.Start());
        EXPECT_FALSE(started.Start()) << "already running";
        EXPECT_EQ(started.GetFlameCount(), 1u);
        started.SpawnParticleSystem(Request("puff", VECTOR3(), 1.0f));
        EXPECT_EQ(started.GetLiveTemplates().size(), 1u);
        started.Stop();
        started.SpawnParticleSystem(Request("puff", VECTOR3(), 1.0f));
        EXPECT_EQ(started.FindTemplate("puff")->GetParticleCount(), 1u) << "a stopped manager takes nothing";
    }
    // The fixture's manager was the singleton; give it back.
    manager = std::make_unique<CPParticlesManager>();
}
