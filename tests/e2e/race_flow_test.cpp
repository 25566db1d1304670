// The race's flow as a whole program, with the car moved by the script
// rather than driven: laps made of jumps along the centre path count as
// laps, a time limit that runs out fails the level once, and a time-attack
// run becomes the level's record, whose ghost goes through a save and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RaceRun.h"
#include "../Regex.h"

namespace
{
void ExpectCleanRun(const ProgramResult& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(run.Said("race: FAILED")) << run.log;
    EXPECT_FALSE(run.Said(": error")) << run.log;
}

// The numbers of every match of the pattern's first group, in log order.
std::vector<int> Numbers(const ProgramResult& run, const std::string& pattern)
{
    std::vector<int> numbers;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(run.log.begin(), run.log.end(), expression); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

// The number of pieces of the centre path: the steps from the first piece
// until the path comes round to it again.
const char* const kRingLength = R"(
local function ringLength()
    local x0, y0 = GetSplineLinePoint(0)
    for n = 1, 10000 do
        local x, y = GetSplineLinePoint(n)
        if not x or (x == x0 and y == y0) then
            return n
        end
    end
    return 0
end
)";
}

// Three laps with the opponents held at the start: the player comes first.
TEST(RaceProgram, LapsOfJumpsAlongTheCentrePathCountAsLaps)
{
    RaceGame game(false);
    game.WriteMain(std::string(kRingLength) + R"(
setUp(3)
InitLevel("level1", false, false)
StartLevel()
SetLevelTime(300)
SetLevelStarted(true)
SetUpdateTime(true)
SetPlaceToFinish(0)
LockPlayers(true)
LockPlayer(false)
print("race: the centre path has " .. ringLength() .. " pieces")
local over = false
handlers.race_done = function() over = true end
local round = GetCurrentRound()
while not over do
    teleport()
    frame()
    if GetCurrentRound() ~= round then
        round = GetCurrentRound()
        print("race: lap ended at piece " .. piece)
    end
end
check(GetCurrentRound() == 4, "three laps counted")
checkRecord()
StopLevel()
DeleteLevel()
DeleteLevel()
SaveGame()
print("race: saved")
KillAllTasks()
)",
                   3000);
    const ProgramResult run = game.Run();
    ExpectCleanRun(run);
    const char* const flow[] = {"jeep: add_object",
                                "hud: show_message krug_proiden!",
                                "hud: show_message posledniy_krug!",
                                "hud: place 1st",
                                "hud: show_message finish!",
                                "race: ok three laps counted",
                                "race: ok a best lap",
                                "race: ok the best lap entered table 1",
                                "race: ok the record is the profile's",
                                "race: saved"};
    EXPECT_EQ(run.FirstMissingInOrder(flow), "") << run.log;
    EXPECT_EQ(CountOf(run, "hud: show_message krug_proiden!"), 1u) << run.log;
    EXPECT_EQ(CountOf(run, "jeep: game_over"), 1u) << run.log;

    // Each lap took one ring of pieces, give or take the jump over the line.
    const std::vector<int> ring = Numbers(run, "the centre path has (\\d+) pieces");
    ASSERT_EQ(ring.size(), 1u) << run.log;
    EXPECT_GT(ring[0], 110) << "the drivers need a long ring";
    const std::vector<int> ends = Numbers(run, "race: lap ended at piece (\\d+)");
    ASSERT_EQ(ends.size(), 3u) << run.log;
    for (size_t lap = 0; lap < ends.size(); ++lap) {
        const int pieces = ends[lap] - (lap == 0 ? 0 : ends[lap - 1]);
        EXPECT_NEAR(pieces, ring[0], 2) << "lap " << lap + 1;
    }

    SaveSlotData slot;
    ASSERT_EQ(game.ReadSlot(0, slot), SlotState::Whole);
    EXPECT_EQ(slot.profileName, "tester");
}

// A limit of half a second and nobody driving: "level_failed" comes once.
TEST(RaceProgram, ALimitThatRunsOutFailsTheLevelOnce)
{
    RaceGame game(false);
    game.WriteMain(R"(
setUp(2)
InitLevel("level1", false, false)
StartLevel()
SetLevelTime(0.5)
SetLevelStarted(true)
SetUpdateTime(true)
LockPlayers(true)
local failed = 0
handlers.level_failed = function()
    failed = failed + 1
    print("main: level_failed in frame " .. frames)
end
-- Four seconds: eight times the limit.
runUntil(function() return frames >= 240 end)
check(failed == 1, "level_failed came once")
StopLevel()
DeleteLevel()
KillAllTasks()
)",
                   1000);
    const ProgramResult run = game.Run();
    ExpectCleanRun(run);
    EXPECT_TRUE(run.Said("race: ok level_failed came once")) << run.log;
    const std::vector<int> failures = Numbers(run, "main: level_failed in frame (\\d+)");
    ASSERT_EQ(failures.size(), 1u) << run.log;
    EXPECT_GE(failures[0], 30) << "the limit is 30 frames";
    EXPECT_LE(failures[0], 33);
    EXPECT_FALSE(run.Said("jeep: game_over")) << "a failed level is not a finished race";
}

