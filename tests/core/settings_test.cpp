#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Dator.h"
#include "core/MessageLog.h"
#include "core/Settings.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every test runs in its own folder with a fresh registry, and leaves the
// setting globals as it found them (other tests in this process read them).
class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const CPSettings::Binding& row : CPSettings::GetTable())
            saved.push_back(row.intVariable ? *row.intVariable : *row.floatVariable);
        CPSettings::RestoreDefaults();

        oldDir = fs::current_path();
        dir = fs::temp_directory_path() /
              ("kovrant_settings_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);

        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { log.push_back(text); });
        settings = new CPSettings;
    }

    void TearDown() override
    {
        delete settings;
        EXPECT_EQ(GetSettings(), nullptr);
        GetMessageLog()->SetListener({});
        GetMessageLog()->SetEchoToStderr(true);
        fs::current_path(oldDir);
        fs::remove_all(dir);
        size_t i = 0;
        for (const CPSettings::Binding& row : CPSettings::GetTable()) {
            if (row.intVariable)
                *row.intVariable = static_cast<int>(saved[i]);
            else
                *row.floatVariable = static_cast<float>(saved[i]);
            ++i;
        }
    }

    std::string Value(const std::string& key) { return settings->Find(key)->ToString(); }

    CPSettings* settings = nullptr;
    std::vector<double> saved;
    std::vector<std::string> log;
    fs::path oldDir, dir;
};

// The defaults, in registration order, as Save writes them.
const char* const kDefaultFile =
    "screenWidth = 640\r\nscreenHeight = 480\r\nscreenBPP = 16\r\nfullScreen = 0\r\nweight_div = 0\r\n"
    "static = 0\r\nrolling = 0\r\ntexlod = -1\r\nquadlevels = 0\r\nbboxes = 0\r\nchannels = 2\r\n"
    "frequency = 22050\r\nbitrate = 8\r\nsoundVolume = 0.5\r\nmusicVolume = 0.5\r\nmouse = 0\r\n"
    "plane = 0.5\r\ncam_speed = 0\r\ndistance = 200\r\nstartmenu = 1\r\nfriction = 0.2\r\n"
    "restitution = 0\r\nshadows = 1\r\nbloom = 1\r\nlensflare = 1\r\ndust = 1\r\nwheel = 1\r\n"
    "psystems = 25\r\nweather = 1\r\nblur = 1\r\ncontrast = 1\r\naniso = 0\r\n";

TEST_F(SettingsTest, MissingFileKeepsDefaultsLogsOneLineAndStillSavesAllDefaults)
{
    EXPECT_EQ(GetSettings(), settings);
    EXPECT_EQ(settings->GetCount(), 32u);
    EXPECT_EQ(settings->Load("config.cfg"), E_FAIL);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(screenWidth, 640);
    ASSERT_EQ(settings->Save("config.cfg"), S_OK);
    EXPECT_EQ(ReadFile("config.cfg"), kDefaultFile);
}

struct LineCase
{
    const char* line;
    const char* key;
    const char* before; // value assigned first
    const char* after;
};

TEST_F(SettingsTest, EachLineAssignsAsExpected)
{
    const LineCase cases[] = {
        {"screenWidth = 800", "screenWidth", "640", "800"},
        {"  \tscreenWidth   =  800  \r", "screenWidth", "640", "800"},
        {"screenWidth=800", "screenWidth", "640", "800"},
        {"+fullScreen", "fullScreen", "0", "1"},
        {"-fullScreen", "fullScreen", "1", "0"},
        {"fullScreen", "fullScreen", "1", "0"},
        {"+ fullScreen ", "fullScreen", "0", "1"},
        {"+distance = 50", "distance", "200", "50"},  // assigns, does not add
        {"-distance = 50", "distance", "200", "50"},  // assigns, does not subtract
        {"ScreenWidth = 800", "screenWidth", "640", "640"}, // keys are case-sensitive
        {" +fullScreen", "fullScreen", "0", "0"},     // the sign must come first: unknown name
        {"soundVolume = 0.75", "soundVolume", "0.5", "0.75"},
        {"screenWidth = 800.9", "screenWidth", "640", "800"}, // float text: the integer part
        {"screenWidth = -3e2", "screenWidth", "640", "-3"},
        {"soundVolume = 1", "soundVolume", "0.5", "1"},       // int text into a float
        {"friction = 2e-1", "friction", "0", "0.2"},
        {"screenWidth = 12abc", "screenWidth", "640", "12"},  // reading stops at the letters
        {"screenWidth = abc", "screenWidth", "640", "640"},   // not a number: unchanged
        {"screenWidth =", "screenWidth", "640", "640"},
        {"soundVolume = yes", "soundVolume", "0.25", "0.25"},
        {"screenWidth = 99999999999", "screenWidth", "640", "640"}, // out of range: unchanged
        {"distance = 1 = 2", "distance", "200", "1"},         // split at the first "="
        {"", "screenWidth", "640", "640"},
    };
    for (const LineCase& c : cases) {
        ASSERT_TRUE(settings->Find(c.key)->Assign(c.before)) << c.line;
        settings->ParseLine(c.line);
        EXPECT_EQ(Value(c.key), c.after) << "line: \"" << c.line << "\"";
    }
    EXPECT_EQ(settings->GetCount(), 32u); // no line added a setting
}

