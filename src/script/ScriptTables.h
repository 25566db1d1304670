#pragma once
// The tables of native functions every new script state receives as globals.
// A state gets "Update" first, then the engine table, then the registered
// tables by ascending order (equal orders in registration order); a later
// registration of a name replaces the earlier one. Tables must be registered
// before the scripts are loaded: a state takes what is registered when it is
// created.
#include <vector>

#include <lua5.1/lua.hpp>

// Orders of the tables the program registers.
constexpr int kEngineTableOrder = 0;           // the engine table (always there)
constexpr int kEngineAdditionsOrder = 10;      // engine functions of scene, renderer, interface, music
constexpr int kGameTableOrder = 20;            // the game table
constexpr int kSecondGameTableOrder = 30;      // the second game table: its names win

// table: a null-terminated array of (name, function) pairs that must outlive
// the registration. Registering the same table again only moves it to the
// new order.
void RegisterScriptTable(int order, const luaL_Reg* table);
void UnregisterScriptTable(const luaL_Reg* table);
// The registered tables in registration order for a new state, the engine
// table first.
std::vector<const luaL_Reg*> GetScriptTables();
