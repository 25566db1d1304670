// Frames of the game on the GL device at 800 by 600, saved beside the game
// folder's copy and checked for their texts: the main menu, the shop of a
// new career, the race's display while the computer drives (rolling), and
// the results of that race, which this copy of the game makes short by
// giving every lap six seconds, so that the time runs out. In the race's
// first second, under the start gate, the mouse in the top left corner:
// no cursor is drawn there, and the gate's chequered band overhead is not
// a band of stripes along it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameSession.h"

using namespace layout;

namespace
{
struct Text {
    const char* what;
    int x0, y0, x1, y1; // the screen rectangle it is drawn in
    int least;          // white pixels at least
};

// Pixels near the red of the minimap's start mark in the box.
int StartMarkPixels(const Picture& picture, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = picture.At(x, y);
            count += std::abs(p[0] - 224) < 24 && p[1] < 60 && p[2] < 60;
        }
    return count;
}
}

TEST(GameFrames, TheMainMenuTheShopTheDisplayAndTheResultsShowTheirTexts)
{
    GameFolder game;
    LetTheComputerDrive(game);
    std::string career = game.Read("Data/Scripts/career.lua");
    const std::string perLap = "career.secondsPerLap = 150";
    ASSERT_NE(career.find(perLap), std::string::npos);
    career.replace(career.find(perLap), perLap.size(), "career.secondsPerLap = 6");
    game.Write("Data/Scripts/career.lua", career);

    ScriptedPlayer player;
    const int menu = player.Wait(6).Pass();
    Click(player, kNewGame).Wait(6).Type("FRAMES").Type("\r");
    const int shop = player.Wait(20).Pass();
    Click(player, kShopBack).Wait(6);
    Click(player, kSingle).Wait(6);
    Click(player, kLapsDown);
    Click(player, kLapsDown);
    Click(player, kStart);
    const int start = player.Pass();
    player.MoveTo(112, 84);
    // The count-down is over after 3 s; the time runs out 3 s later and the
    // results follow 3 s after that.
    const int underTheGate = start + 32, display = start + 300, results = start + 640;
    player.At(results + 10).Enter().Wait(10);
    Click(player, kQuit);

    const std::filesystem::path folder = game.Path().parent_path();
    const std::string name = game.Path().filename().string();
    struct Shot {
        const char* what;
        int pass;
        std::vector<Text> texts;
    } shots[] = {
        {"menu", menu, {{"KOVRANT", 318, 36, 482, 74, 400}, {"New game", 350, 140, 450, 164, 100}}},
        {"shop", shop, {{"Garage", 36, 28, 156, 66, 300}, {"money 1000", 640, 36, 690, 60, 60}}},
        {"start", underTheGate, {}},
        {"display", display, {{"Place", 30, 24, 80, 42, 30}, {"lap 1/1", 130, 44, 180, 82, 100}}},
        {"results", results, {{"Results", 330, 28, 470, 66, 300}, {"Time is up!", 88, 71, 300, 108, 300}}},
    };
    std::string request;
    for (const Shot& shot : shots)
        request += (request.empty() ? "" : ";") + std::to_string(shot.pass) + ":" +
                   (folder / (name + "_" + shot.what + ".png")).string();
    auto env = GameRunEnvironment(player, false);
    env["KOVRANT_TEST_SAVE_FRAME"] = request;
    const ProgramResult run = game.Run(env, 400);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* const steps[] = {"main: showing shop", "main: race started", "main: command level_failed",
                                 "results: timeout!", "main: Quit chosen, leaving"};
    ASSERT_EQ(run.FirstMissingInOrder(steps), "") << run.log;

    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.what);
        const std::filesystem::path file = folder / (name + "_" + shot.what + ".png");
        const Picture picture = LoadPicture(file);
        ASSERT_EQ(picture.width, 800) << run.log;
        ASSERT_EQ(picture.height, 600);
        for (const Text& text : shot.texts)
            EXPECT_GE(WhitePixels(picture, text.x0, text.y0, text.x1, text.y1), text.least) << text.what;
        if (shot.pass == underTheGate) {
            EXPECT_LE(WhitePixels(picture, 0, 0, 32, 32), 2) << "the mouse cursor is not drawn in a race";
            // Above the display's panels the gate's band fills the rows: its
            // chequers change along them as much as down them.
            EXPECT_GT(AcrossOverDown(picture, 0, 0, 800, 16), 1.0) << "stripes along the top rows";
        }
        std::filesystem::copy_file(file, std::filesystem::current_path() / ("game_" + std::string(shot.what) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(file);
    }
}

