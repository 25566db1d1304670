// The player's fire as a whole program, on the GL device: level1 with the
// game's own car, opponents' and display scripts, a computer car put 20 m
// ahead of the player's car in its line of fire and held there (the
// opponents stay locked, so none fires back), the race running. Left Ctrl
// held for two seconds, then the right mouse button (the "shoot" line of
// Actions.cfg) for two: each burst hits the car ahead, nothing hits it in
// between, the ammunition bar of the display falls with each, and the
// frames show the muzzle flash while the gun fires and none after.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameSession.h"
#include "RaceRun.h"

namespace
{
// Passes of the run (main counts its frames from about the same start).
constexpr int kKeyDown = 150, kKeyUp = 270, kButtonDown = 350, kButtonUp = 470, kEnd = 560;

// main: the race of one lap on level1, the second opponent put ahead of the
// player's car, every opponent locked, the race running; it says each hit on
// the car ahead with its frame.
const char* const kFireRace = R"(
setUp(1)
InitLevel("level1", false, false)
StartLevel()
local opponents = {}
handlers.opponent = function(serial) table.insert(opponents, StringToPointer(serial)) end
runUntil(function() return table.getn(opponents) == 3 end)
local target = opponents[2]
local x, y, z = GetPlayerPosition()
local fx, fy = GetPlayerDirection()
SetPosition(target, x + 20 * fx, y + 20 * fy, z + 0.5)
-- The chase camera as a race opens it.
SetFOV(GetFov1() or 60)
GetPlayerSplineAngle(true)
LockPlayers(true)
LockPlayer(false)
SendCommandByName("game_interface", "start", "")
SetLevelStarted(true)
SetUpdateTime(true)
print("race: go in frame " .. frames)
local name = GetPlayerName(target)
local damage = GetAIDamage(name)
while frames < kEnd do
    frame()
    local now = GetAIDamage(name)
    if now ~= damage then
        print("race: hit in frame " .. frames .. ", damage " .. now)
        damage = now
    end
end
print("race: over, the player's damage " .. GetPlayerDamage())
KillAllTasks()
)";

