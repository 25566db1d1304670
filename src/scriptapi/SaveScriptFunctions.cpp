#include "scriptapi/SaveScriptFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "race/Spline.h"
#include "scriptapi/ScriptArguments.h"
#include "script/ScriptSandbox.h"
#include "scriptapi/ScriptFileNames.h"
#include "scriptapi/ScriptSaveLimits.h"

namespace
{
constexpr float kTurn = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;
// The path functions look this far around a point for its piece.
constexpr float kPieceRadius = 20.0f;

// --- saves ---

// A save counts against the script's write and file limits (ScriptSaveLimits.h).
int SaveGame(lua_State* L)
{
    CPScriptSave save(L, "SaveGame");
    if (CPGameData* gameData = GetGameData())
        gameData->SaveGame(save.Admission());
    return save.PushResults();
}

// Only a slot's own file name is taken; anything else is refused with a line.
int LoadGame(lua_State* L)
{
    const std::string file = ArgText(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->LoadSlot(file);
    return 0;
}

int DeleteSave(lua_State* L)
{
    const std::string file = ArgText(L, 1);
    CPScriptSave save(L, "DeleteSave");
    if (CPGameData* gameData = GetGameData())
        gameData->DeleteSave(file, save.Admission());
    return save.PushResults();
}

// 6, and the profile name of each slot ("" for an empty or damaged one).
int GetSaves(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    std::array<std::string, kSaveSlotCount> labels;
    if (gameData)
        labels = gameData->GetSaves();
    PushNumber(L, kSaveSlotCount);
    PushList(L, labels, [](lua_State* S, const std::string& label) { PushString(S, label.c_str()); });
    return 2;
}

// SetCurrentMission and SetCurrentRace.
int SetCurrentMission(lua_State* L)
{
    const int32_t mission = ArgInt(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetCurrentMission(mission);
    return 0;
}

// --- records ---

// A table number outside 1..6 enters nothing.
int CheckPlayerRecords(lua_State* L)
{
    const int32_t table = ArgInt(L, 1);
    CPGameData* gameData = GetGameData();
    PushFlag(L, gameData && gameData->CheckPlayerRecords(table));
    return 1;
}

// {name, "mm:ss:hh"} per record of the table; a record without a name shows
// nothing. A table number outside 1..6 gives an empty list.
int GetRecords(lua_State* L)
{
    const int32_t number = ArgInt(L, 1);
    lua_settop(L, 0);
    CPGameData* gameData = GetGameData();
    const ScoreTable* table = gameData ? gameData->GetScoreTable(number) : nullptr;
    luaL_checkstack(L, 5, "no room for the records");
    lua_newtable(L);
    if (!table)
        return 1;
    int key = 0;
    for (const ScoreRecord& record : *table) {
        char time[48] = "";
        if (!record.name.empty())
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(record.minutes), int(record.seconds),
                          int(record.hundredths));
        lua_pushnumber(L, ++key);
        lua_newtable(L);
        lua_pushstring(L, record.name.c_str());
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, time);
        lua_rawseti(L, -2, 2);
        lua_settable(L, -3);
    }
    return 1;
}

int SaveScore(lua_State* L)
{
    CPScriptSave save(L, "SaveScore");
    if (CPGameData* gameData = GetGameData())
        gameData->SaveScores(save.Admission());
    return save.PushResults();
}

int GetScore(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetKills() : 0);
    return 1;
}

int SetScoreLine(lua_State* L)
{
    ArgString(L, 1);
    ArgFloat(L, 2);
    ArgFloat(L, 3);
    return 0;
}

int GetScoreLine(lua_State* L)
{
    ArgFloat(L, 1);
    PushString(L, "");
    PushNumber(L, 0);
    return 2;
}

// --- bonus list ---

// What a walk over the bonus list costs the script's budget, an entry.
constexpr uint64_t kBonusEntryCost = 8;

// A value that is no live object is kept as an empty entry. A full list
// adds nothing: nil and why, and a line naming the script once.
int AddBonus(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    const int32_t number = ArgInt(L, 2);
    CPGameData* gameData = GetGameData();
    if (!gameData || gameData->AddBonus(object, number))
        return 0;
    // Made once: a script refused in a loop makes nothing each time.
    static const std::string refusal = "AddBonus: the bonus list holds " +
                                       std::to_string(CPGameData::kMaxBonusEntries) +
                                       " entries, the most it keeps; no more are added (this is logged once)";
    ReportScriptLimit(L, ScriptLimit::Bonuses, refusal);
    lua_pushnil(L);
    lua_pushliteral(L, "AddBonus: the bonus list is full");
    return 2;
}

// An object is found through the list's index; nil (an object gone) takes
// a walk over the list, charged to the script.
int EraseBonus(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    CPGameData* gameData = GetGameData();
    if (!gameData)
        return 0;
    if (!object)
        ChargeScriptWork(L, kBonusEntryCost * gameData->GetBonusCount());
    gameData->EraseBonus(object);
    return 0;
}

int GetBonusesCount(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? double(gameData->GetBonusCount()) : 0.0);
    return 1;
}

int ClearBonuses(lua_State*)
{
    if (CPGameData* gameData = GetGameData())
        gameData->ClearBonuses();
    return 0;
}