// A single race of one lap started by keys alone, on the GL device: the
// count-down's first digit stands large in the middle of the screen; a
// while into the race Esc pauses it, and the pause shows no minimap. The
// player's car stays parked on the start, so the minimap, centred on the
// car, has the red mark of the start in its middle while the race runs.
TEST(GameFrames, TheCountDownIsLargeInTheMiddleAndThePauseShowsNoMinimap)
{
    GameFolder game;
    ScriptedPlayer player;
    // Single race is two below New game; in its menu the laps' row two
    // below the level's, Start two below the laps'.
    player.Key("Down").Key("Down").Enter().Wait(10);
    player.Key("Down").Key("Down").Key("Left").Key("Left").Key("Down").Key("Down").Enter();
    const int start = player.Pass();
    const int count = start + 30, racing = start + 300;
    player.At(racing + 2).Esc();
    const int paused = player.Pass() + 10;
    player.At(paused + 10).Esc().Wait(10);
    const std::string events = player.Text() + ";" + std::to_string(player.Pass()) + ":close";

    const std::filesystem::path folder = game.Path().parent_path();
    const std::string name = game.Path().filename().string();
    auto file = [&](const char* what) { return folder / (name + "_" + what + ".png"); };
    auto env = GameRunEnvironment(player, false);
    env["KOVRANT_TEST_EVENTS"] = events;
    env["KOVRANT_TEST_SAVE_FRAME"] = std::to_string(count) + ":" + file("count").string() + ";" +
                                     std::to_string(racing) + ":" + file("racing").string() + ";" +
                                     std::to_string(paused) + ":" + file("paused").string();
    const ProgramResult run = game.Run(env, 300);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* const steps[] = {"main: race on level1, single, 1 laps, 3 opponents", "main: race started",
                                 "main: race resumed"};
    ASSERT_EQ(run.FirstMissingInOrder(steps), "") << run.log;

    const Picture countDown = LoadPicture(file("count")), racingFrame = LoadPicture(file("racing")),
                  pausedFrame = LoadPicture(file("paused"));
    for (const Picture* picture : {&countDown, &racingFrame, &pausedFrame}) {
        ASSERT_EQ(picture->width, 800) << run.log;
        ASSERT_EQ(picture->height, 600);
    }
    // The digit's white in the middle of the screen, at least a sixth of its
    // height tall.
    const Box digit = PureWhiteBox(countDown, 260, 150, 540, 450);
    ASSERT_FALSE(digit.Empty()) << "no count-down digit in the middle";
    EXPECT_NEAR(digit.CentreX(), 400.0, 10.0);
    EXPECT_NEAR(digit.CentreY(), 300.0, 10.0);
    EXPECT_GE(digit.y1 - digit.y0, 80);
    // The middle of the minimap's square in the lower left corner.
    EXPECT_GT(StartMarkPixels(racingFrame, 130, 447, 150, 467), 8) << "the minimap's start mark while racing";
    EXPECT_EQ(StartMarkPixels(pausedFrame, 130, 447, 150, 467), 0) << "the minimap is drawn in the pause";
    for (const char* what : {"count", "racing", "paused"}) {
        std::filesystem::copy_file(file(what), std::filesystem::current_path() / ("game_" + std::string(what) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(file(what));
    }
}
