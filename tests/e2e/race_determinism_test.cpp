// A whole race repeats itself: with the fixed 1/60 s frame and the same seed,
// two runs of the rolling race (computer drivers, physics, pick-ups, the
// demonstration camera's random views) say the same and write the same
// files, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "RaceRun.h"

TEST(RaceProgram, TwoRunsWithTheFixedFrameAndSeedGiveTheSameLogAndFiles)
{
    RaceGame first(true), second(true);
    WriteRollingRace(first);
    WriteRollingRace(second);
    const ProgramResult a = first.Run();
    const ProgramResult b = second.Run();
    ASSERT_EQ(a.exitCode, 0) << a.log;
    ASSERT_EQ(b.exitCode, 0) << b.log;
    ASSERT_TRUE(a.Said("race: saved")) << a.log;
    EXPECT_FALSE(a.Said("race: FAILED")) << a.log;

    // The logs' first difference, with a little of what leads to it.
    size_t same = 0;
    while (same < a.log.size() && same < b.log.size() && a.log[same] == b.log[same])
        ++same;
    const size_t from = same > 200 ? same - 200 : 0;
    EXPECT_EQ(a.log, b.log) << "first difference at byte " << same << ":\n"
                            << a.log.substr(from, 400) << "\n---\n"
                            << b.log.substr(from, 400);
    for (const char* file : {"Data/Saves/save0.sav", "Data/scores.dat", "config.cfg"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(first.Folder().Exists(file));
        EXPECT_EQ(first.Folder().Read(file), second.Folder().Read(file));
    }
}
