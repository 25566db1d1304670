// The system, settings and clock functions, run as real scripts.
#include "ScriptApiHarness.h"

#include "core/ArchiveBuilder.h"
#include "platform/image_fixtures.h"

namespace
{
using Records = std::vector<std::string>;
using SystemFunctionsTest = ScriptApiTest;

const ScriptRow kRequiredStringRows[] = {
    {"GoURL without an argument ends the script with its name and line",
     "Record('before')\nGoURL()\nRecord('after')", {"before"}, 1,
     "Script 't': error at line 2: [string \"t\"]:2: bad argument #1 to 'GoURL' (string expected, got no value)"},
    {"GoURLlink with a table ends the script", "GoURLlink({})\nRecord('after')", {}, 1,
     "bad argument #1 to 'GoURLlink' (string expected, got table)"},
    {"IsFileExists without an argument ends the script", "IsFileExists()\nRecord('after')", {}, 1,
     "bad argument #1 to 'IsFileExists'"},
    {"GetTextureSize with nil ends the script", "GetTextureSize(nil)\nRecord('after')", {}, 1,
     "bad argument #1 to 'GetTextureSize'"},
    {"a number is a string to them", "GoURL(5) Record(IsFileExists(5), GetTextureSize(5))", {"false|0|0"}},
};

TEST_F(SystemFunctionsTest, MissingRequiredStringsEndTheCallingScript) { RunRows(kRequiredStringRows); }

TEST_F(SystemFunctionsTest, GoURLlinkHandsOnlyWebLinksToXdgOpenAsOneArgument)
{
    RunRows(std::vector<ScriptRow>{
        {"a web link is the one argument", "GoURLlink('http://example.org') Record(TestLaunches())",
         {"1|xdg-open http://example.org"}},
        {"shell text starts nothing and says so", "GoURLlink('; rm -rf /') Record(TestLaunches())", {"0"}, 1,
         "GoURLlink: \"; rm -rf /\" is not an http or https link; nothing is opened"},
        // One script opens one link a second: each accepted link has a script of its own.
        {"only http and https, whole and with a host",
         "for _, link in ipairs({'ftp://example.org', 'https://example.org/a?b=c&d=$(id)', 'ftp://example.org',"
         " 'file:///etc/passwd', 'http://', 'https:///x', 'http:example.org', 'javascript:alert(1)',"
         " '-x http://example.org', 'http://a b', 'http://a\\n', 'http://a\\0b', '', ' http://a'}) do"
         " GoURLlink(link) end Record(TestLaunches())",
         {"1|xdg-open https://example.org/a?b=c&d=$(id)"}},
        {"in any letter case", "GoURLlink('file:///etc/passwd') GoURLlink('HTTP://EXAMPLE.ORG') Record(TestLaunches())",
         {"1|xdg-open HTTP://EXAMPLE.ORG"}},
    });
}

// A script that asks for a link again and again starts one program a
// second, not one a call; the rest are dropped with one line naming it.
TEST_F(SystemFunctionsTest, LinksOpenAtMostOnceASecond)
{
    EXPECT_EQ(Run("for i = 1, 10000 do GoURLlink('http://example.org/' .. i) GoURL('http://example.org') end"
                  " Record(TestLaunches())"),
              (std::vector<std::string>{"1|xdg-open http://example.org/1"}));
    size_t lines = 0;
    for (size_t at = log.find("Script 't'"); at != std::string::npos; at = log.find("Script 't'", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find("Script 't': GoURLlink: a script opens at most one link a second"), std::string::npos) << log;

    // Once a second goes by, the next link opens: passes half a second apart.
    world.reset();
    world = std::make_unique<ScriptWorld>();
    Records().clear();
    Launches().clear();
    LoadScript("local n = 0 while true do n = n + 1 GoURLlink('http://example.org/' .. n) Update() end");
    int pumps = 0;
    ManualClock* clock = &world->clock;
    SetMessagePump([&pumps, clock] {
        if (++pumps == 9) {
            PostQuitMessage(0);
            return;
        }
        clock->ticks += 500;
        clock->milliseconds += 500;
    });
    world->kernel->Run();
    SetMessagePump(nullptr);
    std::vector<std::string> opened;
    for (const ShellLaunch& launch : Launches())
        opened.push_back(launch.argument);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.org/1", "http://example.org/3", "http://example.org/5",
                               "http://example.org/7"}));
}

