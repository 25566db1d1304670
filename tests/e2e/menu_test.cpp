// Whole-program run of the demo menus, driven by scripted keys and mouse
// on an 800 by 600 screen: into the settings, the key assignment (a new key
// for Nitro, saved), back, a typed name, the music louder, back again, and
// Quit. A frame of the main menu is saved and must show its title.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "GameSession.h"
#include "Picture.h"
#include "ProgramRun.h"

namespace
{
// The layouts are centred: on 800 by 600 a layout point (x, y) is at
// (x - 112, y - 84). The mouse starts at (0, 0) and moves by the deltas.
const char kEvents[] =
    // The main menu opens with the focus on its first button, New game, and
    // five presses of Down bring it to Settings; Enter presses it.
    "7:keydown:Down;8:keyup:Down;9:keydown:Down;10:keyup:Down;"
    "11:keydown:Down;12:keyup:Down;13:keydown:Down;14:keyup:Down;15:keydown:Down;16:keyup:Down;"
    "18:keydown:Enter;19:keyup:Enter;"
    // A click on Keys... (400, 378).
    "24:mousemove:400,378;26:mousedown:left;27:mouseup:left;"
    // A click on Nitro's key (578, 240), then N pressed and released.
    "32:mousemove:178,-138;34:mousedown:left;35:mouseup:left;38:keydown:N;40:keyup:N;"
    // A click on Save (240, 538); Esc goes back to the settings.
    "44:mousemove:-338,298;46:mousedown:left;47:mouseup:left;50:char:27;"
    // The name: K, Cyrillic i (lower case), m, a blank, Cyrillic El.
    "55:char:75;56:char:232;57:char:109;58:char:32;59:char:203;"
    // Two clicks on the music volume's plus (620, 126).
    "60:mousemove:380,-412;61:mousedown:left;62:mouseup:left;63:mousedown:left;64:mouseup:left;"
    // A click on Back (400, 448), then on Quit (400, 476).
    "66:mousemove:-220,322;68:mousedown:left;69:mouseup:left;"
    "76:mousemove:0,28;78:mousedown:left;79:mouseup:left";
}

TEST(MenuProgram, KeysAndMouseWalkTheMenusRebindAKeyTypeANameAndQuit)
{
    GameFolder game;  // the shipped menus, config.cfg (800 by 600) and Actions.cfg
    const std::string frame = (game.Path() / "menu74.png").string();
    const std::string keysFrame = (game.Path() / "keys31.png").string();
    ProgramResult run = game.Run(
        {{"KOVRANT_TEST_EVENTS", kEvents}, {"KOVRANT_TEST_SAVE_FRAME", "74:" + frame + ";31:" + keysFrame}});
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const char* steps[] = {
        "main: showing mainmenu",
        "main: showing settings",
        "main: showing keys",
        "keys: Nitro is now N",
        "keys: Actions.cfg saved",
        "main: showing settings",
        "main: showing mainmenu",
        "settings: player name K\xC8M \xCB",
        "main: Quit chosen, leaving",
    };
    ASSERT_EQ(run.FirstMissingInOrder(steps), "") << "missing or out of order\n" << run.log;
    const std::string actions = game.Read("Actions.cfg");
    EXPECT_NE(actions.find("nitro;Nitro;N;false\r\n"), std::string::npos) << actions;
    EXPECT_NE(actions.find("accelerate;Accelerate;Up;false\r\n"), std::string::npos) << actions;
    // M is listed for what it does in a race: no car carries mines.
    EXPECT_NE(actions.find("mine;Mine (none carried);M;false\r\n"), std::string::npos) << actions;
    // The music volume went from its default 0.5 up twice by a tenth.
    const std::string config = game.Read("config.cfg");
    const size_t music = config.find("musicVolume = ");
    ASSERT_NE(music, std::string::npos) << config;
    EXPECT_NEAR(std::stod(config.substr(music + 14)), 0.7, 1e-3) << config;

    // The title "KOVRANT" at (318, 36) to (482, 74) is white on the panel;
    // beside it the panel holds no white.
    Picture picture = LoadPicture(frame);
    ASSERT_EQ(picture.width, 800) << run.log;
    ASSERT_EQ(picture.height, 600);
    EXPECT_GT(WhitePixels(picture, 318, 36, 482, 74), 400);
    EXPECT_EQ(WhitePixels(picture, 205, 36, 310, 74), 0);
    // The Settings button's label, and the dark background outside the panel.
    EXPECT_GT(WhitePixels(picture, 360, 405, 440, 437), 100);
    EXPECT_EQ(WhitePixels(picture, 20, 480, 180, 580), 0);

    // The key assignment names the mouse button of its seventh row, "Fire
    // (mouse)", in words that reach far to the right of the key column's
    // start (463); the keys' names (Nitro's "Space" in the fifth row) stop
    // short of 520.
    Picture keys = LoadPicture(keysFrame);
    ASSERT_EQ(keys.width, 800) << run.log;
    EXPECT_GT(WhitePixels(keys, 525, 309, 640, 332), 100);
    EXPECT_GT(WhitePixels(keys, 463, 229, 520, 252), 50);
    EXPECT_EQ(WhitePixels(keys, 525, 229, 640, 252), 0);
}

