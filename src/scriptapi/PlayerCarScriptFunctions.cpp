#include "scriptapi/PlayerCarScriptFunctions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/StringUtils.h"
#include "physics/PhysicData.h"
#include "race/Camera.h"
#include "race/GameData.h"
#include "render/Camera.h"
#include "scriptapi/CarSetupResults.h"
#include "scriptapi/RaceScriptHelpers.h"

namespace
{
// The side flags of a participant.
constexpr int32_t kLightSide = CPPlayer::kLightSide;
constexpr int32_t kDarkSide = CPPlayer::kDarkSide;
constexpr int32_t kTraffic = CPPlayer::kTraffic;
// The side searches and the push of CheckIntersection look at this many of
// the level's participants (after the followed one).
constexpr size_t kSideSearchCount = 5;
constexpr size_t kWideSearchCount = 20;
constexpr float kFarAway = 10000.0f;
// The brake of StopPlayerCar and the push of CheckIntersection.
constexpr float kStopFactor = -4.0f;
constexpr float kCrossingPush = -72.0f;
constexpr float kHalfPi = 1.5707964f;

// The unit vector along v, 0 for a vector without length.
VECTOR3 Unit(const VECTOR3& v)
{
    if (Vec3LengthSq(&v) < 1e-12f)
        return VECTOR3(0, 0, 0);
    VECTOR3 unit;
    Vec3Normalize(&unit, &v);
    return unit;
}

// The first participants of the level, at most count of them.
std::vector<IPParticipant*> FirstParticipants(const CPLevel& level, size_t count)
{
    const std::vector<IPParticipant*>& all = level.GetParticipants();
    return std::vector<IPParticipant*>(all.begin(), all.begin() + std::min(count, all.size()));
}

// The mass of an object's body, 0 without physics data.
float MassOf(const CPGameObject* object)
{
    const auto* data = object ? dynamic_cast<const CPPhysicData*>(object->GetPhysicsData()) : nullptr;
    return data ? data->GetMass() : 0.0f;
}

// A car participant's damage; 0 for any other participant.
float DamageOf(const IPParticipant* participant)
{
    const auto* player = dynamic_cast<const CPPlayer*>(participant);
    return player ? player->GetDamage() : 0.0f;
}

bool IsIntact(const IPParticipant& participant) { return DamageOf(&participant) < CPPlayer::kWreckDamage; }

// The first of the level's participants with that car name (a script car
// name is mapped to the participants' first), or null.
IPParticipant* FindByCarName(const CPLevel& level, const std::string& carName)
{
    for (IPParticipant* participant : level.GetParticipants())
        if (participant->GetCarName() == carName)
            return participant;
    return nullptr;
}

// GetPlayerSpeed() -> the race's speed value, 0 without a level.
int GetPlayerSpeed(lua_State* L)
{
    const CPLevel* level = GetLevel();
    PushNumber(L, level ? level->GetPlayerSpeed() : 0.0f);
    return 1;
}

// GetPlayerSlide() -> 1, always.
int GetPlayerSlide(lua_State* L)
{
    PushNumber(L, 1);
    return 1;
}

// GetNitro() -> the followed car's boost capacity.
int GetNitro(lua_State* L)
{
    const CPCar* car = CarOf(LevelTarget(GetLevel()));
    if (!car)
        return 0;
    PushNumber(L, car->GetBoostCapacity());
    return 1;
}

// IsNitro() -> whether the followed car has boost and capacity.
int IsNitro(lua_State* L)
{
    const CPCar* car = CarOf(LevelTarget(GetLevel()));
    if (!car)
        return 0;
    PushFlag(L, car->GetBoostCapacity() > 0.0f && car->GetBoost() > 0.0f);
    return 1;
}

// PlayerNitro(amount): the followed car's boost, until the race has ended.
int PlayerNitro(lua_State* L)
{
    const float amount = ArgFloat(L, 1);
    const CPLevel* level = GetLevel();
    if (CPPlayer* target = TargetPlayer(level); target && !level->IsRaceEnded())
        target->SetNitro(amount);
    return 0;
}

// PlayerApplyImpulse([px, py, pz,] ix, iy, iz): a push on the followed car,
// at the point when one is given, else at the car.
int PlayerApplyImpulse(lua_State* L)
{
    const bool atPoint = ArgCount(L) >= 4;
    const VECTOR3 first = ArgVector(L, 1);
    const VECTOR3 impulse = atPoint ? ArgVector(L, 4) : first;
    CPPlayer* target = TargetPlayer(GetLevel());
    if (!target)
        return 0;
    const VECTOR3 point = atPoint ? first : target->GetPosition();
    if (IsFinitePoint(point) && IsFinitePoint(impulse))
        target->ApplyImpulse(point, impulse);
    return 0;
}

// StopPlayerCar(): a push against the followed car's motion.
int StopPlayerCar(lua_State*)
{
    if (CPPlayer* target = TargetPlayer(GetLevel()))
        target->ApplyImpulse(target->GetPosition(), target->GetVelocity() * kStopFactor);
    return 0;
}

// IsPlayerMoveForward() -> whether the followed car moves within a right
// angle of the way the camera looks.
int IsPlayerMoveForward(lua_State* L)
{
    const CPLevel* level = GetLevel();
    const IPParticipant* target = LevelTarget(level);
    const CPCamera* camera = level ? level->GetCamera() : nullptr;
    if (!target || !camera)
        return 0;
    const CPPerspectiveCamera* view = camera->GetMainView();
    const VECTOR3 v = Unit(target->GetVelocity());
    const VECTOR3 d = Unit(view->GetTarget() - view->GetEye());
    PushFlag(L, ClampedAcos(Vec3Dot(&v, &d)) <= kHalfPi);
    return 1;
}

// IsPlayerMovingBackwards() -> whether the player drives against the track.
int IsPlayerMovingBackwards(lua_State* L)
{
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushFlag(L, level->IsPlayerMovingBackwards());
    return 1;
}

// GetPlayerDirection() -> the followed car's forward direction.
int GetPlayerDirection(lua_State* L)
{
    const IPParticipant* target = LevelTarget(GetLevel());
    if (!target)
        return 0;
    PushVector(L, Unit(ForwardDirection(target->GetOrientation())));
    return 3;
}

// GetPlayerMass([object]) -> the object's mass (0 for none or one without a
// body), else the followed car's.
int GetPlayerMass(lua_State* L)
{
    const bool given = ArgCount(L) >= 1;
    const CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushNumber(L, MassOf(given ? object : LevelTarget(level)));
    return 1;
}

// SetAbilitiesCount(count): the followed car's abilities.
int SetAbilitiesCount(lua_State* L)
{
    const int32_t count = ArgInt(L, 1);
    if (CPPlayer* target = TargetPlayer(GetLevel()))
        target->SetAbilityCount(count);
    return 0;
}

// SetMaxAbilityCount(count), GetPlayerMana(), SetPlayerMana(mana): the game data's.
int SetMaxAbilityCount(lua_State* L)
{
    const int32_t count = ArgInt(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetMaxAbilityCount(count);
    return 0;
}

int GetPlayerMana(lua_State* L)
{
    const CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetMana() : 0);
    return 1;
}

int SetPlayerMana(lua_State* L)
{
    const int32_t mana = ArgInt(L, 1);
    if (CPGameData* gameData = GetGameData())
        gameData->SetMana(mana);
    return 0;
}

// LockPlayer(lock): the followed car; LockPlayers(lock): it and every participant.
template <bool kEveryone> int Lock(lua_State* L)
{
    const bool lock = ArgFlag(L, 1);
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    if (CPPlayer* target = TargetPlayer(level))
        target->SetLocked(lock);
    if (kEveryone)
        for (IPParticipant* participant : level->GetParticipants())
            if (auto* player = dynamic_cast<CPPlayer*>(participant))
                player->SetLocked(lock);
    return 0;
}

// CheckIntersection(x, y, z, radius): the dark-side cars within the radius
// on the ground are pushed back against their motion.
int CheckIntersection(lua_State* L)
{
    const VECTOR3 centre = ArgVector(L, 1);
    const float radius = ArgFloat(L, 4);
    const CPLevel* level = GetLevel();
    if (!level || !(radius >= 0.0f))
        return 0;
    std::vector<IPParticipant*> cars = FirstParticipants(*level, kSideSearchCount);
    cars.insert(cars.begin(), LevelTarget(level));
    for (IPParticipant* participant : cars) {
        auto* player = dynamic_cast<CPPlayer*>(participant);
        if (!player || !(player->GetFlags() & kDarkSide))
            continue;
        const float dx = player->GetPosition().x - centre.x, dy = player->GetPosition().y - centre.y;
        if (!(std::sqrt(dx * dx + dy * dy) <= radius))
            continue;
        const VECTOR3 velocity = player->GetVelocity();
        const VECTOR3 push = Vec3LengthSq(&velocity) < 0.000001f ? VECTOR3(0, 0, 0) : Unit(velocity) * kCrossingPush;
        player->ApplyImpulse(player->GetPosition(), push);
    }
    return 0;
}

// The nearest participant of a side to the point: the first ones of the
// level that count (a later one wins a tie), then the followed one when it
// is on the side and strictly nearer. Results: its position, itself, the
// distance; none when nothing counts.
template <class Counts>
int PushNearest(lua_State* L, const CPLevel& level, const VECTOR3& point, size_t searched, int32_t side, Counts counts)
{
    IPParticipant* nearest = nullptr;
    float best = kFarAway;
    auto distanceTo = [&](const IPParticipant& p) {
        const VECTOR3 d = p.GetPosition() - point;
        return Vec3Length(&d);
    };
    for (IPParticipant* participant : FirstParticipants(level, searched))
        if (counts(*participant)) {
            const float distance = distanceTo(*participant);
            if (distance <= best) {
                best = distance;
                nearest = participant;
            }
        }
    if (IPParticipant* target = LevelTarget(&level); target && (target->GetFlags() & side)) {
        const float distance = distanceTo(*target);
        if (distance < best) {
            best = distance;
            nearest = target;
        }
    }
    if (!nearest)
        return 0;
    PushVector(L, nearest->GetPosition());
    PushObject(L, nearest);
    PushNumber(L, best);
    return 5;
}

// GetNearestVelsorPlayer(x, y, z) -> x, y, z, participant, distance: the
// nearest dark-side car, wrecked or not.
int GetNearestVelsorPlayer(lua_State* L)
{
    const VECTOR3 point = ArgVector(L, 1);
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    return PushNearest(L, *level, point, kSideSearchCount, kDarkSide,
                       [](const IPParticipant& p) { return (p.GetFlags() & kDarkSide) != 0; });
}

// GetNearestTambrelPlayer(x, y, z[, wide]) -> x, y, z, participant,
// distance: the nearest light-side car that is not wrecked; wide looks at
// the first 20 participants and counts traffic cars too.
int GetNearestTambrelPlayer(lua_State* L)
{
    const VECTOR3 point = ArgVector(L, 1);
    const bool wide = ArgFlag(L, 4);
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    return PushNearest(L, *level, point, wide ? kWideSearchCount : kSideSearchCount, kLightSide,
                       [wide](const IPParticipant& p) {
                           return ((p.GetFlags() & kLightSide) && IsIntact(p)) || (wide && (p.GetFlags() & kTraffic));
                       });
}

// IsLightLeft(), IsDarkLeft() -> 1 while one of the first participants of
// the side is not wrecked (the followed car does not count), else 0.
template <int32_t kSide> int IsSideLeft(lua_State* L)
{
    const CPLevel* level = GetLevel();
    bool left = false;
    if (level)
        for (const IPParticipant* participant : FirstParticipants(*level, kSideSearchCount))
            left = left || ((participant->GetFlags() & kSide) && IsIntact(*participant));
    PushNumber(L, left ? 1 : 0);
    return 1;
}

// GetPlayerDamage() -> the followed car's damage.
int GetPlayerDamage(lua_State* L)
{
    const IPParticipant* target = LevelTarget(GetLevel());
    if (!target)
        return 0;
    PushNumber(L, DamageOf(target));
    return 1;
}

// GetAIDamage(script car name) -> the damage of the first participant with
// that car, 0 when none has it.
int GetAIDamage(lua_State* L)
{
    const std::string carName = CPPlayer::MapScriptCarName(ArgString(L, 1));
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushNumber(L, DamageOf(FindByCarName(*level, carName)));
    return 1;
}

// IsDead() -> whether the followed car is a wreck; true without a level.
int IsDead(lua_State* L)
{
    const CPPlayer* target = TargetPlayer(GetLevel());
    PushFlag(L, target ? target->IsWrecked() : true);
    return 1;
}

// IsPlayerDead([script car name]) -> whether the followed car (or the first
// participant with that car; failing one, the followed car when it is that
// car) is damaged beyond repair.
int IsPlayerDead(lua_State* L)
{
    const bool named = ArgCount(L) >= 1;
    const std::string carName = CPPlayer::MapScriptCarName(ArgString(L, 1));
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    const IPParticipant* target = LevelTarget(level);
    const IPParticipant* asked = target;
    if (named) {
        asked = FindByCarName(*level, carName);
        if (!asked && target && target->GetCarName() == carName)
            asked = target;
    }
    PushFlag(L, asked && !IsIntact(*asked));
    return 1;
}

// IsDamageMsg() -> whether the race has ended or the player's defeat is shown.
int IsDamageMsg(lua_State* L)
{
    const CPLevel* level = GetLevel();
    const auto* player = level ? dynamic_cast<const CPPlayer*>(level->GetPlayer()) : nullptr;
    PushFlag(L, level && (level->IsRaceEnded() || (player && player->IsDefeatShown())));
    return 1;
}

// GetRealCarInfo() -> the committed set-up: weapon1..3, equipment1, 2,
// bumper, engine, armour, super weapon, its charges, mine.
int GetRealCarInfo(lua_State* L)
{
    const CPGameData* gameData = GetGameData();
    return PushCarSetup(L, gameData ? gameData->GetCommittedSetup() : CarSetup());
}

// The level light's fields in the scripts' order: diffuse, specular and
// ambient red, green, blue, alpha, then the direction.
std::vector<float*> LightFields(GfxLight& light)
{
    std::vector<float*> fields;
    for (COLORVALUE* colour : {&light.Diffuse, &light.Specular, &light.Ambient})
        for (float* value : {&colour->r, &colour->g, &colour->b, &colour->a})
            fields.push_back(value);
    for (float* value : {&light.Direction.x, &light.Direction.y, &light.Direction.z})
        fields.push_back(value);
    return fields;
}

// GetLight() -> the fifteen numbers.
int GetLight(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    const std::vector<float*> fields = LightFields(*level->GetLevelLight());
    luaL_checkstack(L, int(fields.size()), "no room for the light");
    for (const float* value : fields)
        PushNumber(L, *value);
    return int(fields.size());
}

// SetLight(fifteen numbers): all of them, or nothing when one is not finite.
int SetLight(lua_State* L)
{
    float values[15];
    bool finite = true;
    for (int i = 0; i < 15; ++i) {
        values[i] = ArgFloat(L, i + 1);
        finite = finite && std::isfinite(values[i]);
    }
    CPLevel* level = GetLevel();
    if (!level || !finite)
        return 0;
    const std::vector<float*> fields = LightFields(*level->GetLevelLight());
    for (size_t i = 0; i < fields.size(); ++i)
        *fields[i] = values[i];
    return 0;
}

constexpr GameScriptFunction kPlayerCarFunctions[] = {
    {"PlayerApplyImpulse", PlayerApplyImpulse},
    {"PlayerNitro", PlayerNitro},
    {"GetPlayerSpeed", GetPlayerSpeed},
    {"IsPlayerMoveForward", IsPlayerMoveForward},
    {"GetLight", GetLight},
    {"SetLight", SetLight},
    {"StopPlayerCar", StopPlayerCar},
    {"GetPlayerDirection", GetPlayerDirection},
    {"GetPlayerMass", GetPlayerMass},
    {"LockPlayers", Lock<true>},
    {"LockPlayer", Lock<false>},
    {"CheckIntersection", CheckIntersection},
    {"GetNearestVelsorPlayer", GetNearestVelsorPlayer},
    {"SetMaxAbilityCount", SetMaxAbilityCount},
    {"GetPlayerMana", GetPlayerMana},
    {"SetPlayerMana", SetPlayerMana},
    {"IsPlayerMovingBackwards", IsPlayerMovingBackwards},
    {"GetPlayerSlide", GetPlayerSlide},
    {"GetNitro", GetNitro},
    {"IsNitro", IsNitro},
    {"GetRealCarInfo", GetRealCarInfo},
    {"SetAbilitiesCount", SetAbilitiesCount},
    {"GetNearestTambrelPlayer", GetNearestTambrelPlayer},
    {"IsLightLeft", IsSideLeft<kLightSide>},
    {"IsDarkLeft", IsSideLeft<kDarkSide>},
    {"GetPlayerDamage", GetPlayerDamage},
    {"GetAIDamage", GetAIDamage},
    {"IsDead", IsDead},
    {"IsPlayerDead", IsPlayerDead},
    {"IsDamageMsg", IsDamageMsg},
};
}

std::span<const GameScriptFunction> GetPlayerCarScriptFunctions() { return kPlayerCarFunctions; }
