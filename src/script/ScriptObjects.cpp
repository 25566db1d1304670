#include "script/ScriptObjects.h"

#include "platform/system/NumberCast.h"
#include "script/LuaScript.h"

namespace
{
ObjectScriptResolver g_resolver = nullptr;
}

bool IsLiveObject(const IPMMObject* object) { return ObjectRegistry::SerialAt(object) != 0; }

void PushScriptObject(lua_State* L, IPMMObject* object)
{
    const int32_t serial = object ? object->GetSerial() : 0;
    if (serial > 0)
        lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(serial)));
    else
        lua_pushnil(L);  // null, or an object that could not be registered
}

IPMMObject* ToScriptObject(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA)
        return nullptr;
    const uintptr_t value = reinterpret_cast<uintptr_t>(lua_touserdata(L, index));
    if (value == 0 || value > static_cast<uintptr_t>(INT32_MAX))
        return nullptr;
    return ObjectRegistry::Find(static_cast<int32_t>(value));
}

int32_t SaturateToInt32(double value) { return ClampToInt32(value); }

void SetObjectScriptResolver(ObjectScriptResolver resolver) { g_resolver = resolver; }

CPLuaScript* GetObjectScript(IPMMObject* object)
{
    if (!object)
        return nullptr;
    if (g_resolver)
        return g_resolver(object);
    return dynamic_cast<CPLuaScript*>(object);
}
