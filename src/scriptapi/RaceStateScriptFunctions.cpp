#include "scriptapi/RaceStateScriptFunctions.h"

#include <cmath>

#include "core/GlobalTimer.h"
#include "core/Settings.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "race/ScoreTable.h"
#include "render/Render.h"
#include "scriptapi/ScriptArguments.h"
#include "vehicles/Player.h"

namespace
{
// The rounds UpdateRoundsTime reports, four entries each.
constexpr int kReportedRounds = 10;
// GetTimeBest looks for round times below this.
constexpr float kNoBestTime = 100000.0f;
// The side flags SetPlayerType gives the player: player and dark, or light.
constexpr int32_t kPlayerTypeDark = 10;
constexpr int32_t kPlayerTypeLight = 9;

// Minutes, seconds and hundredths.
int PushTime(lua_State* L, float seconds)
{
    const RaceTimeParts parts = SplitRaceTime(seconds);
    PushNumber(L, parts.minutes);
    PushNumber(L, parts.seconds);
    PushNumber(L, parts.hundredths);
    return 3;
}

// Round time i (from 0); a round not stored reads as 0.
float RoundTime(const CPGameData* gameData, int64_t index)
{
    if (!gameData || index < 0 || index >= int64_t(gameData->GetRoundTimes().size()))
        return 0.0f;
    return gameData->GetRoundTimes()[size_t(index)];
}

float BestTimeOf(const CPGameData* gameData, int index)
{
    const LevelRecord* record = gameData ? gameData->GetLevelRecord(index) : nullptr;
    return record ? record->bestTime : 0.0f;
}

// Scaled by the difficulty's time coefficient; a time that is no number
// keeps the limit there is.
int SetLevelTime(lua_State* L)
{
    const float seconds = ArgFloat(L, 1);
    CPLevel* level = GetLevel();
    if (level && std::isfinite(seconds))
        level->SetLevelTime(seconds);
    return 0;
}

// GetCurrentMission and GetCurrentRace.
int GetCurrentMission(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetCurrentMission() : 0);
    return 1;
}

// The record of the running level; a level without a number has none.
int GetBestTimeAttack(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    return PushTime(L, BestTimeOf(GetGameData(), level->GetLevelNumber() - 1));
}

int GetBestTimeAttack2(lua_State* L)
{
    const int32_t index = ArgInt(L, 1);
    return PushTime(L, BestTimeOf(GetGameData(), index));
}

// The running level's opponents; the player counts only in rolling mode's
// list, and never here.
int GetAICount(lua_State* L)
{
    size_t count = 0;
    if (CPLevel* level = GetLevel())
        for (IPParticipant* participant : level->GetParticipants())
            count += participant != level->GetPlayer();
    PushNumber(L, double(count));
    return 1;
}

// The difficulty level of the configuration ("cam_speed").
int SetDifficulty(lua_State* L)
{
    cam_speed = ArgInt(L, 1);
    return 0;
}

int GetDifficulty(lua_State* L)
{
    PushNumber(L, cam_speed);
    return 1;
}

// The hard mode of the game data, which decides the coefficients.
int SetDifficult(lua_State* L)
{
    const bool hard = ArgFlag(L, 1);
    if (CPGameData* gameData = GetGameData()) {
        gameData->SetHardMode(hard);
        gameData->LoadCoefficients();
    }
    return 0;
}

int GetDifficult(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData && gameData->IsHardMode() ? 1 : 0);
    return 1;
}

int SetKills(lua_State* L)
{
    const int32_t kills = ArgInt(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetKills(kills);
    return 0;
}

int GetTimeAttack(lua_State* L) { return PushTime(L, RoundTime(GetGameData(), 0)); }

int GetTime(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    return PushTime(L, RoundTime(gameData, gameData ? int64_t(gameData->GetCurrentRound()) - 1 : -1));
}

// The fastest of the rounds completed before the current one.
int GetTimeBest(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    float best = kNoBestTime;
    if (gameData)
        for (int64_t i = 0; i <= int64_t(gameData->GetCurrentRound()) - 2; ++i) {
            if (i >= int64_t(gameData->GetRoundTimes().size()))
                break;
            const float t = gameData->GetRoundTimes()[size_t(i)];
            if (t > 0.0f && t < best)
                best = t;
        }
    return PushTime(L, best < kNoBestTime ? best : 0.0f);
}

int GetRoundsNumber(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetRoundsNumber() : 0);
    return 1;
}

