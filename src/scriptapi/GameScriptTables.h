#pragma once
// The game's native functions for scripts: two ordered tables (the game
// table and the second game table) registered after the engine table, so a
// later entry of a name wins. Each group of functions lives in its own file
// and hands its entries by name (see GameScriptGroups.h); the tables place
// them at their fixed positions. A name that no group builds yet has no
// entry at all: nothing stands in for it.
#include <cstddef>
#include <span>

#include <lua5.1/lua.hpp>

struct GameScriptFunction {
    const char* name;
    lua_CFunction function;
};

// The names of the two tables, in table order.
std::span<const char* const> GetGameTableNames();
std::span<const char* const> GetSecondGameTableNames();

// Builds both tables from the groups and registers them with the script
// host. Call once at start-up, before the scripts are loaded; calling it
// again rebuilds them.
void RegisterGameScriptTables();

// The built tables (null-terminated), for tests and for the registration.
const luaL_Reg* GetGameTable();
const luaL_Reg* GetSecondGameTable();
