#include "scriptapi/MissionScriptFunctions.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/Random.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFileNames.h"

namespace
{
// A source is a fair place for an enemy when the player is further than the
// first and nearer than the second distance from it.
constexpr float kNearestSource = 25.0f;
constexpr float kFarthestSource = 40.0f;
// How far from the player a new enemy is placed, and how far it keeps from
// the level's border.
constexpr float kSpread = 40.0f;
constexpr float kBorder = 20.0f;
// Above this speed the player is moving: enemies come from ahead.
constexpr float kMovingSpeed = 2.0f;
// A marker puts the enemy this far beside it on both axes.
constexpr float kMarkerOffset = 2.0f;

// The player the camera follows: its place and its turn. False without a
// level; a level without a player measures from the origin.
bool FindPlayer(VECTOR3& position, QUATERNION& orientation)
{
    CPLevel* level = GetLevel();
    if (!level)
        return false;
    IPParticipant* target = level->GetCameraTarget();
    position = target ? target->GetPosition() : VECTOR3(0, 0, 0);
    orientation = target ? target->GetOrientation() : QUATERNION(0, 0, 0, 1);
    return true;
}

bool AtFairDistance(const VECTOR3& player, const VECTOR3& place)
{
    const VECTOR3 d = place - player;
    const float distance = Vec3Length(&d);
    return distance > kNearestSource && distance < kFarthestSource;
}

// The sources of the list whose state is the one asked for and that lie at a
// fair distance from the player.
std::vector<const SourceRecord*> FairSources(const CPGameData& gameData, const std::string& key, bool active,
                                             const VECTOR3& player)
{
    std::vector<const SourceRecord*> fair;
    if (const std::vector<SourceRecord>* sources = gameData.FindSources(key))
        for (const SourceRecord& source : *sources)
            if (source.active == active && AtFairDistance(player, source.position))
                fair.push_back(&source);
    return fair;
}

// Where a new enemy comes from relative to the player: ahead of a moving
// player (four times in five), else from a random side.
VECTOR2 RandomOffset(float playerSpeed, const QUATERNION& orientation)
{
    const float half = kSpread * 0.5f;
    if (playerSpeed > kMovingSpeed && Rand() % 5 != 0) {
        const int k = Rand() % int(kSpread * 0.25f);
        const VECTOR3 ahead(float(k) - kSpread * 0.125f, -half, 0.0f);
        MATRIX rotation;
        MatrixRotationQuaternion(&rotation, &orientation);
        VECTOR3 turned;
        Vec3TransformNormal(&turned, &ahead, &rotation);
        const float length = Vec3Length(&turned);
        if (!(length > 0.0f) || !std::isfinite(length))
            return VECTOR2(0.0f, 0.0f);
        turned = turned * (half / length);
        return VECTOR2(turned.x, turned.y);
    }
    VECTOR2 offset;
    if (Rand() % 2) {
        offset.x = float(Rand() % int(kSpread)) - half;
        offset.y = Rand() % 2 ? -half : half;
    } else {
        offset.y = float(Rand() % int(kSpread)) - half;
        offset.x = Rand() % 2 ? -half : half;
    }
    return offset;
}

// A flag and a place on the ground: three results.
int PushFlagAndPlace(lua_State* L, bool flag, float x, float y)
{
    PushFlag(L, flag);
    PushNumber(L, x);
    PushNumber(L, y);
    return 3;
}

int LoadMissionInfo(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    CPGameData* gameData = GetGameData();
    if (!gameData || !CheckScriptFilePath(L, "LoadMissionInfo", name))
        return 0;
    CPLevel* level = GetLevel();
    gameData->LoadMissionInfo(name, level ? level->GetEnemySources() : SourcePositions());
    return 0;
}

int GetCheckPointsCount(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? double(gameData->GetMissionRecords().size()) : 0.0);
    return 1;
}

// A record the mission does not have reads as zeros.
int GetCheckPointInfo(lua_State* L)
{
    const int32_t index = ArgInt(L, 1);
    CPGameData* gameData = GetGameData();
    MissionRecord none;
    const MissionRecord* record = &none;
    if (gameData && index >= 0 && size_t(index) < gameData->GetMissionRecords().size())
        record = &gameData->GetMissionRecords()[size_t(index)];
    PushNumber(L, record->count1);
    PushNumber(L, record->count2);
    PushNumber(L, record->count3);
    PushNumber(L, record->value);
    return 4;
}

