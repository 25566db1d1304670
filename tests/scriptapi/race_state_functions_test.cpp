// The race state as the race scripts set and read it: setters and getters
// that go round, times split into minutes, seconds and hundredths, the best
// round and the round table, the level's flags and limits, and what the
// functions that need a level do without one.
#include "ScriptLevel.h"

#include "core/Settings.h"

namespace
{
using script_level::LevelScriptTest;
using RaceStateFunctionsTest = LevelScriptTest;

// Each setter with the getter that reads its value back.
TEST_F(RaceStateFunctionsTest, SettersAndGettersGoRound)
{
    const std::string script =
        "local pairs_ = {\n"
        "  {SetNumRounds, GetRoundsNumber, 5.7, 5}, {SetNumRacesPassed, GetNumRacesPassed, 4, 4},\n"
        "  {SetPoints, GetPoints, 7.9, 7}, {SetPoints, GetPoints, -3.5, -3}, {SetRoundTime, GetRoundTime, 12.5, 12.5},\n"
        "  {SetSingle, IsSingle, true, true}, {SetSingle, IsSingle, nil, false},\n"
        "  {SetTimeAttack, IsTimeAttack, 1, true}, {SetTimeAttack, IsTimeAttack, false, false},\n"
        "  {SetLevelStarted, IsLevelStarted, 'yes', true}, {SetLevelStarted, IsLevelStarted, nil, false},\n"
        "  {SetDifficulty, GetDifficulty, 2.9, 2}, {SetDifficult, GetDifficult, true, 1},\n"
        "  {SetDifficult, GetDifficult, false, 0}, {SetKills, GetScore, 3, 3},\n"
        "  {SetCurrentRace, GetCurrentMission, 4, 4}, {SetCurrentMission, GetCurrentRace, 6, 6},\n"
        "}\n"
        "for i, p in ipairs(pairs_) do\n"
        "  p[1](p[3])\n"
        "  local got = p[2]()\n"
        "  if got ~= p[4] then Record(i, tostring(got)) end\n"
        "end\n"
        "Record(GetCurrentMission == GetCurrentRace, SetCurrentMission == SetCurrentRace)\n";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"true|true"}));
}

TEST_F(RaceStateFunctionsTest, TheTwoDifficultiesAreDifferentValues)
{
    WriteFile("DATA/coeff.dat", "1\r\n2\r\n3\r\n1.5\r\n");
    EXPECT_EQ(Run("SetDifficulty(3) SetDifficult(false) Record(GetDifficulty(), GetDifficult())"
                  " SetDifficult(true) Record(GetDifficulty(), GetDifficult())"),
              (std::vector<std::string>{"3|0", "3|1"}));
    EXPECT_EQ(cam_speed, 3);
    // Hard mode at a difficulty above 0 plays without the coefficients.
    EXPECT_EQ(world->gameData->GetCoefficients(), DifficultyCoefficients());
    Run("SetDifficulty(0) SetDifficult(true)");
    EXPECT_EQ(world->gameData->GetTimeCoefficient(), 1.5f);
}

TEST_F(RaceStateFunctionsTest, TimesSplitIntoMinutesSecondsAndHundredths)
{
    auto records = [](ScriptWorld& w) {
        const float best[] = {75.25f, 59.999f, 60.0f, 3725.5f, 0.0f};
        for (int i = 0; i < 5; ++i)
            w.gameData->GetLevelRecord(i)->bestTime = best[i];
    };
    RunRows(std::vector<ScriptRow>{
        {"the records' best times",
         "for i = 0, 4 do Record(GetBestTimeAttack2(i)) end",
         {"1|15|25", "0|59|99", "1|0|0", "62|5|50", "0|0|0"}, 1, nullptr, records},
        {"an index with no record", "Record(GetBestTimeAttack2(-1)) Record(GetBestTimeAttack2(15))"
                                    " Record(GetBestTimeAttack2(1e300))",
         {"0|0|0", "0|0|0", "0|0|0"}, 1, nullptr, records},
        {"the running level's record", "InitLevel('level1', false) Record(GetBestTimeAttack())",
         {"1|15|25"}, 1, nullptr, records},
        {"a level without a number has none", "InitLevel('demo', false) Record(GetBestTimeAttack())",
         {"0|0|0"}, 1, nullptr, [&](ScriptWorld& w) {
             records(w);
             WriteLevel("demo", script_level::TestLevelFile());
         }},
    });
}

