#pragma once
// The engine table: the first natives every script state receives as
// globals. It holds the functions of the kernel, the clock, the command
// queues and the conversions; the object, drawing, interface and music
// functions join through RegisterScriptTable (kEngineAdditionsOrder) with
// their subsystems.
#include <lua5.1/lua.hpp>

// Null-terminated (name, function) pairs, in registration order.
const luaL_Reg* GetEngineFunctionTable();
