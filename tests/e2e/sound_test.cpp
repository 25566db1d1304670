// Whole-program runs of sound and music, headless on the null output.
#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace
{
// No line of the sound and music code reports a failure.
void ExpectNoSoundFailure(const ProgramResult& run)
{
    for (const char* mark : {"DXError", "Sound:", "Music:", "Sound\\N", "Sound\\P"})
        EXPECT_FALSE(run.Said(mark)) << mark << "\n" << run.log;
}
}

TEST(SoundProgram, TheDemoPlaysItsMusicAndItsSoundsLoadWithoutAFailure)
{
    GameFolder game;
    EXPECT_NE(game.Read("Data/Scripts/main.lua").find("PlayMusic("), std::string::npos);
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "20:close"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("main: started")) << run.log;
    ExpectNoSoundFailure(run);
}

TEST(SoundProgram, ATrackPlayedOnceTellsMainWhenItEnds)
{
    GameFolder game;
    // A WAVE file is music too; this one lasts 30 ms.
    game.Write("Data/Music/click.wav", game.Read("Data/Sounds/click.wav"));
    game.Write("Data/Scripts/main.lua",
               "PlaySpecialSound('click')\n"
               "print('sound playing ' .. tostring(IsSpecialSoundPlaying('click')))\n"
               "PlayMusicNoLoop('click.wav')\n"
               "print('music ' .. GetMusicName())\n"
               "local waited = 0\n"
               "while waited < 5 do\n"
               "  while SetNextCommand(globalObject) do\n"
               "    local params = { GetCurrentParams(globalObject) }\n"
               "    print('command ' .. GetCurrentCommand(globalObject) .. ' ' .. table.concat(params, ','))\n"
               "    if GetCurrentCommand(globalObject) == 'stop_music' then KillAllTasks() end\n"
               "  end\n"
               "  waited = waited + GetDeltaTime()\n"
               "  Update()\n"
               "end\n"
               "print('no stop_music') KillAllTasks() Update()\n");
    ProgramResult run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("sound playing true")) << run.log;
    EXPECT_TRUE(run.Said("music click.wav")) << run.log;
    EXPECT_TRUE(run.Said("command stop_music click.wav")) << run.log;
    EXPECT_FALSE(run.Said("no stop_music")) << run.log;
    ExpectNoSoundFailure(run);
}
