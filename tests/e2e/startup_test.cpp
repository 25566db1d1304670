// Whole-program runs of start-up, the loop and shut-down, headless.
#include <gtest/gtest.h>

#include <sstream>

#include "ProgramRun.h"
#include "../Regex.h"

namespace
{
// A "main" script that reports every pass with its frame time and every
// command it reads, and ends the program after passLimit passes.
std::string CountingMainScript(int passLimit)
{
    return "local pass = 0\n"
           "while true do\n"
           "  pass = pass + 1\n"
           "  print(string.format('pass %d dt %.4f', pass, GetDeltaTime()))\n"
           "  while SetNextCommand(globalObject) do\n"
           "    local params = { GetCurrentParams(globalObject) }\n"
           "    print('command ' .. GetCurrentCommand(globalObject) .. ' ' .. table.concat(params, ','))\n"
           "  end\n"
           "  if pass >= " +
           std::to_string(passLimit) +
           " then KillAllTasks() end\n"
           "  Update()\n"
           "end\n";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The frame time each "pass N dt X" line reports, by pass.
std::vector<double> FrameTimes(const std::string& log)
{
    std::vector<double> times;
    std::regex pattern("pass (\\d+) dt ([0-9.]+)");
    for (const auto& line : Lines(log)) {
        std::smatch m;
        if (std::regex_search(line, m, pattern))
            times.push_back(std::stod(m[2]));
    }
    return times;
}
}

TEST(Shutdown, TheMainScriptHearsReleaseAllBeforeItGoes)
{
    GameFolder game;
    game.Write("Data/Scripts/main.lua",
               "local pass = 0\n"
               "while true do\n"
               "  pass = pass + 1\n"
               "  while SetNextCommand(globalObject) do\n"
               "    if GetCurrentCommand(globalObject) == 'release_all' then\n"
               "      local f = io.open('Data\\\\last_words.txt', 'w')\n"
               "      f:write('release_all heard after pass ' .. (pass - 1))\n"
               "      f:close()\n"
               "    end\n"
               "  end\n"
               "  if pass == 3 then KillAllTasks() end\n"
               "  Update()\n"
               "end\n");
    ProgramResult run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(game.Read("Data/last_words.txt"), "release_all heard after pass 3") << run.log;
}

TEST(Startup, WritesBackEveryKeyBindingAndAllSettings)
{
    GameFolder game;
    game.Write("config.cfg", "screenWidth = 1024\r\n+bloom\r\nfullScreen = 0\r\n");
    game.Write("Actions.cfg", "fire;Fire;A;false\r\nshoot;Shoot;1;true\r\n//dropped\r\n");
    game.Write("Data/Scripts/main.lua", CountingMainScript(3));
    ProgramResult run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::string config = game.Read("config.cfg");
    auto lines = Lines(config);
    ASSERT_EQ(lines.size(), 32u) << config;
    for (const auto& line : lines)
        EXPECT_TRUE(std::regex_match(line, std::regex("[A-Za-z_]+ = [-0-9.]+\r"))) << line;
    EXPECT_NE(config.find("screenWidth = 1024\r\n"), std::string::npos);
    EXPECT_NE(config.find("bloom = 1\r\n"), std::string::npos);
    EXPECT_EQ(game.Read("Actions.cfg"), "fire;Fire;A;false\r\nshoot;Shoot;1;true\r\n");
}

TEST(Startup, MissingFilesLeaveDefaultsAndTheProgramStillRuns)
{
    GameFolder game;
    game.Remove("config.cfg");
    game.Remove("Actions.cfg");
    game.Remove("Data/strings.txt");
    game.Remove("Data/links.txt");
    game.Write("Data/Scripts/main.lua", CountingMainScript(3));
    ProgramResult run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("pass 3")) << run.log;
    EXPECT_TRUE(run.Said("Actions.cfg")) << run.log;
    EXPECT_TRUE(run.Said("strings.txt")) << run.log;
    EXPECT_TRUE(run.Said("links.txt")) << run.log;
    // Bindings that were never read are not written over the player's file.
    EXPECT_FALSE(game.Exists("Actions.cfg"));
    EXPECT_EQ(Lines(game.Read("config.cfg")).size(), 32u);
}

TEST(Startup, WithoutAScriptListTheLoopRunsUntilTheWindowCloses)
{
    GameFolder game;
    game.Remove("Data/Scripts/list.dat");
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "5:close"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("list.dat")) << run.log;
    EXPECT_EQ(Lines(game.Read("config.cfg")).size(), 32u);
}

