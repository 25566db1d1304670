#pragma once
// What a script makes the host keep, bounded per script: a loop of calls
// would otherwise take the machine's memory outside the script's own cap.
// The game's own scripts stay far below every bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <lua5.1/lua.hpp>

enum class ScriptKept
{
    Interfaces, // CreateInterface: an interface lives until the program ends
    Models,     // LoadRenderObject, CreateArrow, Clone: trees the script made that live
};
constexpr size_t kMaxScriptInterfaces = 256;
constexpr size_t kMaxScriptModels = 1024;
// Shots in flight that the script fired or started (Shot, Explosion,
// DirectionalExplosion, SetBonus, SmartBomb, StartLighting).
constexpr size_t kMaxScriptShotsInFlight = 256;
// True when the script may make one more object of the kind: those it made
// that are gone no longer count. At the bound false, reported once per
// script and kind, naming the function.
bool AdmitScriptObject(lua_State* L, ScriptKept kind, const char* function);
// Counts the object made (by its serial) against the script's bound.
void KeepScriptObject(lua_State* L, ScriptKept kind, int32_t serial);
// The same test for shots: inFlight is how many of the script's own fly.
bool AdmitScriptShot(lua_State* L, size_t inFlight, const char* function);

// The objects one script made, by serial per kind; the script's sandbox
// holds it (GetScriptKeptObjects).
class CPScriptKeptObjects
{
public:
    std::vector<int32_t>& Serials(ScriptKept kind) { return m_serials[static_cast<size_t>(kind)]; }

private:
    std::vector<int32_t> m_serials[2];
};