std::string GameFile(const std::string& relative)
{
    std::ifstream file(std::filesystem::path(KOVRANT_GAME_DIR) / relative, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The yellow ticks of the display's ammunition bar (at 800 by 600, right of
// the weapon slots' panel).
int AmmunitionPixels(const Picture& picture)
{
    int count = 0;
    for (int y = 480; y < 510; ++y)
        for (int x = 540; x < 790; ++x) {
            const unsigned char* p = picture.At(x, y);
            count += p[0] > 180 && p[1] > 140 && p[2] < 110;
        }
    return count;
}

// Near-white pixels about the gun on the cab's roof and just ahead of it.
int FlashPixels(const Picture& picture) { return WhitePixels(picture, 340, 200, 470, 320); }
}

TEST(GameFire, TheFireKeyAndTheMouseButtonFireThePlayersGunAtTheCarAhead)
{
    RaceGame game(false);
    for (const char* script : {"list.dat", "jeep.lua", "opponent.lua", "game_interface.lua", "bonus.lua"})
        game.Folder().Write(std::string("Data/Scripts/") + script, GameFile(std::string("Data/Scripts/") + script));
    game.WriteMain("local kEnd = " + std::to_string(kEnd) + "\n" + kFireRace, kEnd + 200);

    const std::filesystem::path folder = game.Folder().Path();
    auto frameFile = [&](int pass) { return (folder / ("fire_" + std::to_string(pass) + ".png")).string(); };
    // Before the fire, a moment into each burst (a flash lasts a few of the
    // gun's seven frames a shot: seven frames in a row see one), and after.
    std::vector<int> passes = {kKeyDown - 10, kKeyUp + 30, kButtonUp + 30};
    std::vector<int> keyBurst, buttonBurst;
    for (int i = 0; i < 7; ++i) {
        keyBurst.push_back(kKeyDown + 40 + i);
        buttonBurst.push_back(kButtonDown + 40 + i);
    }
    std::string request;
    for (const std::vector<int>* list : {&passes, &keyBurst, &buttonBurst})
        for (int pass : *list)
            request += (request.empty() ? "" : ";") + std::to_string(pass) + ":" + frameFile(pass);
    const std::string events = std::to_string(kKeyDown) + ":keydown:LCtrl;" + std::to_string(kKeyUp) +
                               ":keyup:LCtrl;" + std::to_string(kButtonDown) + ":mousedown:right;" +
                               std::to_string(kButtonUp) + ":mouseup:right";
    const ProgramResult run = game.Folder().Run({{"KOVRANT_FIXED_FRAME", "1"},
                                                 {"KOVRANT_SEED", "1"},
                                                 {"KOVRANT_TEST_EVENTS", events},
                                                 {"KOVRANT_TEST_SAVE_FRAME", request}},
                                                300);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(run.Said("race: go in frame")) << run.log;
    ASSERT_LT(*NumberAfter(run, "race: go in frame "), kKeyDown - 20) << "the race runs before the key";

    // The hits on the car ahead, by frame: a shot flies the 20 m in a few
    // frames, so each falls in a burst or just after it.
    std::vector<int> hits;
    double damage = 0.0;
    const std::string hit = "race: hit in frame ", comma = ", damage ";
    for (size_t at = run.log.find(hit); at != std::string::npos; at = run.log.find(hit, at + 1)) {
        hits.push_back(std::stoi(run.log.substr(at + hit.size())));
        damage = std::stod(run.log.substr(run.log.find(comma, at) + comma.size()));
    }
    auto hitsBetween = [&](int from, int to) {
        return std::count_if(hits.begin(), hits.end(), [&](int f) { return f >= from && f <= to; });
    };
    EXPECT_GE(hitsBetween(kKeyDown, kKeyUp + 20), 8) << "Left Ctrl fires at the car ahead\n" << run.log;
    EXPECT_GE(hitsBetween(kButtonDown, kButtonUp + 20), 8) << "the right mouse button fires\n" << run.log;
    EXPECT_EQ(hitsBetween(0, kKeyDown - 1) + hitsBetween(kKeyUp + 21, kButtonDown - 1) + hitsBetween(kButtonUp + 21, kEnd),
              0)
        << "a hit without the trigger held\n" << run.log;
    EXPECT_GT(damage, 30.0);
    EXPECT_TRUE(run.Said("race: over, the player's damage 0")) << run.log;

    std::map<int, Picture> pictures;
    for (const std::vector<int>* list : {&passes, &keyBurst, &buttonBurst})
        for (int pass : *list) {
            pictures[pass] = LoadPicture(frameFile(pass));
            ASSERT_EQ(pictures[pass].width, 800) << "frame " << pass;
        }
    const int before = AmmunitionPixels(pictures[passes[0]]);
    const int afterKey = AmmunitionPixels(pictures[passes[1]]);
    const int afterButton = AmmunitionPixels(pictures[passes[2]]);
    EXPECT_GT(before, 0) << "the ammunition bar is shown";
    EXPECT_LT(afterKey, before) << "the key's shots empty the bar";
    EXPECT_LT(afterButton, afterKey) << "the button's shots empty the bar";

    const int darkBefore = FlashPixels(pictures[passes[0]]), darkAfter = FlashPixels(pictures[passes[1]]);
    auto brightest = [&](const std::vector<int>& burst) {
        int most = 0;
        for (int pass : burst)
            most = std::max(most, FlashPixels(pictures[pass]));
        return most;
    };
    EXPECT_GT(brightest(keyBurst), std::max(darkBefore, darkAfter) + 20) << "a flash while the key fires";
    EXPECT_GT(brightest(buttonBurst), std::max(darkBefore, darkAfter) + 20) << "a flash while the button fires";
    // The frames stay beside the game folder's copy only while it lives; a
    // burst's first frame and the one after the key go to the test's folder.
    for (int pass : {keyBurst[0], passes[1]})
        std::filesystem::copy_file(frameFile(pass), std::filesystem::current_path() / ("race_fire_" + std::to_string(pass) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
}
