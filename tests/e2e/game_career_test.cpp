// The whole game from the main menu, played by scripted keys and clicks
// while the computer drives the player's car (rolling): a new career, a
// single race of one lap on level1 against three opponents with its
// results, back to the main menu, the career continued from its slot into
// its first race, the shop after it (a gun bought), a save, Quit; then a
// second run loads the slot and finds the profile, the money and the car.
#include <gtest/gtest.h>

#include <string>

#include "GameSession.h"

using namespace layout;

namespace
{
// The log of a normal start, up to the main menu, says no more than this.
bool QuietStart(const ProgramResult& run)
{
    const size_t end = run.Where("main: showing mainmenu");
    if (end == std::string::npos)
        return false;
    std::string start = run.log.substr(0, end);
    for (const char* line : {"Render: initialising\n", "main: started\n"}) {
        const size_t at = start.find(line);
        if (at != std::string::npos)
            start.erase(at, std::string(line).size());
    }
    return start.empty();
}
}

TEST(GameCareer, ASingleRaceTheFirstMissionAPurchaseAndTheSlotLoadedAgain)
{
    GameFolder game;
    LetTheComputerDrive(game);

    ScriptedPlayer player;
    Click(player, kNewGame).Wait(6).Type("TESTER").Type("\r").Wait(10);
    Click(player, kShopBack).Wait(6);
    Click(player, kSingle).Wait(6);
    Click(player, kLapsDown);
    Click(player, kLapsDown);
    Click(player, kStart);
    // The results have the focus on Next: Enter goes back to the main menu.
    player.At(player.Pass() + kOneLapRacePasses).Enter().Wait(10);
    Click(player, kContinue).Wait(6);
    Click(player, kSlot1).Wait(10);
    Click(player, kShopRace);
    // After the results of a career race, the shop.
    player.At(player.Pass() + kOneLapRacePasses).Enter().Wait(10);
    Click(player, kShopWeapons);
    Click(player, kShopGoods2);
    Click(player, kShopBuy);
    Click(player, kShopBack).Wait(6);
    Click(player, kQuit);
    const ProgramResult run = game.Run(GameRunEnvironment(player), 400);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(QuietStart(run)) << run.log;

    const char* const steps[] = {
        "main: new career TESTER in slot 0",
        "main: showing shop",
        "main: showing mainmenu",
        "main: showing single",
        "main: race on level1, single, 1 laps, 3 opponents",
        "main: race started",
        "main: race over",
        "main: showing results",
        "results: ",
        "main: showing mainmenu",
        "main: loaded slot 0: profile TESTER, money 1000, mission 1",
        "main: race on level1, career, 1 laps, 3 opponents",
        "main: race started",
        "main: race over",
        "results: ",
        "main: showing shop",
        "shop: bought lgun, money ",
        "main: saved TESTER in slot 0: money ",
        "main: showing mainmenu",
        "main: Quit chosen, leaving",
    };
    ASSERT_EQ(run.FirstMissingInOrder(steps), "") << "missing or out of order\n" << run.log;
    // Three cars each race, the same three for the single race as for the career's.
    EXPECT_EQ(run.log.find("stays out of the race"), std::string::npos) << run.log;
    // The gun costs 150 of what the career race left.
    const size_t careerResults = run.log.find("results: ", run.Where("career, 1 laps"));
    const auto afterRace = NumberAfter(run, ", money ", careerResults);
    const auto afterPurchase = NumberAfter(run, "shop: bought lgun, money ");
    ASSERT_TRUE(afterRace && afterPurchase) << run.log;
    EXPECT_EQ(*afterPurchase, *afterRace - 150);

    // What the last save said it kept: "money M, mission N, set-up S".
    const std::string saved = "main: saved TESTER in slot 0: ";
    const size_t lastSave = run.log.rfind(saved);
    const std::string kept = run.log.substr(lastSave + saved.size(), run.log.find('\n', lastSave) - lastSave - saved.size());
    const std::string setup = "mgun;lgun;none;none;none;none;none;none;none;0;none";
    EXPECT_EQ(kept.rfind("money " + std::to_string(int(*afterPurchase)) + ", mission ", 0), 0u) << kept;
    EXPECT_NE(kept.find(", set-up " + setup), std::string::npos) << kept;

    // The slot keeps the profile and the car; the money and the set-up sit
    // in its career file beside it.
    const auto slot = ReadSavedSlot(game.Read("Data/Saves/save0.sav"));
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->profile, "TESTER");
    EXPECT_EQ(slot->player, "zil_130_");
    const std::string careerFile = game.Read("Data/Saves/save0.car");
    EXPECT_NE(careerFile.find("money=" + std::to_string(int(*afterPurchase)) + "\n"), std::string::npos) << careerFile;
    EXPECT_NE(careerFile.find("setup=" + setup + "\n"), std::string::npos) << careerFile;
    EXPECT_FALSE(game.Exists("Data/Saves/save1.sav"));

    // The next run continues the career where it was saved.
    ScriptedPlayer again;
    Click(again, kContinue).Wait(6);
    Click(again, kSlot1).Wait(10);
    Click(again, kShopBack).Wait(6);
    Click(again, kQuit);
    const ProgramResult second = game.Run(GameRunEnvironment(again), 120);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    const std::string loaded = "main: loaded slot 0: profile TESTER, " + kept;
    const char* const continued[] = {"main: showing slots", loaded.c_str(), "main: showing shop",
                                     "main: Quit chosen, leaving"};
    EXPECT_EQ(second.FirstMissingInOrder(continued), "") << second.log;
}

