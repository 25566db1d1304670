#pragma once
// The whole-program runs with a hostile script beside a steady one: the
// steady "main", the game folder that runs both, and what every such run
// expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProgramRun.h"

namespace
{
// The steady "main" script: it starts the script "h" (through an interface
// whose layout names it), counts its passes and ends the program after 40.
const char* const kSteadyMain = "ActivateInterface(CreateInterface('h', 0))\n"
                                "local pass = 0\n"
                                "while true do\n"
                                "  pass = pass + 1\n"
                                "  print('steady pass ' .. pass)\n"
                                "  if pass == 40 then KillAllTasks() end\n"
                                "  Update()\n"
                                "end\n";

// A game folder where "main" is steady and "h" runs the hostile source.
void WriteHostileGame(GameFolder& game, const std::string& hostile)
{
    game.Write("Data/Scripts/list.dat", "main t_system\r\nh t_system\r\n");
    game.Write("Data/Scripts/main.lua", kSteadyMain);
    game.Write("Data/Interface/h1024.int", "h\r\nmenu.tga,256,256\r\nlight,off,0,0,0,0,0,0,smooth\r\n");
    game.Write("Data/Scripts/h.lua", hostile);
}

void ExpectSteadyToTheEnd(const ProgramResult& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("steady pass 40")) << run.log;
}

// Runs the hostile source as "h" beside the steady "main": the program ends
// as asked, and a line naming the script (named) holds the logged text.
void ExpectHostileEndsBesideASteadyScript(const char* source, const char* logged, const char* named)
{
    GameFolder game;
    WriteHostileGame(game, source);
    ProgramResult run = game.Run({}, 60);
    ExpectSteadyToTheEnd(run);
    const size_t line = run.Where(std::string("Script '") + named + "'");
    ASSERT_NE(line, std::string::npos) << run.log;
    EXPECT_NE(run.log.find(logged, line), std::string::npos) << run.log;
    // Nothing the script did reaches the game's files or passes the write
    // cap, even as a file's size.
    EXPECT_EQ(game.Read("Data/Scripts/list.dat"), "main t_system\r\nh t_system\r\n");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.Path())) {
        if (entry.is_regular_file()) {
            EXPECT_LE(entry.file_size(), 64u << 20) << entry.path();
        }
    }
}
}
