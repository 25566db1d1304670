// Whole-program runs of the level functions as the game's scripts see them:
// the demo's level made, started, asked, stopped and deleted twice; a level
// that is missing; and the drop demo's physics functions, which only its own
// harness registers (tests/physics/drop_demo_test.cpp), are not there.
#include <gtest/gtest.h>

#include "ProgramRun.h"

TEST(LevelScriptProgram, TheMainScriptRunsALevelsLifeWithoutTheDemoPhysicsFunctions)
{
    GameFolder game;
    ASSERT_TRUE(game.Exists("Data/Levels/level1.lvl"));
    game.Write("Data/Scripts/main.lua",
               "for _, name in ipairs({'CreatePhysicsWorld', 'BuildLevelCollision', 'AddPhysicsObject',"
               " 'GetPhysicsBodyPosition', 'GetGroundHeight'}) do\n"
               "  print('level script: ' .. name .. ' is ' .. type(_G[name]))\n"
               "end\n"
               "SetPlayerName('zil_130_')\n"
               "InitLevel('level1', false)\n"
               "StartLevel()\n"
               "SetLevelTime(300)\n"
               "for i = 1, 5 do Update() end\n"
               "print('level script: size ' .. table.concat({GetLevelSize()}, ' '))\n"
               "print('level script: pieces ' .. select('#', GetSplineLinePoint(0)) .. ' '"
               " .. select('#', GetPlayerSplineAngle(true)))\n"
               "print('level script: player ' .. GetPlayerName() .. ' ' .. GetActiveCar())\n"
               "StopLevel()\n"
               "DeleteLevel()\n"
               "DeleteLevel()\n"
               "InitLevel('nolevel', false)\n"
               "StartLevel()\n"
               "print('level script: position ' .. table.concat({GetPlayerPosition()}, ' '))\n"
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
        "level script: size 1000 1000",
        "level script: pieces 3 2",
        "level script: player zil_130_ zil_130",
        "Level \"Data\\Levels\\nolevel.lvl\" is not loaded",
        "level script: position 0 0 0",
        "level script: size without a level 0",
    };
    EXPECT_EQ(run.FirstMissingInOrder(inOrder), "") << run.log;
}
