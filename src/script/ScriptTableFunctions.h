#pragma once
// The table functions whose cost or counts a script could make unbounded,
// for the sandboxed states: unpack, table.concat, table.sort, table.maxn and
// table.foreach. Each gives Lua 5.1's results (sort is its algorithm, so even
// the order of equal elements is the same), but charges its work to the
// script's instruction budget as it goes, an element or a comparison at a
// time, so the wall clock is read within the call: Lua's own sort of two
// million numbers took a second as one instruction, and an order that makes
// its quicksort quadratic far longer. unpack refuses bounds past an int and
// counts past the stack (5.1's own count overflowed and crashed the game).
#include <lua5.1/lua.hpp>

// Replaces the functions in the globals and the table library. Raises a Lua
// error when the state has no table library.
void InstallScriptTableFunctions(lua_State* L);
// Takes the function on top of the stack as the size of a table that unpack
// and table.concat use for an end not given (the prelude's getn). Without
// one they use the length, as 5.1's own do.
void SetScriptTableSize(lua_State* L);