TEST(Startup, RendererFailureWritesNothing)
{
    GameFolder game;
    const std::string config = "screenWidth = 800\r\n";
    const std::string actions = "fire;Fire;A;false\r\n";
    game.Write("config.cfg", config);
    game.Write("Actions.cfg", actions);
    ProgramResult run = game.Run({{"KOVRANT_TEST_FAIL_DEVICE", "1"}, {"KOVRANT_TRACE", "1"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Said("could not open its window or graphics device")) << run.log;
    EXPECT_FALSE(run.Said("kernel loop begins"));
    EXPECT_EQ(game.Read("config.cfg"), config);
    EXPECT_EQ(game.Read("Actions.cfg"), actions);
}

TEST(Window, TypedCharactersReachInterfaceSubscribersAsKeys)
{
    GameFolder game;
    game.Write("Data/Scripts/main.lua", CountingMainScript(8));
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "2:char:97;3:char:8;3:char:13"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    size_t a = run.Where("command key 97");
    size_t backspace = run.Where("command key 8");
    size_t enter = run.Where("command key 13");
    ASSERT_NE(a, std::string::npos) << run.log;
    ASSERT_NE(backspace, std::string::npos) << run.log;
    ASSERT_NE(enter, std::string::npos) << run.log;
    EXPECT_LT(a, backspace);
    EXPECT_LT(backspace, enter);
}

TEST(Window, TypedLettersOfTheCodePageReachAnInterfaceScriptUnsigned)
{
    // A small game: "main" loads a model whose part carries the script
    // "menu", the only subscriber of "interface", and activates it.
    GameFolder game;
    game.Write("Data/Scripts/list.dat", "main t_system\r\nmenu t_interface interface\r\n");
    game.Write("Data/Meshes/menu.rdf", "model=crate.p3d\r\n[crate]\r\nscript=menu\r\n");
    game.Write("Data/Scripts/main.lua",
               "local menu = LoadRenderObject('menu.rdf', 0)\n"
               "ActivateObject(menu, 450)\n"
               "print('main: menu ' .. tostring(menu ~= nil))\n"
               "for pass = 1, 8 do\n"
               "  while SetNextCommand(globalObject) do print('main: ' .. GetCurrentCommand(globalObject)) end\n"
               "  Update()\n"
               "end\n"
               "KillAllTasks()\n"
               "Update()\n");
    game.Write("Data/Scripts/menu.lua",
               "while true do\n"
               "  while SetNextCommand(globalObject) do\n"
               "    local command, code = GetCurrentCommand(globalObject), GetCurrentParams(globalObject)\n"
               "    if command == 'key' then print('menu: key ' .. code .. ' ' .. type(code)) end\n"
               "  end\n"
               "  Update()\n"
               "end\n");
    // Windows-1251: 0xE1 is the small be, 0xFF the small ya, 0xA8 the capital yo.
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "3:char:225;4:char:255;4:char:168;5:char:97"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(run.Said("main: menu true")) << run.log;
    const char* order[] = {"menu: key 225 string", "menu: key 255 string", "menu: key 168 string",
                           "menu: key 97 string"};
    size_t last = 0;
    for (const char* line : order) {
        const size_t at = run.log.find(line, last);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << run.log;
        last = at;
    }
    EXPECT_FALSE(run.Said("main: key")) << "main is not subscribed to interface";
}

TEST(Window, EscEndsTheDemoScript)
{
    GameFolder game;  // the shipped main script
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "4:char:27"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("main: Esc typed, leaving")) << run.log;
    EXPECT_FALSE(run.Said("time is up"));
}

TEST(Window, ClosingEndsTheLoopInTheNextPass)
{
    GameFolder game;
    game.Write("Data/Scripts/main.lua", CountingMainScript(1000));
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "3:close"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // The close is handled in pass 3 and queues the quit; the quit pass stops
    // every task without another update. The script runs once more only at
    // shut-down, to read release_all: that is the fourth round of its loop,
    // and release_all is the first command it finds there.
    EXPECT_TRUE(run.Said("pass 3 ")) << run.log;
    const size_t fourth = run.Where("pass 4 ");
    ASSERT_NE(fourth, std::string::npos) << run.log;
    const size_t next = run.log.find('\n', fourth) + 1;
    EXPECT_EQ(run.log.compare(next, 20, "command release_all "), 0) << run.log;
    EXPECT_FALSE(run.Said("pass 5 ")) << run.log;
    EXPECT_EQ(Lines(game.Read("config.cfg")).size(), 32u);
}

TEST(Window, FullScreenMinimiseSuspendsAndRestoreResumes)
{
    GameFolder game;
    game.Write("config.cfg", "fullScreen = 1\r\n");
    game.Write("Data/Scripts/main.lua", CountingMainScript(12));
    // Inactive passes wait a little each, so 40 of them are a gap the timer must not count.
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "4:minimize;44:restore"}, {"KOVRANT_TRACE", "1"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    size_t suspended = run.Where("trace: suspended by size 1");
    size_t resumed = run.Where("trace: resumed by size 0");
    ASSERT_NE(suspended, std::string::npos) << run.log;
    ASSERT_NE(resumed, std::string::npos) << run.log;
    EXPECT_LT(suspended, resumed);
    // No script pass runs while minimised.
    size_t pass5 = run.Where("pass 5 ");
    ASSERT_NE(pass5, std::string::npos) << run.log;
    EXPECT_GT(pass5, resumed);
    auto times = FrameTimes(run.log);
    ASSERT_GE(times.size(), 5u);
    EXPECT_LT(times[4], 0.2) << "the minimised time was counted as frame time";
}

TEST(Window, WindowedModeKeepsRunningWhenMinimised)
{
    GameFolder game;
    game.Write("config.cfg", "fullScreen = 0\r\n");
    game.Write("Data/Scripts/main.lua", CountingMainScript(6));
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "2:minimize;3:activate:0"}, {"KOVRANT_TRACE", "1"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(run.Said("suspended")) << run.log;
    EXPECT_TRUE(run.Said("pass 6 ")) << run.log;
}
