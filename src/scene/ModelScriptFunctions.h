#pragma once
// The engine functions of the model library and the vertex animations for
// scripts: LoadRenderObject(name, pass-key base) and SetAnimation(object,
// name, speed, loop limit, report frame, target script).
#include <lua5.1/lua.hpp>

// Registers the table at kEngineAdditionsOrder, once. Call at start-up,
// before the scripts load.
void InstallModelScripting();
// The table, null-terminated, in engine-table order.
const luaL_Reg* GetModelScriptFunctions();