// From a fair source of the list named by the number when there is one, else
// from mission record n - 1's list at the player's place; a record the
// mission does not have gives no type.
int GetEnemyType(lua_State* L)
{
    const double number = ArgNumber(L, 1);
    const std::string key = ArgText(L, 1);
    const bool active = ArgFlag(L, 2);
    CPGameData* gameData = GetGameData();
    VECTOR3 player;
    QUATERNION orientation;
    if (!gameData || !FindPlayer(player, orientation))
        return 0;
    const std::vector<const SourceRecord*> fair = FairSources(*gameData, key, active, player);
    if (!fair.empty()) {
        const int u = Rand();
        const int v = Rand();
        const SourceRecord& source = *fair[size_t(u) % fair.size()];
        PushString(L, PickWeightedName(source.choices, v % 100).c_str());
        return 1 + PushFlagAndPlace(L, true, source.position.x, source.position.y);
    }
    const int r = Rand() % 100;
    const int32_t index = SaturateToInt32(number - 1.0);
    const std::vector<MissionRecord>& records = gameData->GetMissionRecords();
    const std::string type =
        index >= 0 && size_t(index) < records.size() ? PickWeightedName(records[size_t(index)].enemyTypes, r) : "";
    PushString(L, type.c_str());
    return 1 + PushFlagAndPlace(L, false, player.x, player.y);
}

int IsEnemySourceNear(lua_State* L)
{
    const bool active = ArgFlag(L, 1);
    const std::string key = ArgText(L, 2);
    CPGameData* gameData = GetGameData();
    VECTOR3 player;
    QUATERNION orientation;
    if (!gameData || !FindPlayer(player, orientation))
        return 0;
    PushFlag(L, !FairSources(*gameData, key, active, player).empty());
    return 1;
}

// Beside the marker, or near the player; a place closer to the level's
// border than kBorder is not ok, and a second place is tried once.
int GetPositionForEnemy(lua_State* L)
{
    ArgString(L, 1);
    ArgNumber(L, 2);
    const bool marker = lua_isstring(L, 3) != 0;
    const float x = ArgFloat(L, 4);
    const float y = ArgFloat(L, 5);
    CPLevel* level = GetLevel();
    VECTOR3 player;
    QUATERNION orientation;
    if (!level || !FindPlayer(player, orientation))
        return 0;
    const float halfWidth = level->GetLevelWidth() * 0.5f - kBorder;
    const float halfDepth = level->GetLevelDepth() * 0.5f - kBorder;
    VECTOR2 place;
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        if (marker) {
            place = VECTOR2(x + kMarkerOffset, y + kMarkerOffset);
        } else {
            const VECTOR2 offset = RandomOffset(level->GetPlayerSpeed(), orientation);
            place = VECTOR2(player.x + offset.x, player.y + offset.y);
        }
        ok = std::fabs(place.x) <= halfWidth && std::fabs(place.y) <= halfDepth;
    }
    return PushFlagAndPlace(L, ok, place.x, place.y);
}

// The object, its levels of detail and its body move together.
int ChangeCheckpointPosition(lua_State* L)
{
    const float x = ArgFloat(L, 1);
    const float y = ArgFloat(L, 2);
    CPLevel* level = GetLevel();
    CPGameObject* checkpoint = level ? level->GetShownMissionCheckpoint() : nullptr;
    if (!checkpoint || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    checkpoint->SetPosition(VECTOR3(x, y, 0.0f));
    checkpoint->UpdateTransform();
    return 0;
}

// Nothing fills an enemy data table, so every name reads the empty record;
// a table that only ever grew by the names asked for would change nothing.
int GetEnemyData(lua_State* L)
{
    ArgRequiredString(L, 1);
    PushNumber(L, 0);
    PushString(L, "");
    PushNumber(L, 0);
    PushString(L, "");
    PushString(L, "");
    return 5;
}

int AddEnemy(lua_State* L)
{
    ArgString(L, 1);
    ArgFloat(L, 2);
    ArgFloat(L, 3);
    return 0;
}

constexpr GameScriptFunction kFunctions[] = {
    {"LoadMissionInfo", LoadMissionInfo},
    {"GetCheckPointsCount", GetCheckPointsCount},
    {"GetCheckPointInfo", GetCheckPointInfo},
    {"GetEnemyType", GetEnemyType},
    {"IsEnemySourceNear", IsEnemySourceNear},
    {"GetPositionForEnemy", GetPositionForEnemy},
    {"ChangeCheckpointPosition", ChangeCheckpointPosition},
    {"GetEnemyData", GetEnemyData},
    {"AddEnemy", AddEnemy},
};
} // namespace

std::span<const GameScriptFunction> GetMissionScriptFunctions() { return kFunctions; }
