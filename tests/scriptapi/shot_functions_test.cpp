// Shots, the player's fire request, debug lines, a participant's controls
// and the live tuning of the followed car's parameters.
#include "RaceScriptFixture.h"

#include <fstream>

namespace
{
using race_script::RaceScriptTest;
using ShotFunctionsTest = RaceScriptTest;
}

TEST_F(ShotFunctionsTest, TheTunedFieldMovesWithinTheTableAndTheCarFieldBySteps)
{
    RunRows(std::vector<ScriptRow>{
        {"Pup stops at 0, Pdown at 18",
         "Pup() Record(TestTuning()) Pdown() Pdown() Record(TestTuning()) for i = 1, 30 do Pdown() end\n"
         "Record(TestTuning()) Pup() Record(TestTuning())",
         {"0", "2", "18", "17"}},
        {"Pright at index 8 raises the damping by 10; index 0 steps the ray inset by 0.01",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer() R(TestTuning(p))\n"
                       "for i = 1, 8 do Pdown() end Pright() R(TestTuning(p)) Pleft() Pleft() R(TestTuning(p))\n"
                       "for i = 1, 8 do Pup() end Pright() R(TestTuning(p)) for i = 1, 18 do Pdown() end Pleft()\n"
                       "R(TestTuning(p))"),
         {"0|0|150|0.1", "8|0|160|0.1", "8|0|140|0.1", "0|0.01|140|0.1", "18|0.01|140|0.05"}},
        {"without a level nothing is tuned",
         "Pright() Pleft() Record(TestTuning())", {"0"}},
    });
}

TEST_F(ShotFunctionsTest, ShotsAndExplosionsAreFiredByName)
{
    RunRows(std::vector<ScriptRow>{
        {"Shot fires at the point in the object's frame; not without a level or once shots are blocked",
         "Shot('boom', nil, 1, 2, 3) Record(TestLiveShots()) InitLevel('level1', false)\n"
         "Shot('boom', TestPlayer(), 0, 0, 2) Record(TestLiveShots()) Shot('boom', nil, 0, 0, 2)\n"
         "Shot('boom', TestPlayer(), 0 / 0, 0, 0) Shot('nothing', TestPlayer(), 0, 0, 0) Record((TestLiveShots()))\n"
         "StopLevel() Shot('boom', TestOpponent(1), 0, 0, 0) Record(TestLiveShots())",
         {"0", "1|boom|0|0|3", "1", "0"}},
        {"Shot without a name ends the script",
         "InitLevel('level1', false) Shot('boom', TestPlayer(), 0, 0, 0) Record((TestLiveShots())) Shot()\n"
         "Record('not reached')",
         {"1"}, 1, "bad argument #1 to 'Shot'"},
        {"explosions at a point, with a direction or none; without a name or a place nothing",
         "Explosion('boom', 1, 2, 3) Record(TestLiveShots()) DirectionalExplosion('boom', 4, 5, 6, 0, 1, 0)\n"
         "Record(TestLiveShots()) Explosion(nil, 1, 1, 1) Explosion('boom', 0 / 0, 1, 1)\n"
         "DirectionalExplosion('boom', 1, 1, 1, 1e300, 0, 0) DirectionalExplosion({}, 1, 1, 1, 0, 0, 1)\n"
         "Record((TestLiveShots()))",
         {"1|boom|1|2|3", "2|boom|4|5|6", "2"}},
        {"a bonus of the mission record drops at the point by its chance; another record or none drops nothing",
         "LoadMissionInfo('bonus.txt') SetBonus(5, 6, 0) Record(TestLiveShots()) SetBonus(5, 6, 1) SetBonus(5, 6, 2)\n"
         "SetBonus(5, 6, -1) SetBonus(5, 6, 1e300) SetBonus(0 / 0, 0, 0) Record((TestLiveShots()))",
         {"1|boom|5|6|0", "1"}, 1, nullptr,
         [](ScriptWorld&) {
             std::ofstream("Data/Levels/bonus.txt", std::ios::binary)
                 << "10 1 2 3 A,100 100 boom,100\r\n10 1 2 3 A,100 -1 boom,100\r\n";
         }},
        {"the smart bomb: one charge fired from the followed car, the display told; none left, nothing",
         "TestListen('gamemenu') SetCarInfo('', '', '', '', '', '', '', '', 'smartbomb', 1) CommitCarSettings()\n"
         "InitLevel('level1', false) TestInbox('gamemenu')\n"
         "SmartBomb() Record(TestLiveShots()) Record(select(10, GetRealCarInfo())) Record(TestInbox('gamemenu'))\n"
         "SmartBomb() Record((TestLiveShots())) Record(select(10, GetRealCarInfo())) Record(TestInbox('gamemenu'))",
         {"1|super|0|0|1", "0|", "update_game_interface", "1", "0|", ""}},
    });
}