int GetCurrentRound(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetCurrentRound() : 0);
    return 1;
}

int SetNumRounds(lua_State* L)
{
    const int32_t rounds = ArgInt(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetRoundsNumber(rounds);
    return 0;
}

// 0: only the winner finishes.
int SetPlaceToFinish(lua_State* L)
{
    const int32_t place = ArgInt(L, 1);
    if (CPLevel* level = GetLevel())
        level->SetFinishPlaceLimit(place);
    return 0;
}

// 40, and for rounds 1 to 10 the time in three entries and whether the
// round has been reached in the fourth.
int UpdateRoundsTime(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    const int32_t current = gameData ? gameData->GetCurrentRound() : 0;
    PushNumber(L, 4 * kReportedRounds);
    luaL_checkstack(L, 3, "no room for the round times");
    lua_newtable(L);
    for (int i = 1; i <= kReportedRounds; ++i) {
        const RaceTimeParts parts = SplitRaceTime(RoundTime(gameData, i - 1));
        const double values[3] = {double(parts.minutes), double(parts.seconds), double(parts.hundredths)};
        for (int k = 0; k < 3; ++k) {
            lua_pushnumber(L, 4 * i - 3 + k);
            lua_pushnumber(L, values[k]);
            lua_settable(L, -3);
        }
        lua_pushnumber(L, 4 * i);
        lua_pushboolean(L, current >= i);
        lua_settable(L, -3);
    }
    return 2;
}

int InitWarning(lua_State* L)
{
    const int32_t percent = ArgInt(L, 1);
    if (CPRender* render = GetRender())
        render->DrawLoadingScreen(percent);
    return 0;
}

int IsSingleMode(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushFlag(L, level->IsSingleRace());
    return 1;
}

int IsTimeMode(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushFlag(L, level->IsTimeAttack());
    return 1;
}

int SetSingle(lua_State* L)
{
    const bool single = ArgFlag(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetSingleRace(single);
    return 0;
}

int IsSingle(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushFlag(L, gameData && gameData->IsSingleRace());
    return 1;
}

int SetTimeAttack(lua_State* L)
{
    const bool timeAttack = ArgFlag(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetTimeAttack(timeAttack);
    return 0;
}

int IsTimeAttack(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushFlag(L, gameData && gameData->IsTimeAttack());
    return 1;
}

int ClearLevelTimers(lua_State*)
{
    CPGameData* gameData = GetGameData();
    if (GetLevel() && gameData)
        gameData->ClearRaceTime();
    return 0;
}

// While it is set the round times and the race time run.
int SetUpdateTime(lua_State* L)
{
    const bool running = ArgFlag(L, 1);
    if (CPLevel* level = GetLevel())
        level->SetRaceRunning(running);
    return 0;
}

int IsRaceStarted(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushFlag(L, level->IsRaceRunning());
    return 1;
}

// ActivateAbilities() -> the followed car's abilities and the most it may
// hold; nothing without a level.
int ActivateAbilities(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    const auto* target = dynamic_cast<const CPPlayer*>(level->GetCameraTarget());
    CPGameData* gameData = GetGameData();
    PushNumber(L, target ? target->GetAbilityCount() : 0);
    PushNumber(L, gameData ? gameData->GetMaxAbilityCount() : 0);
    return 2;
}

int SetPlayerType(lua_State* L)
{
    const bool dark = ArgFlag(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetPlayerType(dark ? kPlayerTypeDark : kPlayerTypeLight);
    return 0;
}

int IsWeather(lua_State* L)
{
    PushFlag(L, weather != 0);
    return 1;
}

int SetReversed(lua_State* L)
{
    const bool reversed = ArgFlag(L, 1);
    if (CPLevel* level = GetLevel())
        level->SetReversed(reversed);
    return 0;
}

int GetNumRacesPassed(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetRacesPassed() : 0);
    return 1;
}

int SetNumRacesPassed(lua_State* L)
{
    const int32_t races = ArgInt(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetRacesPassed(races);
    return 0;
}

int ClearGameData(lua_State*)
{
    if (CPGameData* gameData = GetGameData())
        gameData->Clear();
    return 0;
}

// A time that is no number keeps the one there is.
int SetRoundTime(lua_State* L)
{
    const float seconds = ArgFloat(L, 1);
    CPGameData* gameData = GetGameData();
    if (gameData && std::isfinite(seconds))
        gameData->SetRoundTime(seconds);
    return 0;
}

int GetRoundTime(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetRoundTime() : 0.0f);
    return 1;
}

// While it is set the checkpoint count-down and the car sounds run.
int SetLevelStarted(lua_State* L)
{
    const bool started = ArgFlag(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetLevelStarted(started);
    return 0;
}

int IsLevelStarted(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushFlag(L, gameData && gameData->IsLevelStarted());
    return 1;
}

int GetPoints(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetPoints() : 0);
    return 1;
}

int SetPoints(lua_State* L)
{
    const int32_t points = ArgInt(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetPoints(points);
    return 0;
}

int GetFullTime(lua_State* L)
{
    PushNumber(L, g_TotalTime);
    return 1;
}

int GetCheckpointTime(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    return PushTime(L, level->GetCheckpointTimeLeft());
}

constexpr GameScriptFunction kFunctions[] = {
    {"SetLevelTime", SetLevelTime},
    {"GetCurrentMission", GetCurrentMission},
    {"GetCurrentRace", GetCurrentMission},
    {"GetBestTimeAttack", GetBestTimeAttack},
    {"GetBestTimeAttack2", GetBestTimeAttack2},
    {"GetAICount", GetAICount},
    {"SetDifficulty", SetDifficulty},
    {"GetDifficulty", GetDifficulty},
    {"SetDifficult", SetDifficult},
    {"GetDifficult", GetDifficult},
    {"SetKills", SetKills},
    {"GetTimeAttack", GetTimeAttack},
    {"GetTime", GetTime},
    {"GetTimeBest", GetTimeBest},
    {"GetRoundsNumber", GetRoundsNumber},
    {"GetCurrentRound", GetCurrentRound},
    {"SetNumRounds", SetNumRounds},
    {"SetPlaceToFinish", SetPlaceToFinish},
    {"UpdateRoundsTime", UpdateRoundsTime},
    {"InitWarning", InitWarning},
    {"IsSingleMode", IsSingleMode},
    {"IsTimeMode", IsTimeMode},
    {"SetSingle", SetSingle},
    {"IsSingle", IsSingle},
    {"SetTimeAttack", SetTimeAttack},
    {"IsTimeAttack", IsTimeAttack},
    {"ClearLevelTimers", ClearLevelTimers},
    {"SetUpdateTime", SetUpdateTime},
    {"IsRaceStarted", IsRaceStarted},
    {"SetPlayerType", SetPlayerType},
    {"ActivateAbilities", ActivateAbilities},
    {"IsWeather", IsWeather},
    {"SetReversed", SetReversed},
    {"GetNumRacesPassed", GetNumRacesPassed},
    {"SetNumRacesPassed", SetNumRacesPassed},
    {"ClearGameData", ClearGameData},
    {"SetRoundTime", SetRoundTime},
    {"GetRoundTime", GetRoundTime},
    {"SetLevelStarted", SetLevelStarted},
    {"IsLevelStarted", IsLevelStarted},
    {"GetPoints", GetPoints},
    {"SetPoints", SetPoints},
    {"GetFullTime", GetFullTime},
    {"GetCheckpointTime", GetCheckpointTime},
};
} // namespace

std::span<const GameScriptFunction> GetRaceStateScriptFunctions() { return kFunctions; }
