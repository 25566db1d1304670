// Whole-program run: the game-object functions are globals of every script.
#include <gtest/gtest.h>

#include "ProgramRun.h"

TEST(SceneProgram, ObjectFunctionsAreRegisteredAndSafeWithoutObjects)
{
    GameFolder game;
    game.Write("Data/Scripts/main.lua",
               "local names = { 'SetPTransformation', 'GetChildObject', 'SetVisible', 'SetCollision',\n"
               "                'GetParentObject', 'ActivateObject', 'DeactivateObject' }\n"
               "for _, n in ipairs(names) do print('scene ' .. n .. ' ' .. type(_G[n])) end\n"
               "SetPTransformation(nil, 1, 2, 3, 0, 0, 0) SetVisible(nil, true) ActivateObject(nil, 5)\n"
               "print('scene parent ' .. tostring(GetParentObject(nil)) .. ' child ' ..\n"
               "      tostring(GetChildObject(nil, 'x')))\n"
               "KillAllTasks()\n"
               "Update()\n");
    ProgramResult run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const char* name : {"SetPTransformation", "GetChildObject", "SetVisible", "SetCollision", "GetParentObject",
                             "ActivateObject", "DeactivateObject"})
        EXPECT_TRUE(run.Said(std::string("scene ") + name + " function")) << run.log;
    EXPECT_TRUE(run.Said("scene parent nil child nil")) << run.log;
    EXPECT_FALSE(run.Said("Particles:")) << "the demo particle data reads whole\n" << run.log;
}
