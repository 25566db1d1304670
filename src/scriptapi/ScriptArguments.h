#pragma once
// How every game script function reads its arguments and hands back its
// results. Arguments are read by stack position, 1 being the first.
//
// Only the few functions whose string is required raise a Lua error (which
// ends the calling script); everything else reads a missing or unsuitable
// argument as 0, "", false or null and carries on. A function reads and
// checks all its arguments before it builds any C++ object, so an argument
// error never skips a destructor.
#include <cstddef>
#include <cstdint>

#include <lua5.1/lua.hpp>

#include "script/ScriptObjects.h"

// A number or a numeric string gives its value; anything else 0.
inline double ArgNumber(lua_State* L, int index) { return lua_tonumber(L, index); }
// The number as stored by most functions: single precision.
inline float ArgFloat(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
// The number truncated toward zero; NaN gives 0 and values beyond the range
// clamp to its ends.
inline int32_t ArgInt(lua_State* L, int index) { return SaturateToInt32(lua_tonumber(L, index)); }

// A string, or a number as text; anything else (a missing argument included)
// gives "", never a null pointer. A number argument is turned into a string
// on the stack, as Lua's own conversion does.
inline const char* ArgString(lua_State* L, int index)
{
    const char* text = lua_tostring(L, index);
    return text ? text : "";
}

// A string that must be there: a missing argument or one that is neither a
// string nor a number raises the bad-argument error, which ends the calling
// script with its name and line in the log. Only the functions whose row
// says so read their string this way.
inline const char* ArgRequiredString(lua_State* L, int index, size_t* length = nullptr)
{
    return luaL_checklstring(L, index, length);
}

// nil, false and a missing argument give false; every other value true.
inline bool ArgFlag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// The live object of class T at the position, or null: a missing argument,
// a value that is no object, a destroyed object and an object of another
// class all read as null, and the function then does what its row says for
// a null object.
template <class T> T* ArgObject(lua_State* L, int index) { return ToScriptObjectAs<T>(L, index); }

// Optional arguments: how many were given, and whether one has a given type.
inline int ArgCount(lua_State* L) { return lua_gettop(L); }
inline bool ArgIsBoolean(lua_State* L, int index) { return lua_type(L, index) == LUA_TBOOLEAN; }
inline bool ArgIsNumber(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }

// Results. Lua numbers are doubles: floats and integers are widened.
inline void PushNumber(lua_State* L, double value) { lua_pushnumber(L, value); }
inline void PushFlag(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
// Copies the text; null pushes "".
inline void PushString(lua_State* L, const char* text) { lua_pushstring(L, text ? text : ""); }
// Pushes the object, or nil for null.
inline void PushObject(lua_State* L, IPMMObject* object) { PushScriptObject(L, object); }

// A list as a new table under the keys 1..n in list order. push(L, item)
// pushes exactly one value. The stack is grown first: a list never pushes
// past the space Lua guarantees.
template <class Range, class Push> void PushList(lua_State* L, const Range& items, Push push)
{
    luaL_checkstack(L, 3, "no room for a result list");
    lua_newtable(L);
    lua_Number key = 0;
    for (const auto& item : items) {
        lua_pushnumber(L, ++key);
        push(L, item);
        lua_settable(L, -3);
    }
}
