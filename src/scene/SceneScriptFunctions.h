#pragma once
// The engine functions of the game objects for scripts (SetPTransformation,
// GetChildObject, SetVisible, SetCollision, GetParentObject, ActivateObject,
// DeactivateObject), and the game objects' script lookup for commands sent
// to an object.
#include <lua5.1/lua.hpp>

// Registers the table (in engine-table order) at kEngineAdditionsOrder and
// installs the object-script resolver. Call at start-up, before the scripts
// load.
void InstallSceneScripting();
// The table, null-terminated.
const luaL_Reg* GetSceneScriptFunctions();
// DeactivateObject(object): the game table registers DeactivateInterface as
// this same function.
int ScriptDeactivateObject(lua_State* L);
