// Shots, the player's fire request, debug lines, a participant's controls
// and the live tuning of the followed car's parameters.
#include "RaceScriptFixture.h"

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
        {"DrawLine adds a red line; ends that are no numbers add none",
         "DrawLine(1, 2, 3, 4, 5, 6) DrawLine(0 / 0, 0, 0, 1, 1, 1) DrawLine(0, 0, 0, 1, 1e300, 1)\n"
         "Record(TestDebugLines())",
         {"2|1|2|3|4294901760|4|5|6|4294901760"}},
    });
}