namespace
{
// Presses the key so many times, one press after the other.
void Press(ScriptedPlayer& player, const char* key, int times)
{
    for (int i = 0; i < times; ++i)
        player.Key(key);
}
}

// The rows of a value (a minus and a plus button) by keys alone: every menu
// opens with the focus on its first row, Up and Down move a whole row at a
// time, Left and Right press the row's minus and plus. In the settings the
// player's name box stands between the three rows and Keys...; in the single
// race four rows stand above Start, so from the first row four presses of
// Down reach Start.
TEST(MenuProgram, UpAndDownMoveRowByRowAndLeftAndRightChangeTheRowsValue)
{
    GameFolder game;
    ScriptedPlayer player;
    auto keys = [&player](const char* key, int times) { Press(player, key, times); };
    // The main menu: New game has the focus, five presses reach Settings.
    keys("Down", 5);
    player.Enter().Wait(10);
    // The settings: the music row up a tenth at once, the sound row down a
    // tenth, the mouse row up two; Down onto the name box and to Keys..., Up
    // back over the box onto the mouse row and down a tenth; Down three
    // times reaches Back.
    keys("Right", 1);
    keys("Down", 1), keys("Left", 1);
    keys("Down", 1), keys("Right", 2);
    keys("Down", 2), keys("Up", 2), keys("Left", 1);
    keys("Down", 3);
    player.Enter().Wait(10);
    // The main menu again: Single race is two presses below New game.
    keys("Down", 2);
    player.Enter().Wait(10);
    // The single race: the second level at once, the standard car, two laps,
    // two opponents (3 - 1 - 1 + 1); Start one press below the last row, Up
    // back onto the opponents' row and Down to Start again.
    keys("Right", 1);
    keys("Down", 2), keys("Left", 1);
    keys("Down", 1), keys("Left", 2), keys("Right", 1);
    keys("Down", 1), keys("Up", 1), keys("Down", 1);
    player.Enter().Wait(20);
    const std::string events = player.Text() + ";" + std::to_string(player.Pass()) + ":close";

    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", events}, {"KOVRANT_GFX", "recording"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* steps[] = {
        "main: showing settings",
        "main: showing mainmenu",
        "main: showing single",
        "main: race on level2, single, 2 laps, 2 opponents",
    };
    ASSERT_EQ(run.FirstMissingInOrder(steps), "") << "missing or out of order\n" << run.log;
    const std::string config = game.Read("config.cfg");
    for (const auto& [key, value] : {std::pair{"musicVolume = ", 0.6}, {"soundVolume = ", 0.4}, {"mouse = ", 0.1}}) {
        const size_t at = config.find(key);
        ASSERT_NE(at, std::string::npos) << key << config;
        EXPECT_NEAR(std::stod(config.substr(at + std::strlen(key))), value, 1e-3) << key << config;
    }
    // The program's own words and the shipped menus' are English.
    EXPECT_EQ(run.FirstNonAscii(), std::string::npos) << run.log;
}

