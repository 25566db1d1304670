// Whole-program runs of sound and music, headless: on OpenAL's null output,
// and with no output at all, where the sound layer plays to nowhere in real
// time.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"

namespace
{
constexpr const char* kNoOutputLine = "Sound: no sound output could be opened";

// No line of the sound and music code reports a failure (the one line that
// says there is no output is no failure).
void ExpectNoSoundFailure(const ProgramResult& run)
{
    std::string log = run.log;
    const size_t noOutput = log.find(kNoOutputLine);
    if (noOutput != std::string::npos)
        log.erase(noOutput, log.find('\n', noOutput) - noOutput);
    for (const char* mark : {"DXError", "Sound:", "Music:", "Sound\\N", "Sound\\P"})
        EXPECT_EQ(log.find(mark), std::string::npos) << mark << "\n" << run.log;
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

// With or without an output the scripts see the same: a sound plays and then
// ends, and a track played once announces its end.
TEST(SoundProgram, ASoundEndsAndATrackPlayedOnceTellsMainWhenItEndsWithOrWithoutAnOutput)
{
    const struct
    {
        const char* name;
        const char* drivers;  // OpenAL's output drivers to try
        bool noOutput;
    } cases[] = {
        {"the null output", "null", false},
        {"no output at all", "none", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        // A WAVE file is music too; this one lasts 30 ms.
        game.Write("Data/Music/click.wav", game.Read("Data/Sounds/click.wav"));
        game.Write("Data/Scripts/main.lua",
                   "PlaySpecialSound('click')\n"
                   "print('sound playing ' .. tostring(IsSpecialSoundPlaying('click')))\n"
                   "PlayMusicNoLoop('click.wav')\n"
                   "print('music ' .. GetMusicName())\n"
                   "local waited, ended, stopped = 0, false, false\n"
                   "while waited < 5 and not (ended and stopped) do\n"
                   "  if not ended and not IsSpecialSoundPlaying('click') then\n"
                   "    print('sound ended') ended = true\n"
                   "  end\n"
                   "  while SetNextCommand(globalObject) do\n"
                   "    local params = { GetCurrentParams(globalObject) }\n"
                   "    print('command ' .. GetCurrentCommand(globalObject) .. ' ' .. table.concat(params, ','))\n"
                   "    if GetCurrentCommand(globalObject) == 'stop_music' then stopped = true end\n"
                   "  end\n"
                   "  waited = waited + GetDeltaTime()\n"
                   "  Update()\n"
                   "end\n"
                   "if not stopped then print('no stop_music') end\n"
                   "KillAllTasks() Update()\n");
        ProgramResult run = game.Run({{"ALSOFT_DRIVERS", c.drivers}});
        ASSERT_EQ(run.exitCode, 0) << run.log;
        const char* const expected[] = {"sound playing true", "music click.wav", "sound ended"};
        EXPECT_EQ(run.FirstMissingInOrder(expected), "") << run.log;
        EXPECT_TRUE(run.Said("command stop_music click.wav")) << run.log;
        EXPECT_FALSE(run.Said("no stop_music")) << run.log;
        EXPECT_EQ(run.Said(kNoOutputLine), c.noOutput) << run.log;
        ExpectNoSoundFailure(run);
    }
}
