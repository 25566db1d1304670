// The start of a race as a new player meets it, the whole game from the main
// menu: a single race, then a new career's first race, each left standing on
// the grid through the count-down and six seconds after it (the player
// drives nothing), then left from the pause menu. The display's armour, as
// the log has it, stays 100 through the count-down and the first seconds of
// each race: no car fires at the grid, where every car stands behind another.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameSession.h"

using namespace layout;

namespace
{
// The count-down, then six seconds of the race.
constexpr int kRacePasses = 3 * 60 + 6 * 60;

struct Armour {
    int value;
    double seconds; // race time
};

// The display's armour lines ("hud: armour 100 at 0:01.5") between the two
// texts of the log.
std::vector<Armour> ArmourBetween(const ProgramResult& run, const std::string& from, const std::string& to)
{
    std::vector<Armour> shown;
    const size_t start = run.Where(from);
    const size_t end = start == std::string::npos ? std::string::npos : run.log.find(to, start);
    const std::string line = "hud: armour ";
    for (size_t at = run.log.find(line, start); at != std::string::npos && at < end;
         at = run.log.find(line, at + 1)) {
        const std::string text = run.log.substr(at + line.size(), run.log.find('\n', at) - at - line.size());
        int minutes = 0, value = -1;
        double seconds = 0.0;
        if (std::sscanf(text.c_str(), "%d at %d:%lf", &value, &minutes, &seconds) == 3)
            shown.push_back({value, minutes * 60 + seconds});
    }
    return shown;
}
}

TEST(GameRaceStart, NoCarLosesArmourAtTheStartOfASingleOrACareerRace)
{
    GameFolder game;
    ScriptedPlayer player;
    Click(player, kSingle).Wait(6);
    Click(player, kStart);
    player.Wait(kRacePasses).Esc().Wait(10);
    Click(player, kPauseQuit).Wait(10);
    Click(player, kNewGame).Wait(6).Type("GRID").Type("\r").Wait(20);
    Click(player, kShopRace);
    player.Wait(kRacePasses).Esc().Wait(10);
    Click(player, kPauseQuit).Wait(10);
    Click(player, kQuit);
    const ProgramResult run = game.Run(GameRunEnvironment(player), 400);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* const steps[] = {"main: race on level1, single, 3 laps, 3 opponents", "main: race started",
                                 "main: race left", "main: new career GRID",
                                 "main: race on level1, career", "main: race started", "main: race left",
                                 "main: Quit chosen, leaving"};
    ASSERT_EQ(run.FirstMissingInOrder(steps), "") << run.log;

    for (const char* race : {"main: race on level1, single", "main: race on level1, career"}) {
        SCOPED_TRACE(race);
        const std::vector<Armour> shown = ArmourBetween(run, race, "main: race left");
        ASSERT_FALSE(shown.empty()) << run.log;
        EXPECT_EQ(shown.front().value, 100) << "at the count-down";
        std::string lost;
        for (const Armour& a : shown)
            if (a.seconds < 4.5 && a.value != 100)
                lost += " " + std::to_string(a.value) + " at " + std::to_string(a.seconds) + " s";
        EXPECT_EQ(lost, "") << "armour lost in the first seconds\n" << run.log;
    }
}
