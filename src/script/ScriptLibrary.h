#pragma once
// What the sandbox's versions of Lua's library functions share: reading the
// counts, positions and codes scripts pass, and handing a call on to the
// library's own function once its arguments are checked and its work is
// charged.
//
// Lua 5.1 turns a number into an int or an integer with a plain C cast, so a
// value past the type's range, NaN or an infinity comes out as nonsense (or,
// in its unpack, as a count that overflows and crashes the game). These read
// the argument as Lua does (a number or a numeric string, truncated toward
// zero) and refuse one that does not fit with "number out of range".
#include <lua5.1/lua.hpp>

// Within int.
int CheckScriptInt(lua_State* L, int arg);
int OptScriptInt(lua_State* L, int arg, int fallback);
// Within lua_Integer (positions in strings, which Lua clamps to the string).
lua_Integer CheckScriptInteger(lua_State* L, int arg);
lua_Integer OptScriptInteger(lua_State* L, int arg, lua_Integer fallback);

// Replaces table[name] (the table at index) with a closure of function whose
// upvalue 1 is the old value.
void WrapLibraryFunction(lua_State* L, int table, const char* name, lua_CFunction function);
// Calls upvalue 1 (the library's own function) with the arguments on the
// stack and returns its results. The library's own names no function in its
// errors when C calls it, and gives them no position: an error it raises
// gets the script's position here, as when the script called it itself. Its
// argument errors would still read "bad argument #n to '?'", so a wrapper
// checks every argument first.
int CallLibraryFunction(lua_State* L);