TEST_F(SettingsTest, BadValueIsReportedAndUnknownNamesAreIgnored)
{
    WriteFile("config.cfg", "screenWidth = wide\nbogus = 3\n\r\n\n");
    ASSERT_EQ(settings->Load("config.cfg"), S_OK);
    EXPECT_EQ(screenWidth, 640);
    EXPECT_EQ(settings->Find("bogus"), nullptr);
    EXPECT_EQ(settings->GetCount(), 32u);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("screenWidth"), std::string::npos);
    EXPECT_NE(log[1].find("bogus"), std::string::npos);
}

TEST_F(SettingsTest, LongLineIsOneLine)
{
    // Past 1023 characters the tail must not be read as a line of its own.
    std::string file = "bboxes = 7" + std::string(1100, ' ') + "screenHeight = 999\r\ndistance = 300\r\n";
    WriteFile("config.cfg", file);
    ASSERT_EQ(settings->Load("config.cfg"), S_OK);
    EXPECT_EQ(bboxes, 7);
    EXPECT_EQ(screenHeight, 480);
    EXPECT_EQ(distance, 300);
}

TEST_F(SettingsTest, EverySettingRoundTrips)
{
    // Values unlike the defaults, one per setting.
    std::string file;
    int n = 0;
    for (const CPSettings::Binding& row : CPSettings::GetTable()) {
        ++n;
        std::string value = row.intVariable ? std::to_string(1000 + n) : std::to_string(n) + ".25";
        file += std::string(row.key) + " = " + value + "\r\n";
    }
    WriteFile("config.cfg", file);
    ASSERT_EQ(settings->Load("config.cfg"), S_OK);
    EXPECT_EQ(screenWidth, 1001);
    EXPECT_EQ(static_, 1006);
    EXPECT_FLOAT_EQ(soundVolume, 14.25f);
    EXPECT_FLOAT_EQ(aniso, 32.25f);

    fs::remove("config.cfg");
    ASSERT_EQ(settings->Save("config.cfg"), S_OK);
    EXPECT_EQ(ReadFile("config.cfg"), file);

    CPSettings::RestoreDefaults();
    ASSERT_EQ(settings->Load("config.cfg"), S_OK);
    fs::remove("config.cfg");
    ASSERT_EQ(settings->Save("config.cfg"), S_OK);
    EXPECT_EQ(ReadFile("config.cfg"), file);
    EXPECT_TRUE(log.empty());
}