TEST_F(RaceStateFunctionsTest, RoundTimesGiveTheCurrentTheFirstAndTheBestRound)
{
    auto rounds = [](std::vector<float> times, int current) {
        return [=](ScriptWorld& w) {
            for (size_t i = 0; i < times.size(); ++i) {
                w.gameData->SetCurrentRound(int32_t(i) + 1);
                w.gameData->StoreRoundTime(times[i]);
            }
            w.gameData->SetCurrentRound(current);
        };
    };
    RunRows(std::vector<ScriptRow>{
        {"nothing completed in round 1", "Record(GetTimeBest()) Record(GetTime()) Record(GetTimeAttack())",
         {"0|0|0", "0|42|50", "0|42|50"}, 1, nullptr, rounds({42.5f}, 1)},
        {"rounds of 80.5 and 0 completed in round 3",
         "Record(GetTimeBest()) Record(GetTime()) Record(GetTimeAttack())",
         {"1|20|50", "0|12|0", "1|20|50"}, 1, nullptr, rounds({80.5f, 0.0f, 12.0f}, 3)},
        {"the best of several, the current round left out",
         "Record(GetTimeBest())", {"0|58|25"}, 1, nullptr, rounds({61.0f, 58.25f, 70.0f, 10.0f}, 4)},
        {"a round beyond the times stored", "Record(GetTime()) Record(GetTimeBest())", {"0|0|0", "0|58|25"}, 1, nullptr,
         rounds({61.0f, 58.25f}, 40)},
    });
}

TEST_F(RaceStateFunctionsTest, UpdateRoundsTimeFillsTenRoundsOfFourEntries)
{
    const std::string script = "local n, t = UpdateRoundsTime()\n"
                               "local keys = 0 for _ in pairs(t) do keys = keys + 1 end\n"
                               "Record(n, keys, t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[12], t[40])\n";
    RunRows(std::vector<ScriptRow>{
        {"in round 2", script.c_str(), {"40|40|1|15|25|true|0|3|50|true|false|false"}, 1, nullptr,
         [](ScriptWorld& w) {
             w.gameData->StoreRoundTime(75.25f);
             w.gameData->SetCurrentRound(2);
             w.gameData->StoreRoundTime(3.5f);
         }},
    });
}

TEST_F(RaceStateFunctionsTest, LevelFlagsAndLimitsAreTheRunningLevels)
{
    WriteFile("DATA/coeff.dat", "1\r\n1\r\n1\r\n1.2\r\n");
    EXPECT_EQ(Run("SetDifficult(false) InitLevel('level1', false) StartLevel()\n"
                  "SetLevelTime(100) SetPlaceToFinish(2.7) SetReversed(true)\n"
                  "Record(IsRaceStarted()) SetUpdateTime(true) Record(IsRaceStarted())\n"
                  "TestSetLevelValue('checkpoint', 75.25) Record(GetCheckpointTime())"),
              (std::vector<std::string>{"false", "true", "1|15|25"}));
    CPLevel* level = GetLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->GetTimeLimit(), 120.0f);
    EXPECT_EQ(level->GetFinishPlaceLimit(), 2);
    EXPECT_TRUE(level->IsReversed());
    EXPECT_TRUE(level->IsRaceRunning());

    EXPECT_EQ(Run("ClearLevelTimers() InitLevel('level1', false) SetLevelTime(0/0) SetUpdateTime(true)"
                  " SetUpdateTime(false) Record(IsRaceStarted())"),
              (std::vector<std::string>{"false"}));
    EXPECT_EQ(GetLevel()->GetTimeLimit(), 0.0f) << "a time that is no number keeps the limit";
}

TEST_F(RaceStateFunctionsTest, ClearLevelTimersClearsTheRaceTimeOnlyWithALevel)
{
    auto raceTime = [](ScriptWorld& w) { w.gameData->SetTotalRaceTime(9.0f); };
    Run("ClearLevelTimers()", 1, raceTime);
    EXPECT_EQ(world->gameData->GetTotalRaceTime(), 9.0f);
    Run("InitLevel('level1', false) ClearLevelTimers()", 1, raceTime);
    EXPECT_EQ(world->gameData->GetTotalRaceTime(), 0.0f);
}

TEST_F(RaceStateFunctionsTest, ModesOfTheLevelAndOfTheGameDataAreApart)
{
    RunRows(std::vector<ScriptRow>{
        {"the level's modes are those it was loaded with",
         "SetSingle(true) SetTimeAttack(true) InitLevel('level1', false, false)"
         " Record(IsSingleMode(), IsTimeMode(), IsSingle(), IsTimeAttack())",
         {"false|false|true|true"}},
        {"the player type", "SetPlayerType(false) InitLevel('level1', false) Record(TestLevel())",
         {"loaded level1"}},
    });
    EXPECT_EQ(world->gameData->GetPlayerType(), 9);
    EXPECT_EQ(GetLevel()->GetPlayer()->GetFlags(), 9);
    Run("SetPlayerType(true)");
    EXPECT_EQ(world->gameData->GetPlayerType(), 10);
}

