#include "scene/ModelScriptFunctions.h"

#include <string>

#include "scene/AnimationRequest.h"
#include "scene/GameObject.h"
#include "scene/RenderObjectManager.h"
#include "script/LuaScript.h"
#include "script/ScriptObjects.h"
#include "script/ScriptKeptObjects.h"
#include "script/ScriptSandbox.h"
#include "script/ScriptTables.h"

// Arguments are read and checked before any C++ object is built; objects
// travel only through the script-object helpers, so a destroyed object or
// one of another class reads as null and the function does nothing.

namespace
{

int LoadRenderObject(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int32_t base = SaturateToInt32(lua_tonumber(L, 2));
    PushScriptObject(L, LoadScriptModel(L, name, base, "LoadRenderObject"));
    return 1;
}

int SetAnimation(lua_State* L)
{
    CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, 1);
    // Read as is: a name that is neither a string nor a number names no
    // animation, so nothing starts.
    const char* name = lua_tostring(L, 2);
    const float speed = static_cast<float>(lua_tonumber(L, 3));
    const int32_t loopLimit = SaturateToInt32(lua_tonumber(L, 4));
    const int32_t reportFrame = SaturateToInt32(lua_tonumber(L, 5));
    CPLuaScript* target = ToScriptObjectAs<CPLuaScript>(L, 6);
    if (!object || !name)
        return 0;
    AnimationRequest request;
    request.name = name;
    request.speed = speed;
    request.first = loopLimit;
    request.second = reportFrame;
    request.target = target;
    request.startOffset = 0.0f;
    object->StartAnimation(request, false);
    return 0;
}

const luaL_Reg kModelFunctions[] = {
    {"LoadRenderObject", LoadRenderObject},
    {"SetAnimation", SetAnimation},
    {nullptr, nullptr},
};

} // namespace

// The tree belongs to the library from here on: scripts hold it by serial
// and the library deletes it at shut-down unless another tree took it.
CPGameObject* LoadScriptModel(lua_State* L, const std::string& name, int32_t passKeyBase, const char* function)
{
    CPRenderObjectManager* library = GetRenderObjectManager();
    if (!library)
        return nullptr;
    CPGameObject* root = nullptr;
    uint64_t work = 0;
    {
        // One call does at most a resumption's worth of work.
        CPScriptMemoryScope scope(L, function, true, kDefaultScriptInstructionBudget);
        size_t models = 0;
        CPRenderObjectManager::Admission admission;
        admission.maxModels = kMaxScriptModels;
        admission.admit = [&](size_t count) {
            models = count;
            return AdmitScriptObjects(L, ScriptKept::Models, count, function);
        };
        root = library->LoadRenderObject(name, passKeyBase, admission);
        if (root) {
            root->GetHeldMemory() = scope.TakeBuilt();
            root->AddRef();
            library->AdoptScriptTree(root);
            KeepScriptObject(L, ScriptKept::Models, root->GetSerial(), models);
        }
        work = scope.GetWork();
    }
    ChargeScriptWork(L, work);
    return root;
}

void InstallModelScripting()
{
    static bool installed = false;
    if (!installed) {
        RegisterScriptTable(kEngineAdditionsOrder, kModelFunctions);
        installed = true;
    }
}

const luaL_Reg* GetModelScriptFunctions() { return kModelFunctions; }