TEST_F(SystemFunctionsTest, GoURLOpensOnlyALooseFileThatIsAWebLink)
{
    // A folder "https:" holding "example.org" is a file whose game path is a link.
    WriteFile("https:/example.org", "x");
    WriteFile("page.html", "<html></html>");
    RunRows(std::vector<ScriptRow>{
        {"an existing file named like a link", "GoURL('https://example.org') Record(TestLaunches())",
         {"1|xdg-open https://example.org"}},
        {"a missing file", "GoURL('http://missing.example.org') Record(TestLaunches())", {"0"}},
        {"a document is no web link", "GoURL('page.html') Record(TestLaunches())", {"0"}, 1,
         "GoURL: \"page.html\" is not an http or https link"},
    });
}

TEST_F(SystemFunctionsTest, FilesCountLooseForIsFileExistsAndPackedForGetTextureSize)
{
    using fixtures::MakeTga;
    const auto loose = MakeTga(32, 16, std::vector<uint32_t>(32 * 16, 0xff336699u), false, true);
    WriteFile("Data/Textures/Loose.tga", std::string(loose.begin(), loose.end()));
    WriteFile("Data/Textures/broken.tga", std::string(loose.begin(), loose.begin() + 10));
    WriteFile("Data/empty.tga", "");
    const auto packed = MakeTga(256, 128, std::vector<uint32_t>(256 * 128, 0xff000000u), false, true);
    CPArchiveBuilder archive("Data");
    ASSERT_TRUE(archive.AddFile("Textures\\packed.tga", packed.data(), packed.size()));
    ASSERT_EQ(archive.Save("Data/game0.dat"), S_OK);
    ASSERT_EQ(MountArchives(), S_OK);

    RunRows(std::vector<ScriptRow>{
        {"a loose image, any case and separator",
         "Record(IsFileExists('Data/Textures/Loose.tga'), IsFileExists('DATA\\\\textures\\\\LOOSE.TGA'),"
         " GetTextureSize('data\\\\textures\\\\loose.tga'))",
         {"true|true|32|16"}},
        {"an image only in a pack archive",
         "Record(IsFileExists('Data\\\\Textures\\\\packed.tga'), GetTextureSize('Data\\\\Textures\\\\packed.tga'))",
         {"false|256|128"}},
        {"missing, empty, cut short, not an image, a folder",
         "Record(IsFileExists('Data/none.tga'), GetTextureSize('Data/none.tga'))"
         " Record(GetTextureSize('Data/empty.tga')) Record(GetTextureSize('Data/Textures/broken.tga'))"
         " Record(IsFileExists('Data/Scripts/list.dat'), GetTextureSize('Data/Scripts/list.dat'))"
         " Record(IsFileExists('Data'), IsFileExists('Data/Textures'))",
         {"false|0|0", "0|0", "0|0", "true|0|0", "false|false"}},
        {"nothing outside the game folder",
         "Record(IsFileExists('Data/../Data/Scripts/t.lua'), IsFileExists('/etc/passwd'),"
         " IsFileExists('Data/Scripts/t.lua\\0x'), GetTextureSize('Data/Textures/../Textures/Loose.tga'))",
         {"false|false|false|0|0"}, 1, "Script 't': \"/etc/passwd\" is outside the game folder; refused"},
    });
}

// Links planted in the game folder that lead out of it: the file functions
// see nothing there, and say so naming the script.
TEST_F(SystemFunctionsTest, FileFunctionsRefuseLinksThatLeadOut)
{
    using fixtures::MakeTga;
    const auto image = MakeTga(8, 4, std::vector<uint32_t>(8 * 4, 0xff336699u), false, true);
    const std::filesystem::path outside = std::filesystem::current_path().string() + "_outside";
    std::filesystem::create_directories(outside / "https:");
    std::ofstream(outside / "pic.tga", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                                std::streamsize(image.size()));
    std::ofstream(outside / "https:" / "example.org") << "x";
    std::ofstream(outside / "Actions.cfg") << "fire;Fire;A;false\r\n";
    std::filesystem::create_directories("Data");
    std::filesystem::create_symlink(outside, "Data/Out");
    std::filesystem::create_symlink(outside / "pic.tga", "Data/pic.tga");
    std::filesystem::create_symlink(outside / "https:", "https:");
    RunRows(std::vector<ScriptRow>{
        {"a linked folder", "Record(IsFileExists('Data/Out/pic.tga'), GetTextureSize('data\\\\out\\\\PIC.TGA'))",
         {"false|0|0"}, 1, "Script 't': \"Data/Out/pic.tga\" leads outside the game folder; refused"},
        {"a linked file", "Record(IsFileExists('Data/pic.tga'), GetTextureSize('Data/pic.tga'))", {"false|0|0"}, 1,
         "Script 't': \"Data/pic.tga\" leads outside the game folder; refused"},
        {"a link's target named like a web link", "GoURL('https://example.org') Record(TestLaunches())", {"0"}, 1,
         "leads outside the game folder"},
        {"key bindings from a linked folder", "LoadActions('Data/Out/Actions.cfg') Record(GetActionNames())",
         {"0|table|table"}, 1, "Script 't': \"Data/Out/Actions.cfg\" leads outside the game folder; refused"},
    });
    std::filesystem::remove_all(outside);
}