TEST_F(RaceStateFunctionsTest, CountsAndClocks)
{
    WriteLevel("level2", script_level::TestLevelFile(3));
    RunRows(std::vector<ScriptRow>{
        {"GetAICount counts the running level's opponents",
         "Record(GetAICount()) InitLevel('level1', false) Record(GetAICount()) InitLevel('level2', false)"
         " Record(GetAICount(), GetAICount(7)) DeleteLevel() Record(GetAICount())",
         {"0", "0", "3|3", "0"}},
        {"the weather setting", "Record(IsWeather())", {"true"}},
        {"without weather", "Record(IsWeather())", {"false"}, 1, nullptr, [](ScriptWorld&) { weather = 0; }},
        {"the global clock's total time",
         "local first = GetFullTime() Update() Update() Record(GetFullTime() == TestTotalTime(), GetFullTime() - first)",
         {"true|0.25"}, 3},
        {"ClearGameData starts the race bookkeeping again",
         "ClearGameData() Record(GetCurrentRound(), GetPoints())", {"1|12"}, 1, nullptr,
         [](ScriptWorld& w) {
             w.gameData->SetCurrentRound(3);
             w.gameData->SetPoints(12);
         }},
        {"the level's speed value turns the speedometer arrow from its rest at 45 degrees",
         "InitLevel('level1', false) local arrow = TestLevelObject(1) DrawArrow(arrow, 100, 50)"
         " Record(TestParentMatrix(arrow)) TestSetLevelValue('speed', 25) DrawArrow(arrow, 100, 50)"
         " Record(TestParentMatrix(arrow))",
         {"0.707|0.707|100|50", "-0.707|-0.707|100|50"}},
        {"the loading screen returns nothing", "Record(select('#', InitWarning(50)), select('#', InitWarning()))",
         {"0|0"}},
    });
}

// What needs a level answers nothing without one and changes nothing.
TEST_F(RaceStateFunctionsTest, WithoutALevel)
{
    EXPECT_EQ(Run("Record(select('#', GetBestTimeAttack()), select('#', IsSingleMode()), select('#', IsTimeMode()),"
                  " select('#', IsRaceStarted()), select('#', GetCheckpointTime()))\n"
                  "SetLevelTime(10) SetPlaceToFinish(1) SetReversed(true) SetUpdateTime(true) ClearLevelTimers()"
                  " Record(GetAICount())"),
              (std::vector<std::string>{"0|0|0|0|0", "0"}));
    EXPECT_EQ(GetLevel(), nullptr);
}

// Every function of the group with arguments that name nothing usable, with
// and without a level: nothing raises and the values stay in range.
TEST_F(RaceStateFunctionsTest, BadArgumentsChangeNothing)
{
    const std::string script =
        "local functions = {'SetLevelTime', 'GetCurrentMission', 'GetBestTimeAttack', 'GetBestTimeAttack2',"
        " 'GetAICount', 'SetDifficulty', 'GetDifficulty', 'SetDifficult', 'GetDifficult', 'SetKills',"
        " 'GetTimeAttack', 'GetTime', 'GetTimeBest', 'GetRoundsNumber', 'GetCurrentRound', 'SetNumRounds',"
        " 'SetPlaceToFinish', 'UpdateRoundsTime', 'InitWarning', 'IsSingleMode', 'IsTimeMode', 'SetSingle',"
        " 'IsSingle', 'SetTimeAttack', 'IsTimeAttack', 'ClearLevelTimers', 'SetUpdateTime', 'IsRaceStarted',"
        " 'SetPlayerType', 'IsWeather', 'SetReversed', 'GetNumRacesPassed', 'SetNumRacesPassed',"
        " 'ClearGameData', 'SetRoundTime', 'GetRoundTime', 'SetLevelStarted', 'IsLevelStarted', 'GetPoints',"
        " 'SetPoints', 'GetFullTime', 'GetCheckpointTime'}\n"
        "local dead = TestDeadObject()\n"
        "local lists = {{}, {nil}, {{}}, {true}, {0/0}, {1e300}, {-1e300}, {dead}, {globalObject}, {'..\\\\x'}}\n"
        "local function all(tag)\n"
        "  local failed = 0\n"
        "  for _, name in ipairs(functions) do\n"
        "    for _, list in ipairs(lists) do\n"
        "      if not pcall(_G[name], unpack(list, 1, 1)) then failed = failed + 1 end\n"
        "    end\n"
        "  end\n"
        "  Record(tag, failed, GetRoundTime(), GetTimeBest())\n"
        "end\n"
        "all('no level')\n"
        "InitLevel('level1', false) StartLevel()\n"
        "all('level')\n"
        "Record(TestLevel())\n";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"no level|0|0|0|0|0", "level|0|0|0|0|0", "running level1"}))
        << log;
    ASSERT_NE(GetLevel(), nullptr);
    EXPECT_TRUE(std::isfinite(GetLevel()->GetTimeLimit()));
}
} // namespace
