#include "scriptapi/StandingsScriptFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "race/Camera.h"
#include "race/GameData.h"
#include "race/MiniMap.h"
#include "script/ScriptManager.h"
#include "scriptapi/RaceScriptHelpers.h"

namespace
{
// The panel's keys: "0" to "10" the opponents by their index, "11" the player.
constexpr int kOpponentKeys = 11;
const char* const kPlayerKey = "11";
// The radar: its centre on the screen is this far in from the left and the
// bottom edge; a blip within this many pixels of it is shown.
constexpr float kRadarInset = 140.0f;
constexpr float kRadarRadius = 100.0f;
constexpr float kHalfPi = 1.5707964f;

// SetPlayersPanel() -> the twelve keys from the highest score to the lowest.
// Opponent i scores its racer record's progress times its round (the record
// the race keeps under its car name and index; one it never had scores as a
// fresh record), the player its round marker times its round. On equal
// scores the later entry comes first: the player, then "10", "9", ...
int SetPlayersPanel(lua_State* L)
{
    const CPLevel* level = GetLevel();
    CPGameData* gameData = GetGameData();
    if (!level || !gameData)
        return 0;
    const std::vector<IPParticipant*>& participants = level->GetParticipants();
    auto& racers = gameData->GetRacerTimes();
    std::multimap<int64_t, std::string> scores;
    for (int i = 0; i < kOpponentKeys; ++i) {
        RacerRecord fresh;
        const RacerRecord& record = size_t(i) < participants.size()
                                        ? racers[participants[size_t(i)]->GetCarName() + std::to_string(i)]
                                        : fresh;
        scores.emplace(int64_t(record.progress) * int64_t(record.round), std::to_string(i));
    }
    scores.emplace(int64_t(gameData->GetRoundMarker()) * int64_t(gameData->GetCurrentRound()), kPlayerKey);
    // Equal keys keep their order of insertion, so walking backwards puts the later first.
    std::vector<std::string> order;
    for (auto it = scores.rbegin(); it != scores.rend(); ++it)
        order.push_back(it->second);
    PushList(L, order, [](lua_State* state, const std::string& key) { PushString(state, key.c_str()); });
    return 1;
}

// Where a point of the level shows on the radar, relative to its centre:
// turned with the camera so that the map's up is the camera's, scaled from
// the level's size to the minimap's zoom.
struct Radar
{
    VECTOR3 centre;
    float angle = 0.0f;
    float scale = 1.0f;

    VECTOR3 Place(float x, float y) const
    {
        const float dx = x - centre.x, dy = y - centre.y;
        const float c = std::cos(angle), s = std::sin(angle);
        return VECTOR3((dx * c - dy * s) * scale, (dx * s + dy * c) * scale, 0.0f);
    }
    static bool IsOn(const VECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y) < kRadarRadius; }
};

void PushBlip(lua_State* L, lua_Number& key, const VECTOR3& v)
{
    const double values[2] = {double(v.x) + kRadarInset, double(v.y) + double(screenHeight) - kRadarInset};
    for (double value : values) {
        lua_pushnumber(L, ++key);
        PushNumber(L, value);
        lua_settable(L, -3);
    }
    lua_pushnumber(L, ++key);
    PushFlag(L, false);
    lua_settable(L, -3);
}

// GetAIPositions() -> 3 x the blips on the radar, and a table of three values
// per blip (screen x, screen y, false). In a time attack only the record car
// is shown.
int GetAIPositions(lua_State* L)
{
    CPLevel* level = GetLevel();
    CPGameData* gameData = GetGameData();
    const IPParticipant* target = LevelTarget(level);
    const CPCamera* camera = level ? level->GetCamera() : nullptr;
    if (!target || !camera || !gameData)
        return 0;
    Radar radar;
    radar.centre = target->GetPosition();
    radar.angle = -camera->GetYaw() - kHalfPi;
    const float size = std::max(level->GetLevelWidth(), level->GetLevelDepth());
    const CPMiniMap* miniMap = level->GetMiniMap();
    if (miniMap && size > 0.0f && miniMap->GetZoom() > 0.0f)
        radar.scale = 100.0f / (size * miniMap->GetZoom());

    luaL_checkstack(L, 4, "no room for the radar");
    lua_Number key = 0;
    if (const CPGameObject* record = level->GetRecordCarModel()) {
        const VECTOR3 v = radar.Place(record->GetPosition().x, record->GetPosition().y);
        const bool on = Radar::IsOn(v);
        PushNumber(L, on ? 3 : 0);
        lua_newtable(L);
        if (on)
            PushBlip(L, key, v);
        return 2;
    }
    lua_pushnil(L); // the count's place, filled in once the blips are known
    lua_newtable(L);
    for (const auto& [name, position] : gameData->GetAIPositions()) {
        const VECTOR3 v = radar.Place(position.x, position.y);
        if (Radar::IsOn(v))
            PushBlip(L, key, v);
    }
    PushNumber(L, key);
    lua_replace(L, -3);
    return 2;
}

// ShowCheckPoint(): the level's current mission checkpoint is shown, "main"
// hears "say_show" and the minimap marks it; past the last one nothing is
// shown or marked.
int ShowCheckPoint(lua_State*)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    CPMiniMap* miniMap = level->GetMiniMap();
    const auto current = level->GetCurrentMissionCheckpoint();
    CPGameObject* checkpoint = current == level->GetMissionCheckpoints().end() ? nullptr : current->object;
    level->SetShownMissionCheckpoint(checkpoint);
    if (miniMap)
        miniMap->SetMarker(checkpoint);
    if (!checkpoint)
        return 0;
    checkpoint->SetVisible(1);
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToSubscribers("main", "say_show", "");
    return 0;
}

constexpr GameScriptFunction kStandingsFunctions[] = {
    {"SetPlayersPanel", SetPlayersPanel},
    {"GetAIPositions", GetAIPositions},
    {"ShowCheckPoint", ShowCheckPoint},
};
}

std::span<const GameScriptFunction> GetStandingsScriptFunctions() { return kStandingsFunctions; }
