// Whole-program run of the level functions as the game's scripts see them:
// a level is made, started, asked, stopped and deleted twice, and the drop
// demo's physics functions, which only its own harness registers
// (tests/physics/drop_demo_test.cpp), are not there.
#include <gtest/gtest.h>

#include "ProgramRun.h"

TEST(LevelScriptProgram, TheMainScriptRunsALevelsLifeWithoutTheDemoPhysicsFunctions)
{
    GameFolder game;
    game.Write("Data/Scripts/main.lua",
               "for _, name in ipairs({'CreatePhysicsWorld', 'BuildLevelCollision', 'AddPhysicsObject',"
               " 'GetPhysicsBodyPosition', 'GetGroundHeight'}) do\n"
               "  print('level script: ' .. name .. ' is ' .. type(_G[name]))\n"
               "end\n"
               "InitLevel('nolevel', false)\n"
               "StartLevel()\n"
               "print('level script: position ' .. table.concat({GetPlayerPosition()}, ' '))\n"
               "StopLevel()\n"
               "DeleteLevel()\n"
               "DeleteLevel()\n"
               "print('level script: size without a level ' .. select('#', GetLevelSize()))\n"
               "KillAllTasks()\n");
    ProgramResult run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* const inOrder[] = {
        "level script: CreatePhysicsWorld is nil",
        "level script: BuildLevelCollision is nil",
        "level script: AddPhysicsObject is nil",
        "level script: GetPhysicsBodyPosition is nil",
        "level script: GetGroundHeight is nil",
        "Level \"Data\\Levels\\nolevel.lvl\" is not loaded",
        "level script: position 0 0 0",
        "level script: size without a level 0",
    };
    EXPECT_EQ(run.FirstMissingInOrder(inOrder), "") << run.log;
}
