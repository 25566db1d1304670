// The standings panel ordered by the race's progress, the radar of the
// opponents around the followed car, and the mission checkpoint shown.
#include "RaceScriptFixture.h"

namespace
{
using race_script::RaceScriptTest;
using StandingsFunctionsTest = RaceScriptTest;

// panel() records SetPlayersPanel's keys, radar() GetAIPositions' count and
// values (numbers rounded to two places).
#define WITH_PANEL(body)                                                                                        \
    "local function panel() Record(table.concat(SetPlayersPanel(), ' ')) end\n"                               \
    "local function radar()\n"                                                                                 \
    "  local n, t = GetAIPositions()\n"                                                                        \
    "  local out = {n}\n"                                                                                      \
    "  for i, v in ipairs(t) do out[#out + 1] = type(v) == 'number' and math.floor(v * 100 + 0.5) / 100 or v end\n" \
    "  Record(unpack(out))\n"                                                                                  \
    "end\n" body
}

TEST_F(StandingsFunctionsTest, ThePanelRanksProgressTimesRoundAndThePlayerWinsTies)
{
    RunRows(std::vector<ScriptRow>{
        {"opponents by their own records (car name and index), the player by its round marker",
         WITH_PANEL("InitLevel('level1', false) TestRacer('subaru10', 5, 2) TestRacer('subaru21', 30, 1) TestRound(20, 1)\n"
                    "panel()"),
         {"1 11 0 10 9 8 7 6 5 4 3 2"}},
        {"records that do not name an opponent of the level are not read",
         WITH_PANEL("InitLevel('level1', false) TestRacer('5', 100, 3) TestRacer('subaru11', 100, 3) TestRound(0, 1) panel()"),
         {"11 10 9 8 7 6 5 4 3 2 1 0"}},
        {"an equal score puts the later entry first: the player, then the higher index",
         WITH_PANEL("InitLevel('level1', false) TestRacer('subaru10', 10, 1) TestRacer('subaru21', 10, 1) TestRound(5, 2) panel()"),
         {"11 1 0 10 9 8 7 6 5 4 3 2"}},
        {"no level: no result",
         WITH_PANEL("Record(select('#', SetPlayersPanel()))"), {"0"}},
    });
}

TEST_F(StandingsFunctionsTest, TheRadarShowsOpponentsWithinAHundredPixelsTurnedWithTheCamera)
{
    RunRows(std::vector<ScriptRow>{
        {"two opponents, one 50 pixels from the centre, one 150: one blip of three values",
         WITH_PANEL("InitLevel('level1', false) SetCameraZAngle(-math.pi / 2)\n"
                    "TestOpponentAt('0', 87.5, 0) TestOpponentAt('1', 262.5, 0) radar()"),
         {"3|190|340|false"}},
        {"the map turns with the camera: with yaw 0 a point ahead on +x shows below the centre",
         WITH_PANEL("InitLevel('level1', false) SetCameraZAngle(0) TestOpponentAt('0', 87.5, 0) radar()"),
         {"3|140|290|false"}},
        {"around the followed car, from the bottom of the screen",
         WITH_PANEL("InitLevel('level1', false) SetCameraZAngle(-math.pi / 2) TestPlace(TestPlayer(), 100, 100, 1)\n"
                    "TestOpponentAt('3', 100, 100 + 35) radar()"),
         {"3|140|480|false"}, 1, nullptr, [](ScriptWorld&) { screenHeight = 600; }},
        {"a time attack shows the record car alone: on the radar, then off it",
         WITH_PANEL("TestGhost('zil_130') InitLevel('level1', false, true) SetCameraZAngle(-math.pi / 2)\n"
                    "TestOpponentAt('0', 10, 0) radar() TestPlace(TestPlayer(), 500, 0, 1) radar()"),
         {"3|140|340|false", "0"}},
        {"no level, or no followed car: no result",
         WITH_PANEL("Record(select('#', GetAIPositions())) InitLevel('level1', false) StopLevel()\n"
                    "Record(select('#', GetAIPositions()))"),
         {"0", "0"}},
    });
}

TEST_F(StandingsFunctionsTest, TheCurrentMissionCheckpointIsShownAndMarked)
{
    const std::string started = std::string(kDrainCommands) +
                                "InitLevel('level1', false) StartLevel() Record(TestMarker()) ShowCheckPoint() drain()\n"
                                "local marker, shown, visible = TestMarker()\n"
                                "Record(marker ~= nil, rawequal(marker, shown), visible)";
    const std::string unstarted = std::string(kDrainCommands) +
                                  "InitLevel('level1', false) ShowCheckPoint() drain() Record(TestMarker())\n"
                                  "DeleteLevel() ShowCheckPoint() drain()";
    RunRows(std::vector<ScriptRow>{
        {"a started level shows its first checkpoint, marks it and tells main", started.c_str(),
         {"nil|nil|false", "say_show", "true|true|true"}},
        {"before the start (and past the last one) nothing is shown, marked or said", unstarted.c_str(),
         {"nil|nil|false"}},
    });
}
