#include "scene/SceneScriptFunctions.h"

#include <cstring>
#include <vector>

#include "scene/GameObject.h"
#include "script/LuaScript.h"
#include "script/ScriptObjects.h"
#include "script/ScriptTables.h"

// Object arguments are read only through the script-object helpers, so a
// destroyed object or one of another class reads as null and the function
// does nothing.

namespace
{
int SetPTransformation(lua_State* L)
{
    CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1);
    const float x = static_cast<float>(lua_tonumber(L, 2));
    const float y = static_cast<float>(lua_tonumber(L, 3));
    const float z = static_cast<float>(lua_tonumber(L, 4));
    const float yaw = static_cast<float>(lua_tonumber(L, 5));
    const float pitch = static_cast<float>(lua_tonumber(L, 6));
    const float roll = static_cast<float>(lua_tonumber(L, 7));
    if (!object)
        return 0;
    MATRIX rotation, translation, parent;
    MatrixRotationYawPitchRoll(&rotation, yaw, pitch, roll);
    MatrixTranslation(&translation, x, y, z);
    MatrixMultiply(&parent, &rotation, &translation);
    object->SetParentMatrix(parent);
    object->MarkDirty();
    object->UpdateTransform();
    return 0;
}

int GetChildObject(lua_State* L)
{
    CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1);
    const char* name = luaL_checkstring(L, 2);
    CPGameObject* found = nullptr;
    if (object) {
        std::vector<CPSmartPtr<CPGameObject>> all;
        object->Collect(all);
        for (auto& candidate : all)
            if (candidate->GetName() == name) {
                found = candidate.Get();
                break;
            }
    }
    PushScriptObject(L, found);
    return 1;
}

int SetVisible(lua_State* L)
{
    if (CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1))
        object->SetVisible(lua_toboolean(L, 2) ? 1 : 0);
    return 0;
}

int SetCollision(lua_State* L)
{
    if (CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1))
        object->SetPickable(lua_toboolean(L, 2) ? 1 : 0);
    return 0;
}

int GetParentObject(lua_State* L)
{
    CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1);
    PushScriptObject(L, object ? object->GetParent() : nullptr);
    return 1;
}

int ActivateObject(lua_State* L)
{
    CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1);
    const int32_t priority = SaturateToInt32(lua_tonumber(L, 2));
    if (object)
        object->Activate(priority);
    return 0;
}

// In engine-table order.
const luaL_Reg kSceneFunctions[] = {
    {"SetPTransformation", SetPTransformation},
    {"GetChildObject", GetChildObject},
    {"SetVisible", SetVisible},
    {"SetCollision", SetCollision},
    {"GetParentObject", GetParentObject},
    {"ActivateObject", ActivateObject},
    {"DeactivateObject", ScriptDeactivateObject},
    {nullptr, nullptr},
};

CPLuaScript* GameObjectScript(IPMMObject* object)
{
    if (auto* gameObject = dynamic_cast<CPGameObject*>(object))
        return gameObject->GetScript();
    return dynamic_cast<CPLuaScript*>(object);
}
}

int ScriptDeactivateObject(lua_State* L)
{
    if (CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1))
        object->Deactivate();
    return 0;
}

const luaL_Reg* GetSceneScriptFunctions() { return kSceneFunctions; }

void InstallSceneScripting()
{
    RegisterScriptTable(kEngineAdditionsOrder, kSceneFunctions);
    SetObjectScriptResolver(GameObjectScript);
}
