#pragma once
// The interfaces' part of start-up: the engine functions LockButton and
// UnlockButton for scripts, and the input task's hook into the interface
// broadcasts.
#include <lua5.1/lua.hpp>

// Registers the engine functions (in engine-table order, at
// kEngineAdditionsOrder) and installs the input hook. Call at start-up,
// before the scripts load.
void InstallInterfaceScripting();
// The table, null-terminated.
const luaL_Reg* GetInterfaceEngineFunctions();
