// Time attack, played by scripted clicks while the computer drives the
// player's car (rolling): a first lap on level1 is the best, so its run is
// kept as the ghost in the profile's slot and the records show it (the
// results show the race's time as its one lap's, to the digit); a second
// run of the program loads the slot and races the ghost, which the display
// finds on the radar right on the car all lap (the same car driven the same
// way), and which stays where its recording ends when the car drives on
// after the finish.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameSession.h"

using namespace layout;

namespace
{
const char* const kOnRadar = "hud: the ghost is on the radar, ";

ProgramResult RaceTheClock(GameFolder& game, bool newCareer)
{
    ScriptedPlayer player;
    if (newCareer) {
        Click(player, kNewGame).Wait(6).Type("GHOST").Type("\r").Wait(10);
    } else {
        Click(player, kContinue).Wait(6);
        Click(player, kSlot1).Wait(10);
    }
    Click(player, kShopBack).Wait(6);
    Click(player, kTimeAttack).Wait(6);
    Click(player, kStart);
    // Next; a record opens its table, which Esc leaves; Esc then quits.
    player.At(player.Pass() + kOneLapRacePasses).Enter().Wait(10).Esc().Wait(10).Esc();
    return game.Run(GameRunEnvironment(player), 280);
}
}

TEST(GameTimeAttack, TheBestLapIsKeptAsAGhostThatTheNextRunRacesAgainst)
{
    GameFolder game;
    LetTheComputerDrive(game);
    const ProgramResult first = RaceTheClock(game, true);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    const char* const recorded[] = {"main: race on level1, time, 1 laps, 0 opponents", "main: race started",
                                    "main: race over", "a record", "results: finish!", "main: showing records",
                                    "main: Esc typed, leaving"};
    ASSERT_EQ(first.FirstMissingInOrder(recorded), "") << first.log;
    EXPECT_FALSE(first.Said(kOnRadar)) << "no ghost before the first best lap\n" << first.log;
    // The race was its one lap: the results show its time and the best lap
    // alike, to the digit ("m:ss.hh").
    const size_t results = first.Where("results: finish!");
    const std::string line = first.log.substr(results, first.log.find('\n', results) - results);
    auto field = [&line](const std::string& label) {
        const size_t from = line.find(label);
        if (from == std::string::npos)
            return std::string();
        const size_t start = from + label.size();
        return line.substr(start, line.find(',', start) - start);
    };
    EXPECT_NE(line.find(" 1 laps of 1,"), std::string::npos) << line;
    const std::string raceTime = field(", time ");
    ASSERT_EQ(raceTime.size(), 7u) << line;
    EXPECT_EQ(raceTime.substr(1, 1) + raceTime.substr(4, 1), ":.") << line;
    EXPECT_EQ(field(", best lap "), raceTime) << line;

    // Level 1's block of the slot: the best time and the run that set it,
    // a sample every twentieth of a second round the whole ring.
    const auto slot = ReadSavedSlot(game.Read("Data/Saves/save0.sav"));
    ASSERT_TRUE(slot.has_value());
    const SavedSlot::Level& level1 = slot->levels.at(0);
    EXPECT_GT(level1.bestTime, 10.0f);
    EXPECT_EQ(level1.ghostCar, "zil_130_");
    ASSERT_GT(level1.frames.size(), 200u);
    float farthest = 0;
    for (size_t i = 1; i < level1.frames.size(); ++i) {
        const auto& a = level1.frames[i - 1];
        const auto& b = level1.frames[i];
        EXPECT_GT(b.time, a.time) << i;
        farthest = std::max(farthest, std::hypot(b.x - level1.frames[0].x, b.y - level1.frames[0].y));
    }
    EXPECT_GT(farthest, 400.0f) << "the run crosses the ring";
    for (size_t i = 1; i < slot->levels.size(); ++i)
        EXPECT_TRUE(slot->levels[i].frames.empty()) << "level " << i + 1;

    const ProgramResult second = RaceTheClock(game, false);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    const char* const raced[] = {"main: loaded slot 0: profile GHOST", "main: race on level1, time, 1 laps, 0 opponents",
                                 "main: race started", kOnRadar, "main: command race_done", "main: race over",
                                 "main: showing results"};
    ASSERT_EQ(second.FirstMissingInOrder(raced), "") << second.log;
    // Every report of the lap: the ghost within a few pixels of the car.
    const size_t finish = second.Where("main: command race_done");
    int reports = 0;
    for (size_t at = second.log.find(kOnRadar); at < finish; at = second.log.find(kOnRadar, at + 1)) {
        const std::string offset = second.log.substr(at + std::string(kOnRadar).size());
        const double dx = std::stod(offset), dy = std::stod(offset.substr(offset.find(',') + 1));
        EXPECT_LT(std::hypot(dx, dy), 3.0) << offset.substr(0, offset.find('\n'));
        ++reports;
    }
    EXPECT_GE(reports, 15) << second.log;
    EXPECT_FALSE(second.Said("hud: the ghost is off the radar")) << second.log;
    // After the finish the car drives on and the ghost's recording has ended.
    const auto afterX = NumberAfter(second, kOnRadar, finish);
    ASSERT_TRUE(afterX.has_value()) << second.log;
    const std::string after = second.log.substr(second.log.find(kOnRadar, finish) + std::string(kOnRadar).size());
    EXPECT_GT(std::hypot(*afterX, std::stod(after.substr(after.find(',') + 1))), 10.0) << after.substr(0, 40);
}
