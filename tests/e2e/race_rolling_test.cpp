// The rolling race as a whole program: the computer drives the player and
// three opponents two laps of level1 to the end; the race's messages reach
// the scripts in their order, and the save slot and the score tables it
// writes read back whole with the game's readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RaceRun.h"

TEST(RaceProgram, TheComputerDrivesEveryCarTwoLapsAndTheGameAndTheScoresAreSaved)
{
    RaceGame game(true);
    WriteRollingRace(game);
    const ProgramResult run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(run.Said("race: FAILED")) << run.log;
    EXPECT_FALSE(run.Said(": error")) << run.log;

    // Two laps: the first lap ends in the last lap's message, once.
    EXPECT_EQ(CountOf(run, "hud: show_message posledniy_krug!"), 1u) << run.log;
    EXPECT_EQ(CountOf(run, "hud: show_message krug_proiden!"), 0u) << run.log;
    // One result: a place and the win, or the loss once three others are in.
    const bool won = run.Said("hud: show_message finish!");
    EXPECT_EQ(CountOf(run, "hud: show_message finish!") + CountOf(run, "hud: show_message lost!"), 1u) << run.log;
    EXPECT_EQ(run.Said("hud: place "), won) << run.log;
    const std::vector<const char*> result =
        won ? std::vector<const char*>{"hud: show_message posledniy_krug!", "hud: place ", "hud: show_message finish!",
                                       "race: the race is over"}
            : std::vector<const char*>{"hud: show_message posledniy_krug!", "hud: show_message lost!",
                                       "race: the race is over"};
    EXPECT_EQ(run.FirstMissingInOrder(result), "") << run.log;
    const char* const flow[] = {"jeep: add_object",
                                "hud: show_message posledniy_krug!",
                                "jeep: game_over",
                                "race: the race is over",
                                "race: ok the player drove 2 laps",
                                "race: ok a best lap",
                                "race: ok the best lap entered table 1",
                                "race: ok the record is the profile's",
                                "race: saved"};
    EXPECT_EQ(run.FirstMissingInOrder(flow), "") << run.log;
    EXPECT_FALSE(run.Said("main: level_failed")) << run.log;

    // The slot: the profile and its car, stamped with the fixed clock's day;
    // no time-attack run, so no level holds a ghost.
    SaveSlotData slot;
    ASSERT_EQ(game.ReadSlot(0, slot), SlotState::Whole);
    EXPECT_EQ(slot.profileName, "tester");
    EXPECT_EQ(slot.playerName, "zil_130_");
    EXPECT_EQ(slot.time.year, 2000);
    EXPECT_EQ(slot.time.month, 1);
    EXPECT_EQ(slot.time.day, 1);
    for (const LevelRecord& level : slot.levels) {
        EXPECT_EQ(level.bestTime, 0.0f);
        EXPECT_TRUE(level.ghostFrames.empty());
    }
    EXPECT_EQ(game.ReadSlot(1, slot), SlotState::Missing);

    // The scores: the best lap the script read leads table 1; the rest is empty.
    // Read by hand: std::regex here draws GCC 12's false -Wmaybe-uninitialized.
    const size_t said = run.Where("race: best lap ");
    ASSERT_NE(said, std::string::npos) << run.log;
    int minutes = -1, seconds = -1, hundredths = -1;
    ASSERT_EQ(std::sscanf(run.log.c_str() + said, "race: best lap %d %d %d", &minutes, &seconds, &hundredths), 3)
        << run.log;
    std::vector<ScoreTable> tables;
    ASSERT_TRUE(game.ReadScores(tables));
    ASSERT_EQ(tables.size(), size_t(kScoreTableCount));
    ASSERT_EQ(tables[0].size(), size_t(kScoreTableSize));
    EXPECT_EQ(tables[0][0], (ScoreRecord{"tester", minutes, seconds, hundredths}));
    const int lapSeconds = minutes * 60 + seconds;
    EXPECT_GT(lapSeconds, 15) << "a lap of level1 is about 1,900 units";
    EXPECT_LT(lapSeconds, 120);
    for (size_t t = 0; t < tables.size(); ++t)
        for (size_t r = t == 0 ? 1 : 0; r < tables[t].size(); ++r)
            EXPECT_EQ(tables[t][r], ScoreRecord()) << "table " << t + 1 << " record " << r + 1;
}
