#include "physics/PhysicsScriptFunctions.h"

#include <cfloat>
#include <cmath>

#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/RigidBody.h"
#include "scene/GameObject.h"
#include "script/ScriptObjects.h"
#include "script/ScriptTables.h"

// Arguments are read and checked before anything is changed; objects come
// only through the script-object helpers, so a destroyed object or one of
// another class reads as null and the function does nothing.

namespace
{
// The level start adds the physics task at this priority.
constexpr int32_t kPhysicsPriority = 400;

// A number argument as a float: beyond the float range it is infinite, and
// anything that is not a number reads as 0.
float FloatArgument(lua_State* L, int index)
{
    const double value = lua_tonumber(L, index);
    if (value > double(FLT_MAX))
        return INFINITY;
    if (value < -double(FLT_MAX))
        return -INFINITY;
    return float(value);
}

VECTOR3 PointArgument(lua_State* L, int first)
{
    return VECTOR3(FloatArgument(L, first), FloatArgument(L, first + 1), FloatArgument(L, first + 2));
}

int CreatePhysicsWorld(lua_State* L)
{
    CPPhysics* physics = GetPhysics();
    bool made = physics && physics->CreateWorld();
    if (made && !physics->IsRunning())
        if (CPKernel* kernel = GetKernel()) {
            physics->SetPriority(kPhysicsPriority);
            kernel->AddTask(CPSmartPtr<IPTask>(physics));
        }
    lua_pushboolean(L, made);
    return 1;
}

int BuildLevelCollision(lua_State* L)
{
    CPGameObject* road = ToScriptObjectAs<CPGameObject>(L, 1);
    CPPhysics* physics = GetPhysics();
    if (road && physics) {
        road->UpdateTransform();
        physics->BuildLevelCollision(road->GetRenderNode());
    }
    lua_pushboolean(L, road && physics && !physics->GetLevelCollision().IsEmpty());
    return 1;
}

int AddPhysicsObject(lua_State* L)
{
    CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1);
    const VECTOR3 position = PointArgument(L, 2);
    CPPhysics* physics = GetPhysics();
    auto* data = object ? dynamic_cast<CPPhysicData*>(object->GetPhysicsData()) : nullptr;
    if (!data || !physics || !physics->GetWorld()) {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        GetMessageLog()->Print(0, "Physics: AddPhysicsObject was given a place that is not a number\n");
        lua_pushboolean(L, 0);
        return 1;
    }
    object->SetPosition(position);
    object->UpdateTransform();
    physics->AddObject(object, 1, CPPhysics::kRoadMaterial);
    data->SetupRigidBody();
    if (data->HasBody())
        physics->ActivateObject(object);
    lua_pushboolean(L, data->HasBody());
    return 1;
}

int GetPhysicsBodyPosition(lua_State* L)
{
    CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1);
    auto* data = object ? dynamic_cast<CPPhysicData*>(object->GetPhysicsData()) : nullptr;
    RigidBody* body = data ? data->GetRigidBody() : nullptr;
    if (!body)
        return 0;
    const VECTOR3& p = body->GetPosition();
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    lua_pushnumber(L, p.z);
    return 3;
}

int GetGroundHeight(lua_State* L)
{
    const VECTOR3 point = PointArgument(L, 1);
    CPPhysics* physics = GetPhysics();
    lua_pushnumber(L, physics ? physics->GetGroundHeight(point) : 0.0);
    return 1;
}

const luaL_Reg kPhysicsFunctions[] = {
    {"CreatePhysicsWorld", CreatePhysicsWorld},
    {"BuildLevelCollision", BuildLevelCollision},
    {"AddPhysicsObject", AddPhysicsObject},
    {"GetPhysicsBodyPosition", GetPhysicsBodyPosition},
    {"GetGroundHeight", GetGroundHeight},
    {nullptr, nullptr},
};
} // namespace

void InstallPhysicsScripting()
{
    static bool installed = false;
    if (!installed) {
        RegisterScriptTable(kEngineAdditionsOrder, kPhysicsFunctions);
        installed = true;
    }
}

const luaL_Reg* GetPhysicsScriptFunctions() { return kPhysicsFunctions; }
