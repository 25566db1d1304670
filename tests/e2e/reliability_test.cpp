// Whole-program runs with hostile data: a "main" script that would stall the
// game or eat its memory, and a config.cfg that cannot be read. The game
// goes on to the window's close, and every file it can keep is kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ProgramRun.h"

namespace
{
size_t CountLines(const std::string& text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}
}

TEST(ReliabilityProgram, AScriptThatNeverYieldsOrEatsMemoryEndsAndTheGameSavesAtExit)
{
    const struct
    {
        const char* what;
        const char* main;
        const char* logged;
    } cases[] = {
        {"endless loop", "while true do end\n", "without yielding"},
        {"allocation without bound", "local t = {}\nwhile true do t[#t + 1] = string.rep('x', 65536) .. #t end\n",
         "not enough memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.Write("config.cfg", "screenWidth = 800\r\n");
        game.Write("Actions.cfg", "fire;Fire;A;false\r\n");
        game.Write("Data/Scripts/main.lua", c.main);
        ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "8:close"}});
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_TRUE(run.Said("Script 'main'")) << run.log;
        EXPECT_TRUE(run.Said(c.logged)) << run.log;
        const std::string config = game.Read("config.cfg");
        EXPECT_EQ(CountLines(config), 32u) << config;
        EXPECT_NE(config.find("screenWidth = 800\r\n"), std::string::npos);
        EXPECT_EQ(game.Read("Actions.cfg"), "fire;Fire;A;false\r\n");
    }
}

TEST(ReliabilityProgram, AConfigThatCannotBeReadIsLeftAsItIs)
{
    GameFolder game;
    game.Remove("config.cfg");
    const std::filesystem::path config = game.Path() / "config.cfg";
    ASSERT_EQ(::mkfifo(config.c_str(), 0644), 0);
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "5:close"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("\"config.cfg\" not written")) << run.log;
    struct stat st;
    ASSERT_EQ(::lstat(config.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
