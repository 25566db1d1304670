// The shots file: its lines become prototypes of their kinds; a bad line is
// reported with the file and its line and skipped; the demo's file loads
// whole.
#include "BuiltGameFiles.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "ShotFixture.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/RiffWave.h"
#include "sound/Sound.h"
#include "vehicles/ShotFile.h"

using namespace shot_test;

TEST_F(ShotTest, EveryKindOfTheFileBecomesAPrototypeWithItsParameters)
{
    LoadShots("// a comment line\n"
              "tracer;bullet;120;150;1.5;sparks;none;none\n"
              "\n"
              "rocket;rocket;17;250;2;boom;none;none\n"
              "boom;burst;smoke;16;4;20;none\n");
    EXPECT_EQ(m_reports, "");
    auto* tracer = dynamic_cast<CPBulletShot*>(shots->FindPrototype("tracer"));
    ASSERT_NE(tracer, nullptr);
    EXPECT_EQ(tracer->GetSpeed(), 120.0f);
    EXPECT_EQ(tracer->GetRange(), 150.0f);
    EXPECT_EQ(tracer->GetDamage(), 1.5f);
    EXPECT_EQ(tracer->GetHitShotName(), "sparks");
    EXPECT_EQ(tracer->GetSoundSpec(), "none");
    EXPECT_EQ(tracer->GetSound(), nullptr);
    ASSERT_NE(dynamic_cast<CPRocketShot*>(shots->FindPrototype("rocket")), nullptr);
    auto* boom = dynamic_cast<CPBurstShot*>(shots->FindPrototype("boom"));
    ASSERT_NE(boom, nullptr);
    EXPECT_EQ(boom->GetTemplateName(), "smoke");
    EXPECT_EQ(boom->GetCount(), 16);
    EXPECT_EQ(boom->GetRadius(), 4.0f);
    EXPECT_EQ(boom->GetDamage(), 20.0f);
    // A prototype is a shot of the scene like every other.
    EXPECT_EQ(static_cast<CPGameObject*>(boom)->GetName(), CPShot::kObjectName);
    EXPECT_EQ(boom->GetName(), "boom");
}

TEST_F(ShotTest, ABadLineIsReportedWithItsFileAndLineAndSkipped)
{
    const struct
    {
        const char* line;
        const char* report;
    } cases[] = {
        {"a;laser;1;2;3;x;none;none", "unknown kind \"laser\""},
        {"a;bullet;1;2;3;x;none", "has 5 fields after its kind, not 6"},
        {"a;burst;smoke;16;4;20;none;extra", "has 6 fields after its kind, not 5"},
        {"lonely", "a line needs a name and a kind"},
        {";bullet;1;2;3;x;none;none", "the name is empty"},
        {"a;bullet;fast;2;3;x;none;none", "\"fast\" is no number of 0 or more"},
        {"a;rocket;1;-2;3;x;none;none", "\"-2\" is no number of 0 or more"},
        {"a;burst;smoke;2.5;4;20;none", "\"2.5\" is no whole number of 0 or more"},
        {"a;burst;smoke;16;4;nan;none", "\"nan\" is no number of 0 or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m_reports.clear();
        LoadShots(std::string("ok;burst;smoke;1;1;0;none\n") + c.line + "\n");
        EXPECT_NE(m_reports.find("shots.txt:2: "), std::string::npos) << m_reports;
        EXPECT_NE(m_reports.find(c.report), std::string::npos) << m_reports;
        EXPECT_NE(m_reports.find("the line is skipped"), std::string::npos);
        EXPECT_EQ(shots->FindPrototype("a"), nullptr);
        EXPECT_NE(shots->FindPrototype("ok"), nullptr) << "the good line before it stays";
    }
}

TEST_F(ShotTest, ALaterLineOfANameReplacesTheEarlierOne)
{
    LoadShots("hit;burst;sparks;4;1;0;none\nhit;burst;smoke;8;2;0;none\n");
    EXPECT_NE(m_reports.find("shots.txt:2: \"hit\" is given again"), std::string::npos) << m_reports;
    auto* hit = dynamic_cast<CPBurstShot*>(shots->FindPrototype("hit"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetTemplateName(), "smoke");
    EXPECT_EQ(shots->GetPoolSize("hit"), 1u);
}

TEST_F(ShotTest, AMissingShotsFileIsReportedAndNothingIsFired)
{
    EXPECT_FALSE(shots->LoadPrototypes());
    EXPECT_NE(m_reports.find("\"Data\\shots.txt\" could not be read"), std::string::npos) << m_reports;
    EXPECT_EQ(shots->GetPoolCount(), 0u);
}

TEST(ShotFile, TheDemosShotsAllLoad)
{
    const std::filesystem::path file = std::filesystem::path(KOVRANT_GAME_DIR) / "Data" / "shots.txt";
    ASSERT_TRUE(GameFolderHas("Data/shots.txt"));
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reports;
    GetMessageLog()->SetListener([&](int, const std::string& line) { reports += line; });
    const std::vector<ShotLine> lines = ParseShotFile(text.data(), text.size(), "Data\\shots.txt");
    GetMessageLog()->SetListener({});
    EXPECT_EQ(reports, "");
    std::set<std::string> names;
    for (const ShotLine& line : lines)
        names.insert(line.name);
    // What the weapons, the pick-ups and the script functions fire by name.
    for (const char* name : {"trasser11", "trasser12", "trasser13", "srocket1", "rocket1", "plazma", "gauss1",
                             "sparks4", "sparks4red", "sparks4_remont", "sparks4_gloom", "sparks", "super"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

TEST_F(ShotTest, TheLastParameterIsTheLaunchSoundPlacedOrNot)
{
    const bool loopback = UseLoopbackAudioOutput(true);
    audio = std::make_unique<CNAudio>();
    ASSERT_EQ(audio->Init(nullptr), S_OK);
    const WaveFormat format = WaveFormat::Pcm(1, 22050, 16);
    const std::vector<int16_t> samples(2205, 1000);
    for (const char* file : {"Data/Sounds/pop.wav", "Data/Sounds/bang.wav"})
        WriteFile(file, BuildWaveFile(format, samples.data(), samples.size() * 2));
    LoadShots("flat;burst;smoke;1;1;0;pop.wav,2d\n"
              "placed;burst;smoke;1;1;0;bang.wav\n"
              "silent;burst;smoke;1;1;0;none\n");
    CPShot* flat = shots->FindPrototype("flat");
    CPShot* placed = shots->FindPrototype("placed");
    CPShot* silent = shots->FindPrototype("silent");
    ASSERT_TRUE(flat && placed && silent) << m_reports;
    ASSERT_NE(flat->GetSound(), nullptr) << m_reports;
    EXPECT_TRUE(flat->IsSound2D());
    EXPECT_EQ(flat->GetSound()->GetMode(), 0);
    ASSERT_NE(placed->GetSound(), nullptr);
    EXPECT_FALSE(placed->IsSound2D());
    EXPECT_EQ(placed->GetSound()->GetMode(), 1);
    EXPECT_EQ(silent->GetSound(), nullptr);
    EXPECT_EQ(silent->GetSoundSpec(), "none");

    // A copy shares its prototype's sound and plays it when it is launched.
    CPShot* shot = shots->FireShot("placed", VECTOR3(3, 4, 5), VECTOR3(), -1.0f, nullptr);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetSound(), placed->GetSound());
    EXPECT_TRUE(shot->GetSound()->IsPlaying());
    shots.reset();
    audio.reset();
    UseLoopbackAudioOutput(loopback);
}
