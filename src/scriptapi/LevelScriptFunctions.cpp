#include "scriptapi/LevelScriptFunctions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/MessageLog.h"
#include "physics/PhysicData.h"
#include "race/Camera.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "render/Camera.h"
#include "scene/AnimationRequest.h"
#include "scene/GameObject.h"
#include "scene/ParticlesManager.h"
#include "script/LuaScript.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFileNames.h"

namespace
{
// How far a ray from the screen reaches into the level.
constexpr float kScreenRayLength = 100000.0f;
// The most traffic cars (spare drivers) a level takes.
constexpr int32_t kMostTransport = 32;

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

VECTOR3 ArgPoint(lua_State* L, int first)
{
    return VECTOR3(ArgFloat(L, first), ArgFloat(L, first + 1), ArgFloat(L, first + 2));
}

void PushPoint(lua_State* L, const VECTOR3& p)
{
    PushNumber(L, p.x);
    PushNumber(L, p.y);
    PushNumber(L, p.z);
}

// The level's main view, or null without a level or a camera.
CPPerspectiveCamera* MainView(CPLevel* level)
{
    CPCamera* camera = level ? level->GetCamera() : nullptr;
    return camera ? camera->GetMainView() : nullptr;
}

// The old level goes first, so its tasks never run beside the new one's. A
// name that would leave "Data\Levels" keeps the level there is.
int InitLevelFunction(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    const bool singleRace = ArgFlag(L, 2);
    const bool timeAttack = ArgCount(L) >= 3 && ArgFlag(L, 3);
    if (CheckScriptFileName(L, "InitLevel", name))
        InitLevel(name, singleRace, timeAttack);
    return 0;
}

// The count becomes spare drivers at the next load, so it stays within what
// a level can use.
int SetLevelTransportCount(lua_State* L)
{
    const int32_t asked = ArgInt(L, 1);
    const int32_t count = std::clamp(asked, 0, kMostTransport);
    if (count != asked)
        GetMessageLog()->Print(0, "SetLevelTransportCount: %d traffic cars are not possible; the level gets %d\n",
                               int(asked), int(count));
    if (CPGameData* gameData = GetGameData())
        gameData->SetTransportCount(count);
    return 0;
}

int StartLevel(lua_State*)
{
    if (CPLevel* level = GetLevel())
        level->Start();
    return 0;
}

int StopLevel(lua_State*)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    if (CPParticlesManager* particles = GetParticlesManager())
        particles->StopAll();
    level->Stop();
    return 0;
}

int DeleteLevelFunction(lua_State*)
{
    DeleteLevel();
    return 0;
}

// A ray of no length (or none that a float can hold) has no direction: it
// meets nothing and points nowhere.
int CrossPlayerRay(lua_State* L)
{
    const VECTOR3 origin = ArgPoint(L, 1);
    const VECTOR3 d = ArgPoint(L, 4);
    const float length = Vec3Length(&d);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        PushFlag(L, true);
        PushPoint(L, VECTOR3(0, 0, 0));
        return 4;
    }
    const VECTOR3 unit = d / length;
    bool clear = false;
    if (CPLevel* level = GetLevel()) {
        clear = true;
        if (IsFinite(origin)) {
            RayQuery query;
            query.origin = origin;
            query.direction = unit;
            query.distance = length;
            clear = !level->CrossPlayerRay(query);
        }
    }
    PushFlag(L, clear);
    PushPoint(L, clear ? d : unit);
    return 4;
}

int SetWeaponPos(lua_State* L)
{
    const VECTOR3 point = ArgPoint(L, 1);
    CPGameObject* target = ArgObject<CPGameObject>(L, 4);
    CPLevel* level = GetLevel();
    if (level && IsFinite(point))
        level->PlayerFireAt(point, target);
    return 0;
}

