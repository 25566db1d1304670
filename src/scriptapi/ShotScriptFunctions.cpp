#include "scriptapi/ShotScriptFunctions.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Random.h"
#include "race/GameData.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "script/ScriptManager.h"
#include "script/ScriptKeptObjects.h"
#include "script/ScriptSandbox.h"
#include "scriptapi/RaceScriptHelpers.h"
#include "vehicles/Lightning.h"
#include "vehicles/ShotManager.h"

namespace
{
constexpr GfxColor kDebugLineColour = 0xffff0000u;
constexpr int kLastTuningIndex = 18;

// The lightning of StartLighting: speed 10, a beam 1.5 wide either side,
// its texture, effect and pass key, the sparks where it strikes.
const std::vector<std::string> kLightningParams = {"enemy",           "10",  "1.5",    "1.5",          "razlom.dds",
                                                   "light_nofog.fx", "103", "sparks", "morvik.wav,3d"};
constexpr float kLightningValue = 10.0f;
const char* const kSuperWeaponShot = "super";

// Whether the script may put one more shot in flight (reported once at the
// bound).
bool MayFire(lua_State* L, CPShotManager* shots, const char* function)
{
    return AdmitScriptShot(L, shots->GetLiveCountOf(ScriptIdentity(L)), function);
}

// Fires a shot of the named prototype without an owner, counted as the
// script's; nothing without a shot manager, a name, or a place and direction
// that are numbers, nor past the script's bound of shots in flight.
void Fire(lua_State* L, const char* function, const std::string& name, const VECTOR3& position,
          const VECTOR3& direction)
{
    CPShotManager* shots = GetShotManager();
    if (shots && !name.empty() && IsFinitePoint(position) && IsFinitePoint(direction) && MayFire(L, shots, function))
        shots->FireShot(name, position, direction, -1.0f, nullptr, ScriptIdentity(L));
}

// Shot(name, object, x, y, z, ...): the shot at the point in the object's
// frame, unless the level blocks shots; the name must be a string (or a
// number).
int Shot(lua_State* L)
{
    const char* name = ArgRequiredString(L, 1);
    const CPGameObject* object = ArgObject<CPGameObject>(L, 2);
    const VECTOR3 local = ArgVector(L, 3);
    const CPLevel* level = GetLevel();
    if (!object || !level || level->AreShotsBlocked())
        return 0;
    VECTOR3 point;
    Vec3TransformCoord(&point, &local, &object->GetWorldMatrix());
    Fire(L, "Shot", name, point, VECTOR3(0, 0, 0));
    return 0;
}

// Explosion(name, x, y, z), DirectionalExplosion(name, x, y, z, dx, dy, dz)
int Explosion(lua_State* L)
{
    const std::string name = ArgString(L, 1);
    Fire(L, "Explosion", name, ArgVector(L, 2), VECTOR3(0, 0, 0));
    return 0;
}

int DirectionalExplosion(lua_State* L)
{
    const std::string name = ArgString(L, 1);
    Fire(L, "DirectionalExplosion", name, ArgVector(L, 2), ArgVector(L, 5));
    return 0;
}

// SetBonus(x, y, mission record): by the record's chance (its extra times
// the difficulty's bonus coefficient, in percent) a bonus of its second
// list, picked by weight, drops at (x, y). An index outside the records
// drops nothing.
int SetBonus(lua_State* L)
{
    const float x = ArgFloat(L, 1), y = ArgFloat(L, 2);
    const int32_t index = ArgInt(L, 3);
    const CPGameData* gameData = GetGameData();
    const std::vector<MissionRecord>* records = gameData ? &gameData->GetMissionRecords() : nullptr;
    if (!records || index < 0 || size_t(index) >= records->size())
        return 0;
    const MissionRecord& record = (*records)[size_t(index)];
    const double chance = std::trunc(double(gameData->GetBonusCoefficient()) * double(record.extra));
    SeedRandFromClock(GetTimerMilliseconds());
    if (!(chance >= double(Rand() % 100)))
        return 0;
    if (const WeightedName* bonus = PickWeighted(record.secondList, Rand() % 100))
        Fire(L, "SetBonus", bonus->name, VECTOR3(x, y, 0), VECTOR3(x, y, 0));
    return 0;
}

// SmartBomb(): with a charge of the super weapon left, the "super" shot
// from the followed car along its heading, one charge less, and the
// display of "gamemenu" told.
int SmartBomb(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    const int32_t charges = gameData ? gameData->GetCommittedSetup().superWeaponCount : 0;
    if (charges <= 0)
        return 0;
    const IPParticipant* target = LevelTarget(GetLevel());
    Fire(L, "SmartBomb", kSuperWeaponShot, target ? target->GetPosition() : VECTOR3(0, 0, 0),
         target ? ForwardDirection(target->GetOrientation()) : VECTOR3(0, 0, 0));
    gameData->SetCommittedSuperWeaponCount(charges - 1);
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToScript("gamemenu", "update_game_interface", "");
    return 0;
}

// StartLighting(name, x, y, z, dx, dy, dz) -> the lightning, launched from
// the point along the direction; the shot manager steps and draws it and
// deletes it once it is over. Nil without a name, a manager, or a point and
// direction that are numbers, nor past the script's bound of shots in flight.
int StartLighting(lua_State* L)
{
    const std::string name = ArgString(L, 1);
    const VECTOR3 position = ArgVector(L, 2), direction = ArgVector(L, 5);
    CPShotManager* shots = GetShotManager();
    if (!shots || name.empty() || !IsFinitePoint(position) || !IsFinitePoint(direction) ||
        !MayFire(L, shots, "StartLighting")) {
        PushObject(L, nullptr);
        return 1;
    }
    auto* lightning = new CPLightning(name);
    lightning->AddRef();
    lightning->SetParams(kLightningParams);
    lightning->Launch(position, direction, kLightningValue, nullptr);
    shots->AddLiveShot(lightning, ScriptIdentity(L));
    PushObject(L, lightning);
    return 1;
}

// UpdateTrasser(lightning) -> 1 while the beam grows, 0 with the participant
// struck, -1 once over or for no lightning. A strike advances once a frame;
// the beam is drawn by the shot manager while it lives (a lightning that
// is no longer its own is drawn here).
int UpdateTrasser(lua_State* L)
{
    CPLightning* lightning = ArgObject<CPLightning>(L, 1);
    if (!lightning) {
        PushNumber(L, -1);
        return 1;
    }
    CPSmartPtr<CPGameObject> hit;
    const int32_t result = lightning->Strike(hit);
    const CPShotManager* shots = GetShotManager();
    if (result == 1 && !(shots && shots->IsLive(lightning)))
        if (CPRender* render = GetRender(); render && render->GetRootBlock())
            render->GetRootBlock()->SubmitRenderTree(lightning);
    PushNumber(L, result);
    if (!hit)
        return 1;
    PushObject(L, hit.Get());
    return 2;
}

// DrawLine(x1, y1, z1, x2, y2, z2): a red line for this frame.
int DrawLine(lua_State* L)
{
    const VECTOR3 from = ArgVector(L, 1), to = ArgVector(L, 4);
    if (CPRender* render = GetRender(); render && IsFinitePoint(from) && IsFinitePoint(to))
        render->AddDebugLine(from, to, kDebugLineColour);
    return 0;
}

// SetCarParams(participant, throttle, steering): the participant's controls.
int SetCarParams(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const float throttle = ArgFloat(L, 2), steering = ArgFloat(L, 3);
    if (participant)
        participant->SetControls(throttle, steering);
    return 0;
}

// PlayerShot(): the player fires in this frame's update.
int PlayerShot(lua_State*)
{
    if (CPLevel* level = GetLevel())
        level->SetPlayerFires(true);
    return 0;
}

// Pup(), Pdown(): the field tuned moves up or down the table.
template <int kStep> int MoveTuningIndex(lua_State*)
{
    if (CPRender* render = GetRender())
        render->SetTuningIndex(render->GetTuningIndex() + kStep);
    return 0;
}

// The car field of a tuning index and the step it is tuned by.
struct TuningField
{
    float CarParams::*field;
    float step;
};

constexpr TuningField kTuningFields[kLastTuningIndex + 1] = {
    {&CarParams::rayInset, 0.01f},      {&CarParams::rayHeight, 0.01f},      {&CarParams::rayLength, 0.01f},
    {&CarParams::wheelRadius, 0.01f},   {&CarParams::frontMinRadius, 0.01f}, {&CarParams::backMinRadius, 0.01f},
    {&CarParams::springFront, 1.0f},    {&CarParams::springRear, 1.0f},      {&CarParams::damping, 10.0f},
    {&CarParams::maxFrontSpeed, 1.0f},  {&CarParams::maxRearSpeed, 1.0f},    {&CarParams::frictionFront, 1.0f},
    {&CarParams::frictionBack, 1.0f},   {&CarParams::slide, 0.05f},          {&CarParams::accelFront, 1.0f},
    {&CarParams::accelBack, 1.0f},      {&CarParams::brake, 0.1f},           {&CarParams::inertionYaw, 0.05f},
    {&CarParams::inertionPitch, 0.05f},
};

// Pleft(), Pright(): the tuned field of the followed car less or more one step.
template <int kDirection> int TuneCar(lua_State*)
{
    const CPRender* render = GetRender();
    CPCar* car = CarOf(LevelTarget(GetLevel()));
    const int index = render ? render->GetTuningIndex() : -1;
    if (!car || index < 0 || index > kLastTuningIndex)
        return 0;
    const TuningField& tuning = kTuningFields[index];
    car->GetParams().*tuning.field += float(kDirection) * tuning.step;
    return 0;
}

constexpr GameScriptFunction kShotFunctions[] = {
    {"SetCarParams", SetCarParams},
    {"DrawLine", DrawLine},
    {"Pup", MoveTuningIndex<-1>},
    {"Pdown", MoveTuningIndex<1>},
    {"Pleft", TuneCar<-1>},
    {"Pright", TuneCar<1>},
    {"PlayerShot", PlayerShot},
    {"Shot", Shot},
    {"Explosion", Explosion},
    {"DirectionalExplosion", DirectionalExplosion},
    {"SetBonus", SetBonus},
    {"SmartBomb", SmartBomb},
    {"StartLighting", StartLighting},
    {"UpdateTrasser", UpdateTrasser},
};
}

std::span<const GameScriptFunction> GetShotScriptFunctions() { return kShotFunctions; }
