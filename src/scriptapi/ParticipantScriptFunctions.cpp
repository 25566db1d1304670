#include "scriptapi/ParticipantScriptFunctions.h"

#include <algorithm>
#include <cmath>

#include "core/Settings.h"
#include "core/StringUtils.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/RigidBody.h"
#include "race/Camera.h"
#include "race/GameData.h"
#include "render/Camera.h"
#include "scene/RenderObjectManager.h"
#include "script/ScriptManager.h"
#include "script/ScriptKeptObjects.h"
#include "script/ScriptSandbox.h"
#include "scriptapi/RaceScriptHelpers.h"
#include "scriptapi/ScriptSounds.h"

namespace
{
constexpr int32_t kLightSide = CPPlayer::kLightSide;
// SetTimeBonus's seconds.
constexpr float kTimeBonus = 4.0f;
// DamagePlayer warns once life falls to this.
constexpr float kCriticalLife = 20.0f;
// The health bar's width per point of damage left.
constexpr float kHealthBarScale = 0.47001317f;
// ThrowPlayer's lift per unit of mass; the zil is lifted half as much at
// twice the lever.
constexpr float kThrowLift = 62.5f;
const char* const kHalfLiftCar = "zil_130_";

RigidBody* RigidBodyOf(const CPGameObject* object)
{
    const auto* data = object ? dynamic_cast<const CPPhysicData*>(object->GetPhysicsData()) : nullptr;
    return data ? data->GetRigidBody() : nullptr;
}

VECTOR3 UnitForward(const CPGameObject& object)
{
    VECTOR3 forward = ForwardDirection(object.GetOrientation());
    if (Vec3LengthSq(&forward) > 0.0f)
        Vec3Normalize(&forward, &forward);
    return forward;
}

// GetObjectSpeed(object) -> the speed of its body; 0 without one.
int GetObjectSpeed(lua_State* L)
{
    const RigidBody* body = RigidBodyOf(ArgObject<CPGameObject>(L, 1));
    const VECTOR3 velocity = body ? body->GetLinearVelocity() : VECTOR3(0, 0, 0);
    const float squared = Vec3LengthSq(&velocity);
    PushNumber(L, squared < 0.000001f ? 0.0f : std::sqrt(squared));
    return 1;
}

// SetPosition(object, x, y, z): the object, its linked objects and its body.
int SetPosition(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    const VECTOR3 position = ArgVector(L, 2);
    if (!object || !IsFinitePoint(position))
        return 0;
    object->SetPosition(position);
    object->UpdateTransform();
    return 0;
}

// GetPosition(object) -> x, y, z
int GetPosition(lua_State* L)
{
    const CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    if (!object)
        return 0;
    PushVector(L, object->GetPosition());
    return 3;
}

// SetRotation(object, x angle, y angle, z angle): turned about x first, then
// y, then z; the linked objects and the body turn with it.
int SetRotation(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    const VECTOR3 angles = ArgVector(L, 2);
    if (!object || !IsFinitePoint(angles))
        return 0;
    MATRIX x, y, z, xy, rotation;
    MatrixRotationX(&x, angles.x);
    MatrixRotationY(&y, angles.y);
    MatrixRotationZ(&z, angles.z);
    MatrixMultiply(&xy, &x, &y);
    MatrixMultiply(&rotation, &xy, &z);
    QUATERNION orientation;
    QuaternionRotationMatrix(&orientation, &rotation);
    object->SetOrientation(orientation);
    object->UpdateTransform();
    return 0;
}

// GetBBoxInfo(object) -> centre, minimum and maximum of the box around the
// object and its children.
int GetBBoxInfo(lua_State* L)
{
    const CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    if (!object)
        return 0;
    const CPAxisBox& box = object->GetBoundsBox();
    PushVector(L, box.centre);
    PushVector(L, box.min);
    PushVector(L, box.max);
    return 9;
}

// ApplyImpulse(participant, x, y, z): a push at the participant.
int ApplyImpulse(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const VECTOR3 impulse = ArgVector(L, 2);
    if (participant && IsFinitePoint(impulse))
        participant->ApplyImpulse(participant->GetPosition(), impulse);
    return 0;
}

// Jump(object, x, y, z): a push on the object's body at the object.
int Jump(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    const VECTOR3 impulse = ArgVector(L, 2);
    if (RigidBody* body = RigidBodyOf(object); body && IsFinitePoint(impulse))
        body->ApplyImpulse(impulse, object->GetPosition());
    return 0;
}

// ThrowPlayer(participant): a light-side car is thrown up from behind.
int ThrowPlayer(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    if (!participant || !(participant->GetFlags() & kLightSide))
        return 0;
    const VECTOR3 forward = UnitForward(*participant);
    const auto* data = dynamic_cast<const CPPhysicData*>(participant->GetPhysicsData());
    const float mass = data ? data->GetMass() : 0.0f;
    const bool halfLift = participant->GetCarName() == kHalfLiftCar;
    const VECTOR3 point = participant->GetPosition() - forward * (halfLift ? 2.0f : 1.0f);
    participant->ApplyImpulse(point, VECTOR3(0, 0, (halfLift ? 0.5f : 1.0f) * kThrowLift * mass));
    return 0;
}

// Clone(object) -> a deep copy of the object's tree. The running level owns
// it (it is deactivated at Stop and deleted with the level); without a level
// the model library keeps it until shut-down. What the copy holds is charged
// to the script's memory before it is made, and given back when it goes.
int Clone(lua_State* L)
{
    CPGameObject* original = ArgObject<CPGameObject>(L, 1);
    CPLevel* level = GetLevel();
    CPRenderObjectManager* library = GetRenderObjectManager();
    if (!original || (!level && !library) || !AdmitScriptObject(L, ScriptKept::Models, "Clone")) {
        PushObject(L, nullptr);
        return 1;
    }
    CPHeldMemory held;
    {
        // The copy shares its prototype's materials, textures and buffers.
        CPScriptMemoryScope scope(L, "Clone", false);
        if (!held.Charge(original->GetCopyHeldBytes())) {
            PushObject(L, nullptr);
            return 1;
        }
    }
    auto* copy = new CPGameObject(original->GetName());
    copy->GetHeldMemory() = std::move(held);
    KeepScriptObject(L, ScriptKept::Models, copy->GetSerial());
    copy->CopyFrom(original);
    copy->AddRef();
    if (level)
        level->AdoptObject(copy);
    else
        library->AdoptScriptTree(copy);
    PushObject(L, copy);
    return 1;
}

// FindObject(object, name) -> the descendant of that name, or nil; the name
// must be a string (or a number).
int FindObject(lua_State* L)
{
    const CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    const char* name = ArgRequiredString(L, 2);
    PushObject(L, object ? object->FindChild(name) : nullptr);
    return 1;
}

// SetObjectVisible(object, visible)
int SetObjectVisible(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    const bool visible = ArgFlag(L, 2);
    if (object)
        object->SetVisible(visible ? 1 : 0);
    return 0;
}

// KillPlayer(participant): hidden, no longer hit by rays, its body out of
// the physics world. Its damage and flags stay.
int KillPlayer(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    if (!participant)
        return 0;
    participant->SetVisible(0);
    participant->SetPickable(0);
    RemovePhysicsObject(dynamic_cast<CPPhysicData*>(participant->GetPhysicsData()));
    if (CPPhysics* physics = GetPhysics())
        physics->DeactivateObject(participant);
    return 0;
}

// SetBrake(participant, on): the hand brake and its lights; SetBrake2 the
// foot brake; SetStop the stop lights.
template <bool kHandbrake> int SetBrake(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const bool on = ArgFlag(L, 2);
    if (participant)
        participant->SetBrakeLights(on, kHandbrake);
    return 0;
}

int SetStop(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const bool on = ArgFlag(L, 2);
    if (participant)
        participant->SetStopLights(on);
    return 0;
}

// SetCurrentWeapon(participant, name): the weapon is the participant's
// child of that name (none when it has no such child); the name must be a
// string (or a number).
int SetCurrentWeapon(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const char* name = ArgRequiredString(L, 2);
    if (participant)
        participant->GetWeapons().SetWeapon(name);
    return 0;
}

// SetPrevWeapon(participant), SetNextWeapon(participant): the slot moves to
// the previous or next one the player's set-up fills, with the sound of a
// change or of none, and its weapon is mounted.
template <int32_t kStep> int StepWeapon(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    if (!participant)
        return 0;
    const bool changed = participant->GetWeapons().StepSlot(kStep);
    PlayFromStart(changed ? "change_weapon" : "undo_weapon");
    participant->MountWeapon();
    return 0;
}

// SetShot(participant, fire): the fire switch, on only with a weapon that may fire.
int SetShot(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const bool fire = ArgFlag(L, 2);
    if (participant)
        participant->GetWeapons().SetFire(fire);
    return 0;
}

// SetMineShot(participant, drop): a mine drop asked for, when it carries
// mines and may drop them.
int SetMineShot(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const bool drop = ArgFlag(L, 2);
    if (participant)
        participant->SetMineFire(drop && participant->HasMines() && !participant->IsMineBlocked());
    return 0;
}

// SetTimeBonus(participant): four seconds of time bonus.
int SetTimeBonus(lua_State* L)
{
    if (CPPlayer* participant = ArgObject<CPPlayer>(L, 1))
        participant->SetTimeBonus(kTimeBonus);
    return 0;
}

// IsInGloom(participant) -> whether it is in the gloom; false for none.
int IsInGloom(lua_State* L)
{
    const CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    PushFlag(L, participant && participant->IsInGloom());
    return 1;
}

// GetHelthBarCoord(participant) -> x, y, width of its health bar on the
// screen: the upper left of its box (the corners taken half way to the
// origin) through the level camera, the width by the damage left; -100,
// -100, 0 for none or one outside the camera's view.
int GetHelthBarCoord(lua_State* L)
{
    const CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    const CPCamera* camera = level->GetCamera();
    const CPPerspectiveCamera* view = camera ? camera->GetMainView() : nullptr;
    bool shown = participant && view;
    float left = 0.0f, top = 0.0f;
    if (shown) {
        VECTOR3 look = view->GetTarget() - view->GetEye(), toward = participant->GetPosition() - view->GetEye();
        Vec3Normalize(&look, &look);
        Vec3Normalize(&toward, &toward);
        shown = ClampedAcos(Vec3Dot(&look, &toward)) <= view->GetFieldOfView();
        bool first = true;
        for (int i = 0; shown && i < 8; ++i) {
            const VECTOR3 corner = participant->GetObjectBox().GetCorner(i) * 0.5f;
            const VECTOR4 point(corner.x, corner.y, corner.z, 1.0f);
            VECTOR4 screen;
            Vec4Transform(&screen, &point, &view->GetViewProjection());
            // A corner at or behind the eye has no place on the screen.
            if (!(screen.w > 1e-6f))
                continue;
            const float sx = screen.x / screen.w, sy = -screen.y / screen.w;
            left = first ? sx : std::min(left, sx);
            top = first ? sy : std::min(top, sy);
            first = false;
        }
        shown = shown && !first;
    }
    if (!shown) {
        PushNumber(L, -100);
        PushNumber(L, -100);
        PushNumber(L, 0);
        return 3;
    }
    PushNumber(L, (left + 1.0f) * float(screenWidth) * 0.5f);
    PushNumber(L, (top + 1.0f) * float(screenHeight) * 0.5f);
    PushNumber(L, (CPPlayer::kWreckDamage - participant->GetDamage()) * kHealthBarScale);
    return 3;
}

// DamagePlayer(participant, amount) -> whether it still has life. The
// amount is scaled by the difficulty's damage coefficient; falling to 20 or
// below warns "main" ("say_critical"), every hit refreshes the display of
// "gamemenu", and the first hit past 0 (life stays 0) tells the subscribers
// of "main" that the player is dead. True for no participant; an amount
// that is no number changes nothing.
int DamagePlayer(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const float amount = ArgFloat(L, 2);
    if (!participant) {
        PushFlag(L, true);
        return 1;
    }
    const CPGameData* gameData = GetGameData();
    const float hit = amount * (gameData ? gameData->GetDamageCoefficient() : 1.0f);
    if (!std::isfinite(hit)) {
        PushFlag(L, participant->GetLife() >= 0.0f);
        return 1;
    }
    CPScriptManager* scripts = GetScriptManager();
    const float life = participant->GetLife();
    if (scripts && life > kCriticalLife && life - hit <= kCriticalLife)
        scripts->PostToScript("main", "say_critical", "");
    participant->SetLife(life - hit);
    const bool alive = participant->GetLife() >= 0.0f;
    if (!alive)
        participant->SetLife(0.0f);
    if (scripts)
        scripts->PostToScript("gamemenu", "update_game_interface", "");
    if (!alive && !participant->IsDeathReported()) {
        if (scripts)
            scripts->PostToSubscribers("main", "player_dead", "");
        participant->SetDeathReported(true);
    }
    PushFlag(L, alive);
    return 1;
}

// Spawn(participant): back onto the road now.
int Spawn(lua_State* L)
{
    if (CPPlayer* participant = ArgObject<CPPlayer>(L, 1))
        participant->Spawn(true);
    return 0;
}

// ActivateAbilitiesAI(participant) -> its abilities; SetAbilitiesCountAI(participant, count).
int ActivateAbilitiesAI(lua_State* L)
{
    const CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    if (!participant)
        return 0;
    PushNumber(L, participant->GetAbilityCount());
    return 1;
}

int SetAbilitiesCountAI(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const int32_t count = ArgInt(L, 2);
    if (participant)
        participant->SetAbilityCount(count);
    return 0;
}

// GetPlayerSpeedAI(participant) -> its car's speed.
int GetPlayerSpeedAI(lua_State* L)
{
    const CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    if (!participant)
        return 0;
    PushNumber(L, participant->GetCarSpeed());
    return 1;
}

// GetPlayerDirectionAI(participant) -> its forward direction.
int GetPlayerDirectionAI(lua_State* L)
{
    const CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    if (!participant)
        return 0;
    PushVector(L, UnitForward(*participant));
    return 3;
}

// PlayerNitroAI(participant, amount[, second]): with an amount the throttle
// is held (an amount above 0 starts the nitro effect); alone, the car's
// boost goes to 0.
int PlayerNitroAI(lua_State* L)
{
    const bool hold = ArgCount(L) > 1;
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const float amount = ArgFloat(L, 2);
    const float second = ArgFloat(L, 3);
    if (!participant)
        return 0;
    if (hold)
        participant->HoldThrottle(amount, second);
    else
        participant->SetNitro(0.0f);
    return 0;
}

constexpr GameScriptFunction kParticipantFunctions[] = {
    {"SetPosition", SetPosition},
    {"GetPosition", GetPosition},
    {"SetRotation", SetRotation},
    {"GetBBoxInfo", GetBBoxInfo},
    {"ThrowPlayer", ThrowPlayer},
    {"ApplyImpulse", ApplyImpulse},
    {"Clone", Clone},
    {"GetObjectSpeed", GetObjectSpeed},
    {"SetBrake", SetBrake<true>},
    {"SetStop", SetStop},
    {"Jump", Jump},
    {"KillPlayer", KillPlayer},
    {"FindObject", FindObject},
    {"SetObjectVisible", SetObjectVisible},
    {"GetPlayerSpeedAI", GetPlayerSpeedAI},
    {"PlayerNitroAI", PlayerNitroAI},
    {"GetPlayerDirectionAI", GetPlayerDirectionAI},
    {"SetBrake2", SetBrake<false>},
    {"SetTimeBonus", SetTimeBonus},
    {"IsInGloom", IsInGloom},
    {"GetHelthBarCoord", GetHelthBarCoord},
    {"DamagePlayer", DamagePlayer},
    {"Spawn", Spawn},
    {"ActivateAbilitiesAI", ActivateAbilitiesAI},
    {"SetAbilitiesCountAI", SetAbilitiesCountAI},
    {"SetCurrentWeapon", SetCurrentWeapon},
    {"SetPrevWeapon", StepWeapon<-1>},
    {"SetNextWeapon", StepWeapon<1>},
    {"SetShot", SetShot},
    {"SetMineShot", SetMineShot},
};
}

std::span<const GameScriptFunction> GetParticipantScriptFunctions() { return kParticipantFunctions; }