// The ray from the eye through the screen point, and where its line meets
// the ground plane z = 0. A ray along the ground, or one that would meet it
// only beyond its reach, gives the point under the eye. Without a level
// nothing is hit and the plane point is the origin.
int CrossInterfaceRay(lua_State* L)
{
    const float sx = ArgFloat(L, 1);
    const float sy = ArgFloat(L, 2);
    CPLevel* level = GetLevel();
    CPPerspectiveCamera* view = MainView(level);
    bool hit = false;
    CPGameObject* owner = nullptr;
    float gx = 0.0f, gy = 0.0f;
    if (view && std::isfinite(sx) && std::isfinite(sy)) {
        const VECTOR3 screen(2.0f * sx - 1.0f, 1.0f - 2.0f * sy, 1.0f);
        VECTOR3 far;
        Vec3TransformCoord(&far, &screen, &view->GetInverseViewProjection());
        const VECTOR3& eye = view->GetEye();
        VECTOR3 dir = far - eye;
        const float length = Vec3Length(&dir);
        gx = eye.x;
        gy = eye.y;
        if (length > 0.0f && std::isfinite(length) && IsFinite(eye)) {
            dir = dir / length;
            RayQuery query;
            query.origin = eye;
            query.direction = dir;
            query.distance = kScreenRayLength;
            hit = level->CrossRay(query);
            owner = hit ? query.hitOwner : nullptr;
            const float along = dir.z != 0.0f ? eye.z / dir.z : INFINITY;
            if (std::fabs(along) <= kScreenRayLength) {
                gx = eye.x - dir.x * along;
                gy = eye.y - dir.y * along;
            }
        }
    }
    PushFlag(L, hit);
    PushObject(L, owner);
    PushNumber(L, gx);
    PushNumber(L, gy);
    PushNumber(L, 0);
    return 5;
}

int GetLevelSize(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushNumber(L, level->GetLevelWidth());
    PushNumber(L, level->GetLevelDepth());
    return 2;
}

int CheckVisible(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    CPPerspectiveCamera* view = MainView(GetLevel());
    bool visible = false;
    if (object && view) {
        const CPAxisBox& box = object->GetBoundsBox();
        visible = IsBoxInFrustum(view, box.min, box.max);
    }
    PushFlag(L, visible);
    return 1;
}

int GetPlayerPosition(lua_State* L)
{
    CPLevel* level = GetLevel();
    IPParticipant* target = level ? level->GetCameraTarget() : nullptr;
    PushPoint(L, target ? target->GetPosition() : VECTOR3(0, 0, 0));
    return 3;
}

int IsRigid(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    auto* data = object ? dynamic_cast<CPPhysicData*>(object->GetPhysicsData()) : nullptr;
    PushFlag(L, data && data->GetRigidBody());
    return 1;
}

// Plays once per count at speed 1, its events going to the target script.
int StartAnimation(lua_State* L)
{
    CPGameObject* object = ArgObject<CPGameObject>(L, 1);
    const std::string name = ArgString(L, 2);
    const int32_t count = ArgInt(L, 3);
    CPLuaScript* target = ArgObject<CPLuaScript>(L, 4);
    if (!object)
        return 0;
    AnimationRequest request;
    request.name = name;
    request.speed = 1.0f;
    request.first = count;
    request.target = target;
    request.second = -1;
    request.startOffset = 0.0f;
    object->StartAnimation(request, false);
    return 0;
}

constexpr GameScriptFunction kFunctions[] = {
    {"InitLevel", InitLevelFunction},
    {"SetLevelTransportCount", SetLevelTransportCount},
    {"StartLevel", StartLevel},
    {"StopLevel", StopLevel},
    {"DeleteLevel", DeleteLevelFunction},
    {"CrossPlayerRay", CrossPlayerRay},
    {"SetWeaponPos", SetWeaponPos},
    {"CrossInterfaceRay", CrossInterfaceRay},
    {"GetLevelSize", GetLevelSize},
    {"CheckVisible", CheckVisible},
    {"GetPlayerPosition", GetPlayerPosition},
    {"IsRigid", IsRigid},
    {"StartAnimation", StartAnimation},
};
} // namespace

std::span<const GameScriptFunction> GetLevelScriptFunctions() { return kFunctions; }
