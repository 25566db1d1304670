#pragma once
// Engine objects as scripts see them: light userdata holding the object's
// registry serial, never its address. Every use looks the serial up in the
// live-object registry and checks the class, so a destroyed object reads as
// null even after another object has taken its memory, and an object of
// another kind or a value that is no object at all reads as null too.
#include <cstdint>

#include <lua5.1/lua.hpp>

#include "core/MMObject.h"

class CPLuaScript;

// Pushes the object, or nil for null.
void PushScriptObject(lua_State* L, IPMMObject* object);
// The live object at the stack index, or null (missing argument, not a light
// userdata, or no live object with that serial).
IPMMObject* ToScriptObject(lua_State* L, int index);
template <class T> T* ToScriptObjectAs(lua_State* L, int index)
{
    return dynamic_cast<T*>(ToScriptObject(L, index));
}
// True when the address is that of a live object (never dereferences it otherwise).
bool IsLiveObject(const IPMMObject* object);

// Lua number to int32: NaN gives 0, out-of-range values clamp to the limits,
// everything else truncates toward zero.
int32_t SaturateToInt32(double value);

// How an engine object names the script attached to it. The scene layer
// installs the game objects' lookup; by default an object that is itself a
// script is its own script. Null restores the default.
using ObjectScriptResolver = CPLuaScript* (*)(IPMMObject* object);
void SetObjectScriptResolver(ObjectScriptResolver resolver);
CPLuaScript* GetObjectScript(IPMMObject* object);