TEST_F(ShotFunctionsTest, TheLightningStrikesTheFirstParticipantItsTipMeets)
{
    RunRows(std::vector<ScriptRow>{
        {"launched at a car: the strike answers 0 with the car, once a frame, and its sparks fly",
         "InitLevel('level1', false) local p = TestPlayer() local bolt = StartLighting('bolt', 0, 0, 1, 1, 0, 0)\n"
         "local r, hit = UpdateTrasser(bolt) Record(r, rawequal(hit, p)) r, hit = UpdateTrasser(bolt)\n"
         "Record(r, rawequal(hit, p)) Record((TestLiveShots()))",
         {"0|true", "0|true", "2"}},
        {"launched where nothing is: it grows, then is over and gone",
         "InitLevel('level1', false) local bolt = StartLighting('bolt', 100, 100, 1, 0, 0, 1)\n"
         "Record(UpdateTrasser(bolt)) for i = 1, 20 do Update() end Record(UpdateTrasser(bolt), UpdateTrasser(nil))",
         {"1", "-1|-1"}, 22},
        {"no lightning without a name or a place",
         "Record(StartLighting(nil, 0, 0, 0, 1, 0, 0), StartLighting('bolt', 0 / 0, 0, 0, 1, 0, 0),\n"
         "  StartLighting('bolt', 0, 0, 0, 1e300, 0, 0), (TestLiveShots()))",
         {"nil|nil|nil|0"}},
    });
}

TEST_F(ShotFunctionsTest, ControlsFireRequestsAndLines)
{
    RunRows(std::vector<ScriptRow>{
        {"SetCarParams sets a participant's throttle and steering (none while it is locked)",
         WITH_ROUNDING("InitLevel('level1', false) local p, o = TestPlayer(), TestOpponent(1)\n"
                       "SetCarParams(o, 1, 0.5) R(select(3, TestCar(o)))\n"
                       "LockPlayers(true) SetCarParams(o, -1, 0) R(select(3, TestCar(o)))\n"
                       "SetCarParams(nil, 1, 1) SetCarParams(globalObject, 1, 1)"),
         {"1|0.5|false|false|false|false|false|0|0|0", "1|0.5|true|false|false|false|false|0|0|0"}},
        {"PlayerShot makes the player fire; nothing without a level",
         "PlayerShot() InitLevel('level1', false) Record(TestPlayerFiring()) PlayerShot() Record(TestPlayerFiring())",
         {"false", "true"}},
        {"odd values in every place fire nothing and change nothing",
         "InitLevel('level1', false) local p = TestPlayer()\n"
         "for _, bad in ipairs({'../../x', '; rm -rf /', {}, globalObject, 1e300, 0 / 0, TestDeadObject()}) do\n"
         "  Shot('nothing', bad, bad, bad, bad) Explosion(bad, bad, bad, bad) DirectionalExplosion(bad, 1, 1, 1, bad, bad, bad)\n"
         "  SetBonus(bad, bad, bad) StartLighting(nil, bad, bad, bad, bad, bad, bad) UpdateTrasser(bad)\n"
         "  SetCarParams(bad, bad, bad) DrawLine(bad, bad, bad, bad, bad, bad)\n"
         "end\n"
         "Record(TestLiveShots(), select(3, TestCar(p)))",
         {"0|0|0|false|false|false|false|false|0|0|0"}},
        {"DrawLine adds a red line; ends that are no numbers add none",
         "DrawLine(1, 2, 3, 4, 5, 6) DrawLine(0 / 0, 0, 0, 1, 1, 1) DrawLine(0, 0, 0, 1, 1e300, 1)\n"
         "Record(TestDebugLines())",
         {"2|1|2|3|4294901760|4|5|6|4294901760"}},
    });
}

// A script keeps at most kMaxScriptShotsInFlight shots in flight: past the
// bound nothing more is fired or started, with one line naming the script
// and the function; as its shots end it may fire again.
TEST_F(ShotFunctionsTest, AScriptsShotsInFlightAreBounded)
{
    RunRows(std::vector<ScriptRow>{
        {"lightnings, then an explosion",
         "for i = 1, 300 do StartLighting('bolt', 0, 0, 1, 1, 0, 0) end Record((TestLiveShots()))\n"
         "Record(StartLighting('bolt', 0, 0, 1, 1, 0, 0)) Explosion('boom', 1, 2, 3) Record((TestLiveShots()))",
         {"256", "nil", "256"}, 1, "Script 't': StartLighting: a script keeps at most 256 shots in flight"},
        {"explosions",
         "for i = 1, 300 do Explosion('boom', 1, 2, 3) DirectionalExplosion('boom', 1, 2, 3, 0, 1, 0) end\n"
         "Record((TestLiveShots()))",
         {"256"}, 1, "Script 't': Explosion: a script keeps at most 256 shots in flight"},
        {"once its lightnings are over it starts more",
         "for i = 1, 256 do StartLighting('bolt', 0, 0, 1, 1, 0, 0) end\n"
         "for pass = 1, 40 do Update() end Record((TestLiveShots()))\n"
         "Record(StartLighting('bolt', 0, 0, 1, 1, 0, 0) ~= nil)",
         {"0", "true"}, 42},
    });
}