// One lap against the clock: the run is the record; the save carries its
// time and its ghost, which drives again in the next run.
TEST(RaceProgram, ATimeAttackRecordAndItsGhostGoThroughASaveAndBack)
{
    RaceGame game(false);
    game.WriteMain(R"(
setUp(1)
InitLevel("level1", true, true)
StartLevel()
SetLevelStarted(true)
SetUpdateTime(true)
local over = false
handlers.race_done = function() over = true end
while not over do
    teleport()
    frame()
end
local minutes, whole, hundredths = GetBestTimeAttack()
print("race: best time attack " .. minutes .. " " .. whole .. " " .. hundredths)
check(seconds(minutes, whole, hundredths) > 0, "the run is the level's record")
StopLevel()
DeleteLevel()
SaveGame()
SetProfileName("somebody else")
check(seconds(GetBestTimeAttack2(0)) == 0, "another profile has no record")
LoadGame("save0.sav")
local m, s, h = GetBestTimeAttack2(0)
check(m == minutes and s == whole and h == hundredths, "the record came back from the save")
check(GetProfileName() == "tester", "with its profile")
InitLevel("level1", true, true)
StartLevel()
SetLevelStarted(true)
SetUpdateTime(true)
for i = 1, 30 do
    frame()
end
check(GetAIPositions() == 3, "the record's ghost is on the radar")
StopLevel()
DeleteLevel()
KillAllTasks()
)",
                   2000);
    const ProgramResult run = game.Run();
    ExpectCleanRun(run);
    // The display and the car hear the end in the same frame.
    const char* const end[] = {"jeep: game_over", "race: ok the run is the level's record"};
    EXPECT_EQ(run.FirstMissingInOrder(end), "") << run.log;
    const char* const flow[] = {"hud: show_message finish!",
                                "race: ok the run is the level's record",
                                "race: ok another profile has no record",
                                "race: ok the record came back from the save",
                                "race: ok with its profile",
                                "race: ok the record's ghost is on the radar"};
    EXPECT_EQ(run.FirstMissingInOrder(flow), "") << run.log;

    std::smatch best;
    ASSERT_TRUE(std::regex_search(run.log, best, std::regex("race: best time attack (\\d+) (\\d+) (\\d+)"))) << run.log;
    SaveSlotData slot;
    ASSERT_EQ(game.ReadSlot(0, slot), SlotState::Whole);
    EXPECT_EQ(slot.profileName, "tester");
    const LevelRecord& record = slot.levels[0];
    const RaceTimeParts parts = SplitRaceTime(record.bestTime);
    EXPECT_EQ(parts.minutes, std::stoi(best[1]));
    EXPECT_EQ(parts.seconds, std::stoi(best[2]));
    EXPECT_EQ(parts.hundredths, std::stoi(best[3]));
    EXPECT_EQ(record.ghostCar, "zil_130_");
    // The ghost follows the lap: in time order, on the level, going round.
    ASSERT_GT(record.ghostFrames.size(), 10u);
    float farthest = 0.0f;
    for (size_t i = 0; i < record.ghostFrames.size(); ++i) {
        const GhostFrame& frame = record.ghostFrames[i];
        if (i > 0) {
            EXPECT_GE(frame.time, record.ghostFrames[i - 1].time) << "frame " << i;
        }
        EXPECT_LE(frame.time, record.bestTime + 1.0f) << "frame " << i;
        EXPECT_LT(std::fabs(frame.position.x), 500.0f) << "frame " << i;
        EXPECT_LT(std::fabs(frame.position.y), 500.0f) << "frame " << i;
        const VECTOR3 from = frame.position - record.ghostFrames[0].position;
        farthest = std::max(farthest, std::hypot(from.x, from.y));
    }
    EXPECT_GT(farthest, 300.0f) << "the ghost goes round the track";
    for (size_t level = 1; level < slot.levels.size(); ++level)
        EXPECT_TRUE(slot.levels[level].ghostFrames.empty()) << "level " << level + 1;
}
