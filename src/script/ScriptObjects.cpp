#include "script/ScriptObjects.h"

#include <cmath>
#include <unordered_map>

#include "script/LuaScript.h"

namespace
{
// Address -> serial of objects seen alive. An entry is trusted only while the
// registry still maps that serial to that address, so a stale entry (the
// object died, or another object now sits at the address) is never used.
std::unordered_map<const IPMMObject*, int32_t>& SerialCache()
{
    static std::unordered_map<const IPMMObject*, int32_t> cache;
    return cache;
}

bool CachedLive(const IPMMObject* object)
{
    auto& cache = SerialCache();
    auto it = cache.find(object);
    return it != cache.end() && ObjectRegistry::Find(it->second) == object;
}

ObjectScriptResolver g_resolver = nullptr;
}

bool IsLiveObject(const IPMMObject* object)
{
    if (!object)
        return false;
    if (CachedLive(object))
        return true;
    // Unknown address: rebuild the cache from the registry (this also drops
    // the entries of objects that have died).
    auto& cache = SerialCache();
    cache.clear();
    ObjectRegistry::ForEach([&](IPMMObject* live) { cache[live] = live->GetSerial(); });
    return CachedLive(object);
}

void PushScriptObject(lua_State* L, IPMMObject* object)
{
    if (object)
        lua_pushlightuserdata(L, object);
    else
        lua_pushnil(L);
}

IPMMObject* ToScriptObject(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA)
        return nullptr;
    auto* object = static_cast<IPMMObject*>(lua_touserdata(L, index));
    return IsLiveObject(object) ? object : nullptr;
}

int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void SetObjectScriptResolver(ObjectScriptResolver resolver) { g_resolver = resolver; }

CPLuaScript* GetObjectScript(IPMMObject* object)
{
    if (!object)
        return nullptr;
    if (g_resolver)
        return g_resolver(object);
    return dynamic_cast<CPLuaScript*>(object);
}
