#include "scriptapi/ParticipantScriptFunctions.h"

#include <cmath>

#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/RigidBody.h"
#include "scene/RenderObjectManager.h"
#include "scriptapi/RaceScriptHelpers.h"

namespace
{
constexpr int32_t kLightSide = 1;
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
// the model library keeps it until shut-down.
int Clone(lua_State* L)
{
    CPGameObject* original = ArgObject<CPGameObject>(L, 1);
    CPLevel* level = GetLevel();
    CPRenderObjectManager* library = GetRenderObjectManager();
    if (!original || (!level && !library)) {
        PushObject(L, nullptr);
        return 1;
    }
    auto* copy = new CPGameObject(original->GetName());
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
// is held (an amount above 0 starts the nitro effect; the second value
// changes nothing); alone, the car's boost goes to 0.
int PlayerNitroAI(lua_State* L)
{
    const bool hold = ArgCount(L) > 1;
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const float amount = ArgFloat(L, 2);
    ArgFloat(L, 3);
    if (!participant)
        return 0;
    if (hold)
        participant->HoldThrottle(amount);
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
};
}

std::span<const GameScriptFunction> GetParticipantScriptFunctions() { return kParticipantFunctions; }
