#pragma once
// The engine functions of the model library and the vertex animations for
// scripts: LoadRenderObject(name, pass-key base) and SetAnimation(object,
// name, speed, loop limit, report frame, target script).
#include <cstdint>
#include <string>

#include <lua5.1/lua.hpp>

class CPGameObject;

// A model the script asked for (function names the call in refusals),
// passKeyBase added to its parts' keys. It is admitted before anything is
// built: the models it would build (levels of detail and stand-ins
// included) must fit what the script may still keep. What the load builds
// is charged to the script's memory as it goes (the tree holds that charge
// while it lives), with the textures and buffers it adds to the caches, and
// its work to the script's budget. The library keeps the tree. Null, nothing
// kept, when refused (logged once per script and bound).
CPGameObject* LoadScriptModel(lua_State* L, const std::string& name, int32_t passKeyBase, const char* function);

// Registers the table at kEngineAdditionsOrder, once. Call at start-up,
// before the scripts load.
void InstallModelScripting();
// The table, null-terminated, in engine-table order.
const luaL_Reg* GetModelScriptFunctions();
