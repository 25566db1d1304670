#pragma once
// The renderer's rows of the engine table: DrawDynamicObject(object) submits
// a game object's render tree to the root render block for this frame;
// SetFade(v) sets the screen fade (1 shows the picture, 0 black).
#include <lua5.1/lua.hpp>

// Registers the two functions, in that order, at kEngineAdditionsOrder.
// Call at start-up, before the scripts load.
void RegisterRenderScriptFunctions();
// The table, null-terminated.
const luaL_Reg* GetRenderScriptFunctions();
