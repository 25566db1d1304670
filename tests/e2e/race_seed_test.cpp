// The seed given is the seed the race uses: a short rolling race (the
// computer drives every car; the demonstration camera picks its views at
// random) with the fixed 1/60 s frame runs the same, frame for frame, twice
// with one seed, and differently with another.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RaceRun.h"

namespace
{
// Ten seconds of level1 with three opponents; every ten frames the camera's
// eye and the player's car are said, rounded to a hundredth.
const char* const kShortRollingRace = R"(
setUp(1)
InitLevel("level1", false, false)
StartLevel()
SetUpdateTime(true)
SetLevelStarted(true)
local function said(x, y, z)
    return string.format("%.2f %.2f %.2f", x or 0, y or 0, z or 0)
end
runUntil(function()
    if frames % 10 == 0 then
        local ex, ey, ez = GetCameraPositions()
        local cx, cy, cz = 0, 0, 0
        if car then cx, cy, cz = GetPosition(car) end
        print("race: frame " .. frames .. " eye " .. said(ex, ey, ez) .. " car " .. said(cx, cy, cz))
    end
    return frames >= 600
end)
StopLevel()
DeleteLevel()
print("race: done")
KillAllTasks()
)";

// The "race: frame" lines of the run.
std::vector<std::string> Frames(const ProgramResult& run)
{
    std::vector<std::string> frames;
    std::istringstream in(run.log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("race: frame ", 0) == 0)
            frames.push_back(line);
    return frames;
}
} // namespace

TEST(RaceProgram, OneSeedGivesOneRaceAndAnotherSeedAnother)
{
    RaceGame first(true), again(true), other(true);
    for (RaceGame* game : {&first, &again, &other})
        game->WriteMain(kShortRollingRace, 1000);
    const ProgramResult a = first.Run(60, "1");
    const ProgramResult b = again.Run(60, "1");
    const ProgramResult c = other.Run(60, "2");
    for (const ProgramResult* run : {&a, &b, &c}) {
        ASSERT_EQ(run->exitCode, 0) << run->log;
        ASSERT_TRUE(run->Said("race: done")) << run->log;
        EXPECT_EQ(Frames(*run).size(), 61u) << run->log;
    }
    EXPECT_EQ(a.log, b.log);
    // Another seed: the same number of frames, not the same race.
    const std::vector<std::string> one = Frames(a), two = Frames(c);
    size_t differing = 0;
    for (size_t i = 0; i < one.size() && i < two.size(); ++i)
        differing += one[i] != two[i];
    EXPECT_GT(differing, 10u) << a.log << "\n---\n" << c.log;
}