// {object, number} per entry in list order; an object that has gone is nil.
int GetBonusList(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    luaL_checkstack(L, 5, "no room for the bonus list");
    if (gameData)
        ChargeScriptWork(L, kBonusEntryCost * gameData->GetBonusCount());
    lua_newtable(L);
    if (!gameData)
        return 1;
    int key = 0;
    for (const BonusEntry& entry : gameData->GetBonusList()) {
        lua_pushnumber(L, ++key);
        lua_newtable(L);
        PushObject(L, entry.object.Get());
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, entry.number);
        lua_rawseti(L, -2, 2);
        lua_settable(L, -3);
    }
    return 1;
}

// --- the centre path ---

// The running level's centre path, or null.
CPSpline* CentrePath()
{
    CPLevel* level = GetLevel();
    return level ? level->GetCentrePath() : nullptr;
}

// The piece the player was last found on. It belongs to one path: a new
// path (a new level) starts it again from that path's current piece, and the
// path itself only ever takes a piece of its own ring from it.
struct PlayerPiece
{
    const CPSpline* path = nullptr;
    CPLine* piece = nullptr;
};
PlayerPiece g_playerPiece;

int GetPlayerSplineAngle(lua_State* L)
{
    const bool reset = ArgCount(L) >= 1 && ArgFlag(L, 1);
    CPLevel* level = GetLevel();
    CPSpline* path = CentrePath();
    if (!path)
        return 0;
    if (reset || g_playerPiece.path != path) {
        g_playerPiece.path = path;
        g_playerPiece.piece = path->GetCurrentLine();
    }
    IPParticipant* target = level->GetCameraTarget();
    const VECTOR3 position = target ? target->GetPosition() : VECTOR3(0, 0, 0);
    float radius = kPieceRadius;
    float angle = path->FindNearestSegment(position, radius, 0, g_playerPiece.piece);
    angle = std::isfinite(angle) ? std::fmod(angle, kTurn) : 0.0f;
    if (angle < 0.0f)
        angle += kTurn;
    PushNumber(L, level->GetTargetHeading());
    PushNumber(L, angle);
    return 2;
}

int GetSplineLineCount(lua_State* L)
{
    PushNumber(L, 1);
    return 1;
}

// The centre of the piece n steps on from the first.
int GetSplineLinePoint(lua_State* L)
{
    const int32_t steps = ArgInt(L, 1);
    CPSpline* path = CentrePath();
    CPLine* piece = path ? path->Step(path->GetFirstLine(), std::max(steps, 0)) : nullptr;
    if (!piece)
        return 0;
    PushNumber(L, piece->centre.x);
    PushNumber(L, piece->centre.y);
    PushNumber(L, piece->centre.z);
    return 3;
}

// The first piece after the first whose centre lies within kPieceRadius of
// the point on the ground, then n pieces back (forward for a negative n):
// its centre, 0.5 and the direction across it.
int GetClosestLineCenter(lua_State* L)
{
    const float x = ArgFloat(L, 1);
    const float y = ArgFloat(L, 2);
    ArgFloat(L, 3);
    const int32_t n = std::max(ArgInt(L, 4), -INT32_MAX);
    CPSpline* path = CentrePath();
    CPLine* first = path ? path->GetFirstLine() : nullptr;
    if (!first)
        return 0;
    CPLine* piece = first->next;
    for (; piece != first; piece = piece->next) {
        const float dx = piece->centre.x - x;
        const float dy = piece->centre.y - y;
        if (dx * dx + dy * dy < kPieceRadius * kPieceRadius)
            break;
    }
    if (piece == first)
        return 0;
    piece = path->Step(piece, -n);
    const VECTOR3 centre = piece->centre;
    float radius = kPieceRadius;
    CPLine* hint = piece;
    const float angle = path->FindNearestSegment(centre, radius, 0, hint);
    PushNumber(L, centre.x);
    PushNumber(L, centre.y);
    PushNumber(L, 0.5);
    PushNumber(L, angle - kQuarterTurn);
    return 4;
}

constexpr GameScriptFunction kFunctions[] = {
    {"SaveGame", SaveGame},
    {"LoadGame", LoadGame},
    {"DeleteSave", DeleteSave},
    {"GetSaves", GetSaves},
    {"SetCurrentMission", SetCurrentMission},
    {"SetCurrentRace", SetCurrentMission},
    {"CheckPlayerRecords", CheckPlayerRecords},
    {"GetRecords", GetRecords},
    {"SaveScore", SaveScore},
    {"GetScore", GetScore},
    {"SetScoreLine", SetScoreLine},
    {"GetScoreLine", GetScoreLine},
    {"AddBonus", AddBonus},
    {"EraseBonus", EraseBonus},
    {"GetBonusesCount", GetBonusesCount},
    {"ClearBonuses", ClearBonuses},
    {"GetBonusList", GetBonusList},
    {"GetPlayerSplineAngle", GetPlayerSplineAngle},
    {"GetSplineLineCount", GetSplineLineCount},
    {"GetSplineLinePoint", GetSplineLinePoint},
    {"GetClosestLineCenter", GetClosestLineCenter},
};
} // namespace

std::span<const GameScriptFunction> GetSaveScriptFunctions() { return kFunctions; }