// A career file that is not whole, and a slot cut short: the slot list
// still opens, the cut slot shows empty, and the career loads from what its
// slot keeps, with the start money and the standard car.
TEST(GameCareer, ADamagedCareerFileStartsTheCareerOfItsSlotAgain)
{
    GameFolder game;
    ScriptedPlayer first;
    Click(first, kNewGame).Wait(6).Type("MENDED").Type("\r").Wait(10);
    Click(first, kShopBack).Wait(6);
    Click(first, kQuit);
    ASSERT_EQ(game.Run(GameRunEnvironment(first), 120).exitCode, 0);
    const std::string slot = game.Read("Data/Saves/save0.sav");
    ASSERT_GT(slot.size(), 20u);

    const struct {
        const char* what;
        std::string career;
    } cases[] = {
        {"no set-up", "mission=3\nmoney=99999\n"},
        {"a short set-up", "mission=3\nmoney=5\nsetup=mgun;lgun\n"},
        {"no numbers", "mission=three\nmoney=\nsetup=mgun;none;none;none;none;none;none;none;none;0;none\n"},
        {"bytes", std::string("\0\xff\x01=\n=\n\xfe", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.Write("Data/Saves/save0.car", c.career);
        game.Write("Data/Saves/save1.sav", slot.substr(0, slot.size() / 2));
        ScriptedPlayer player;
        Click(player, kContinue).Wait(6);
        // The cut slot is no choice: a click on it does nothing.
        Click(player, layout::Point{kSlot1.x, kSlot1.y + 64}).Wait(6);
        Click(player, kSlot1).Wait(10);
        Click(player, kShopBack).Wait(6);
        Click(player, kQuit);
        const ProgramResult run = game.Run(GameRunEnvironment(player), 120);
        ASSERT_EQ(run.exitCode, 0) << run.log;
        const char* const steps[] = {
            "main: showing slots",
            "career: Data\\Saves\\save0.car is not whole; the slot's career starts again",
            "main: loaded slot 0: profile MENDED, money 1000, mission 1, set-up "
            "mgun;none;none;none;none;none;none;none;none;0;none",
            "main: saved MENDED in slot 0: money 1000, mission 1",
            "main: Quit chosen, leaving",
        };
        EXPECT_EQ(run.FirstMissingInOrder(steps), "") << run.log;
        EXPECT_FALSE(run.Said("slots: slot 2 chosen")) << run.log;
        EXPECT_FALSE(run.Said("Script '")) << "no script failed\n" << run.log;
        EXPECT_EQ(game.Read("Data/Saves/save0.car"),
                  "mission=1\nmoney=1000\nsetup=mgun;none;none;none;none;none;none;none;none;0;none\n");
    }
}

// A single race against one opponent keeps the level's two others out of
// it. Esc in the race opens the pause: Resume (it has the focus, so Enter
// does) goes on, Restart runs the race again from its start, Quit to the
// menu leaves it.
TEST(GameRace, OneOpponentAndThePauseThatResumesRestartsOrLeavesTheRace)
{
    GameFolder game;
    ScriptedPlayer player;
    Click(player, kSingle).Wait(6);
    Click(player, kOpponentsDown);
    Click(player, kOpponentsDown);
    Click(player, kStart);
    // Into the race, past the count-down.
    player.Wait(240).Esc().Wait(120).Enter().Wait(60).Esc().Wait(10);
    Click(player, kPauseRestart).Wait(240).Esc().Wait(10);
    Click(player, kPauseQuit).Wait(10);
    Click(player, kQuit);
    const ProgramResult run = game.Run(GameRunEnvironment(player), 280);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* const steps[] = {
        "main: race on level1, single, 3 laps, 1 opponents",
        "main: opponent zil_130_2 stays out of the race",
        "main: opponent zil_130_3 stays out of the race",
        "main: race started",
        "main: showing pause",
        "main: race resumed",
        "main: showing pause",
        "main: race restarted",
        "main: race on level1, single, 3 laps, 1 opponents",
        "main: opponent zil_130_3 stays out of the race",
        "main: race started",
        "main: showing pause",
        "main: race left",
        "main: showing mainmenu",
        "main: Quit chosen, leaving",
    };
    EXPECT_EQ(run.FirstMissingInOrder(steps), "") << run.log;
    EXPECT_FALSE(run.Said("main: race over")) << run.log;
    EXPECT_FALSE(run.Said("Script '")) << "no script failed\n" << run.log;
}

// The shop of a new career (1000 to spend, mission 1): a gun bought into
// the second slot and sold again at its price, armour bought, the ready-made
// set-up the money and the car's worth allow (the dearest of mission 1's
// three, 840), the second slot's gun fitted first; leaving saves it all.
TEST(GameShop, BuySellPresetAndFitChangeTheMoneyAndTheCar)
{
    GameFolder game;
    ScriptedPlayer player;
    Click(player, kNewGame).Wait(6).Type("SHOPPER").Type("\r").Wait(10);
    for (layout::Point click : {kShopWeapons, kShopGoods2, kShopBuy, kShopSlot2, kShopSell, kShopArmour, kShopGoods1,
                                kShopBuy, kShopPreset, kShopSlot2, kShopFit, kShopBack})
        Click(player, click).Wait(4);
    Click(player, kQuit);
    const ProgramResult run = game.Run(GameRunEnvironment(player), 120);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* const steps[] = {
        "shop: bought lgun, money 850, set-up mgun;lgun;;;;;;;;0;",
        "shop: sold lgun, money 1000, set-up mgun;;;;;;;;;0;",
        "shop: bought steel, money 900, set-up mgun;;;;;;;steel;;0;",
        "shop: ready set-up, money 260, set-up lgun;mgun;;repair;;bumper1;engine1;steel;;0;contact",
        "shop: fitted, money 260, set-up mgun;lgun;;repair;;bumper1;engine1;steel;;0;contact",
        "main: saved SHOPPER in slot 0: money 260, mission 1, set-up "
        "mgun;lgun;none;repair;none;bumper1;engine1;steel;none;0;contact",
    };
    EXPECT_EQ(run.FirstMissingInOrder(steps), "") << run.log;
}