TEST_F(SettingsTest, SaveReplacesTheFileAndAFailedSaveLeavesTheOldOne)
{
    WriteFile("config.cfg", "old");
    screenWidth = 1024;
    ASSERT_EQ(settings->Save("CONFIG.CFG"), S_OK); // the existing file, found regardless of case
    EXPECT_NE(ReadFile("config.cfg").find("screenWidth = 1024\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists("CONFIG.CFG"));

    // The target is a folder: nothing may be written over it.
    fs::create_directories("folder.cfg");
    WriteFile("folder.cfg/inside", "kept");
    EXPECT_EQ(settings->Save("folder.cfg"), E_FAIL);
    EXPECT_TRUE(fs::is_directory("folder.cfg"));
    EXPECT_EQ(ReadFile("folder.cfg/inside"), "kept");

    // The folder of the target is a file.
    WriteFile("plain", "x");
    EXPECT_EQ(settings->Save("plain\\config.cfg"), E_FAIL);
    EXPECT_EQ(ReadFile("plain"), "x");

    // Nothing half-written is left behind.
    for (const auto& entry : fs::recursive_directory_iterator("."))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    EXPECT_FALSE(log.empty());
}

// A config.cfg that is there but cannot be read holds the player's settings:
// it is not replaced by the defaults, and the log says so on load and save.
TEST_F(SettingsTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const struct
    {
        const char* name;
        void (*make)();
        bool regular;
    } cases[] = {
        // Sparse, so it costs no disk: larger than any reader takes.
        {"larger than the reader takes",
         [] {
             WriteFile("config.cfg", "screenWidth = 800\r\n");
             ASSERT_EQ(::truncate("config.cfg", (off_t(1) << 31) + 7), 0);
         },
         true},
        // Opening it for reading must neither block nor consume it.
        {"a named pipe", [] { ASSERT_EQ(::mkfifo("config.cfg", 0644), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("config.cfg");
        c.make();
        log.clear();
        screenWidth = 1024;
        EXPECT_EQ(settings->Load("config.cfg"), E_FAIL);
        EXPECT_TRUE(settings->WasUnreadable());
        EXPECT_EQ(screenWidth, 1024);
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find("cannot be read"), std::string::npos) << log.back();

        EXPECT_EQ(settings->Save("config.cfg"), E_FAIL);
        EXPECT_NE(log.back().find("not written"), std::string::npos) << log.back();
        EXPECT_EQ(fs::is_regular_file("config.cfg"), c.regular);
        if (c.regular) {
            EXPECT_EQ(fs::file_size("config.cfg"), (uintmax_t(1) << 31) + 7);
            std::ifstream in("config.cfg", std::ios::binary);
            std::string first(17, '\0');
            in.read(first.data(), 17);
            EXPECT_EQ(first, "screenWidth = 800");
        }
    }
    // Once it reads again, it is written again.
    fs::remove("config.cfg");
    WriteFile("config.cfg", "distance = 300\r\n");
    EXPECT_EQ(settings->Load("config.cfg"), S_OK);
    EXPECT_FALSE(settings->WasUnreadable());
    EXPECT_EQ(settings->Save("config.cfg"), S_OK);
    EXPECT_NE(ReadFile("config.cfg").find("distance = 300\r\n"), std::string::npos);
}

TEST_F(SettingsTest, ReleaseAllKeepsTheRegistryUsable)
{
    settings->ReleaseAll();
    EXPECT_EQ(settings->GetCount(), 32u);
    settings->ParseLine("distance = 77");
    EXPECT_EQ(distance, 77);
}

TEST(Dator, TextForms)
{
    int i = 0;
    float f = 0.0f;
    CPIntDator intDator(&i);
    CPFloatDator floatDator(&f);
    EXPECT_EQ(intDator.GetClassName(), "CPDator");
    EXPECT_EQ(floatDator.GetClassName(), "CPDator");
    EXPECT_FALSE(intDator.IsMultiValued());

    struct Case
    {
        float value;
        const char* text;
    } floats[] = {{0.5f, "0.5"}, {0.2f, "0.2"}, {0.0f, "0"}, {-1.25f, "-1.25"}, {1234567.0f, "1.23457e+06"},
                  {1.0f / 3.0f, "0.333333"}};
    for (const Case& c : floats) {
        f = c.value;
        EXPECT_EQ(floatDator.ToString(), c.text);
        EXPECT_TRUE(floatDator.Equals(c.text));
        EXPECT_FALSE(floatDator.Differs(c.text));
    }
    i = -1;
    EXPECT_EQ(intDator.ToString(), "-1");
    EXPECT_FALSE(intDator.Equals("-1 "));
    EXPECT_TRUE(intDator.Differs("-01"));
}

TEST(Dator, AddAndSubtractReadTheTextLikeAssign)
{
    int i = 10;
    float f = 1.0f;
    CPIntDator intDator(&i);
    CPFloatDator floatDator(&f);
    EXPECT_TRUE(intDator.Add(" 5"));
    EXPECT_TRUE(intDator.Subtract("2.9"));
    EXPECT_EQ(i, 13);
    EXPECT_FALSE(intDator.Add("x"));
    EXPECT_EQ(i, 13);
    i = 2147483000;
    EXPECT_TRUE(intDator.Add("1000")); // stops at the limit rather than wrapping
    EXPECT_EQ(i, 2147483647);
    EXPECT_TRUE(floatDator.Add("0.5"));
    EXPECT_TRUE(floatDator.Subtract("2"));
    EXPECT_FLOAT_EQ(f, -0.5f);
    EXPECT_FALSE(floatDator.Subtract(""));
    EXPECT_FLOAT_EQ(f, -0.5f);
}
}