TEST_F(SystemFunctionsTest, StopScriptEndsTheGivenScriptAfterThePass)
{
    RunRows(std::vector<ScriptRow>{
        {"its own object: the pass runs out, the next never comes",
         "StopScript(globalObject) Record('after') Update() Record('never')", {"after"}, 3},
        {"nothing that is a script: nothing stops",
         "StopScript() StopScript(nil) StopScript(5) StopScript('t') StopScript({}) Update() Record('alive')",
         {"alive"}, 2},
    });
    Run("StopScript(globalObject) Update()", 2);
    EXPECT_EQ(world->kernel->GetRunningCount(), 0u);
}

TEST_F(SystemFunctionsTest, SettingsAndRendererValues)
{
    RunRows(std::vector<ScriptRow>{
        {"brightness and resolution are the settings; SetBrightness changes nothing",
         "Record(GetBrightness(), GetCurrentResolution()) SetBrightness(0.9) Record(GetBrightness())",
         {"0.5|640", "0.5"}},
        {"read as they are set",
         "Record(GetBrightness(), GetCurrentResolution())", {"0.25|1024"}, 1, nullptr,
         [](ScriptWorld&) {
             plane = 0.25f;
             screenWidth = 1024;
         }},
        {"light coefficient and radial blur reach the renderer",
         "Record(TestRenderValues()) SetLightCoeff(1.5) SetRadialBlur(0.25) Record(TestRenderValues())"
         " SetLightCoeff() SetRadialBlur('x') Record(TestRenderValues())",
         {"2|0", "1.5|0.25", "0|0"}},
        {"without a renderer they do nothing", "SetLightCoeff(3) SetRadialBlur(3) Record(TestRenderValues())",
         {"-1|-1"}, 1, nullptr, [](ScriptWorld& w) { w.render.reset(); }},
    });
}

// The clock moves 0.125 s before every pass; the timer runs first in a pass.
TEST_F(SystemFunctionsTest, TimeScaleAndClock)
{
    RunRows(std::vector<ScriptRow>{
        {"SetTemp(0.5) halves the frame time",
         "Record(GetTemp(), GetDeltaTime()) SetTemp(0.5) Record(GetTemp()) Update() Record(GetDeltaTime(), TestTotalTime())",
         {"1|0.125", "0.5", "0.0625|0.1875"}, 2},
        {"SetTemp(0) pauses; a scale that is no number is ignored",
         "SetTemp(0) Update() Record(GetDeltaTime()) SetTemp(0/0) SetTemp(1/0) SetTemp(-1/0) Record(GetTemp())"
         " SetTemp('x') Record(GetTemp())",
         {"0", "0", "0"}, 2, "SetTemp: a time scale must be a finite number"},
        {"ClearTimer and ClearGlobalTimer are one function zeroing this frame only",
         "Record(ClearTimer == ClearGlobalTimer, GetDeltaTime()) ClearTimer() Record(GetDeltaTime())"
         " Update() Record(GetDeltaTime()) ClearGlobalTimer() Record(GetDeltaTime(), TestTotalTime())",
         {"true|0.125", "0", "0.125", "0|0.25"}, 2},
        {"stopped, the clock stands still; started a frame later it goes on without a jump",
         "Record(TestTotalTime()) StopGlobalTimer() Record(GetDeltaTime(), TestTimerListings()) Update()"
         " Record(TestTotalTime(), GetDeltaTime(), TestTimerListings()) StartGlobalTimer()"
         " Record(TestTimerListings()) Update() Record(TestTotalTime(), GetDeltaTime())",
         {"0.125", "0|1", "0.125|0|0", "1", "0.25|0.125"}, 3},
        {"stopped and started in one frame, the timer is listed once and runs on",
         "StopGlobalTimer() StartGlobalTimer() Record(TestTimerListings(), GetDeltaTime()) Update()"
         " Record(TestTimerListings(), GetDeltaTime(), TestTotalTime())",
         {"1|0", "1|0.125|0.25"}, 2},
        {"starting a running timer changes nothing",
         "StartGlobalTimer() StartGlobalTimer() Record(TestTimerListings(), GetDeltaTime()) Update()"
         " Record(GetDeltaTime(), TestTotalTime())",
         {"1|0.125", "0.125|0.25"}, 2},
    });
}
}