// Coming up into a row of a value the focus lands on its minus, so Enter
// there steps the value down: from Start, Up and Enter take the opponents
// from 3 to 2, Up and Enter again the laps from 3 to 2 (on the plus they
// would stay at 3 and go to 4).
TEST(MenuProgram, ComingUpIntoARowLandsOnItsMinus)
{
    GameFolder game;
    ScriptedPlayer player;
    Press(player, "Down", 2);
    player.Enter().Wait(10);
    Press(player, "Down", 4);
    player.Key("Up").Enter();
    player.Key("Up").Enter();
    Press(player, "Down", 2);
    player.Enter().Wait(20);
    const std::string events = player.Text() + ";" + std::to_string(player.Pass()) + ":close";

    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", events}, {"KOVRANT_GFX", "recording"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* steps[] = {"main: showing single", "main: race on level1, single, 2 laps, 2 opponents"};
    EXPECT_EQ(run.FirstMissingInOrder(steps), "") << "missing or out of order\n" << run.log;
}

// The mouse row shows the cursor's speed, not the raw setting: the game's
// default sensitivity of 0 moves the cursor as the mouse moves, "100%", and
// Right on the row makes it 0.1, "110%".
TEST(MenuProgram, TheMouseRowShowsTheCursorsSpeed)
{
    GameFolder game;
    ScriptedPlayer player;
    Press(player, "Down", 5);
    player.Enter().Wait(10);
    Press(player, "Down", 2);
    player.Key("Right").Wait(4).Esc().Wait(10);
    const std::string events = player.Text() + ";" + std::to_string(player.Pass()) + ":close";
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", events}, {"KOVRANT_GFX", "recording"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(run.Said("main: showing settings")) << run.log;
    EXPECT_TRUE(run.Said("settings: mouse 110%")) << run.log;
    const std::string config = game.Read("config.cfg");
    const size_t mouse = config.find("mouse = ");
    ASSERT_NE(mouse, std::string::npos) << config;
    EXPECT_NEAR(std::stod(config.substr(mouse + 8)), 0.1, 1e-3) << config;
}

// The first key acts at once where a menu opens: Right in the records turns
// to the second level. The shop's focus moves in the rows of its layout:
// from Weapons Right onto the first goods, Down onto the light gun (chosen
// with Enter), down the kinds to Armour, Right onto Buy; below Buy, Fit,
// the third weapon slot, and Back.
TEST(MenuProgram, TheRecordsAndTheShopByKeys)
{
    GameFolder game;
    ScriptedPlayer player;
    Press(player, "Down", 4);
    player.Enter().Wait(10).Key("Right").Wait(4).Esc().Wait(10);
    player.Enter().Wait(6).Type("KEYS").Type("\r").Wait(20);
    player.Key("Right").Key("Down").Enter();
    Press(player, "Down", 4);
    player.Key("Right").Enter();
    Press(player, "Down", 3);
    player.Enter().Wait(20);
    const std::string events = player.Text() + ";" + std::to_string(player.Pass()) + ":close";

    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", events}, {"KOVRANT_GFX", "recording"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* steps[] = {"main: showing records", "records: level2",       "main: showing mainmenu",
                           "main: showing newgame",  "main: showing shop",    "shop: bought lgun, money 850",
                           "main: command shop_leave", "main: showing mainmenu"};
    EXPECT_EQ(run.FirstMissingInOrder(steps), "") << "missing or out of order\n" << run.log;
}

// Right on a kind of the shop with no goods of its own beside it goes to the
// nearest goods: the mines offer one, beside Weapons; Right again goes on
// to Buy.
TEST(MenuProgram, RightOnAKindOfTheShopReachesItsGoods)
{
    GameFolder game;
    ScriptedPlayer player;
    player.Enter().Wait(6).Type("MINES").Type("\r").Wait(20);
    player.Key("Down").Enter().Key("Right").Enter().Key("Right").Enter().Wait(10);
    const std::string events = player.Text() + ";" + std::to_string(player.Pass()) + ":close";

    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", events}, {"KOVRANT_GFX", "recording"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* steps[] = {"main: showing shop", "shop: bought contact, money 940"};
    EXPECT_EQ(run.FirstMissingInOrder(steps), "") << "missing or out of order\n" << run.log;
}
