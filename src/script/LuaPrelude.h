#pragma once
// The compatibility prelude run in every script state before its script: it
// gives the 5.0 functions the game's scripts use on top of Lua 5.1, and makes
// loadfile, dofile and require read through the game's reader (the io and os
// file functions are the sandbox's own, see ScriptFiles.h). Its getn, which
// honours 5.0's n field and setn, becomes the size unpack and table.concat
// take for an end not given (see ScriptTableFunctions.h).
#include <lua5.1/lua.hpp>

// The prelude's source text.
const char* GetLuaPreludeSource();
// Runs the prelude in L. Raises a Lua error on failure: call it from a
// protected call.
void RunLuaPrelude(lua_State* L);
