#pragma once
// What a script makes the host keep, bounded per script: a loop of calls
// would otherwise take the machine's memory outside the script's own cap.
// The objects are counted (a model with every level of detail it brought),
// and the memory they hold (a model's arrays, the textures and static
// buffers its load made, an interface text's vertices) is charged against
// the script's memory cap before it is made. The game's own scripts stay
// far below every bound.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <lua5.1/lua.hpp>

#include "core/MemoryAccount.h"

enum class ScriptKept
{
    Interfaces, // CreateInterface: an interface lives until the program ends
    Models,     // LoadRenderObject, CreateArrow, Clone: models the script made that live
};
constexpr size_t kMaxScriptInterfaces = 256;
// Levels of detail and stand-ins count: each is a model built.
constexpr size_t kMaxScriptModels = 1024;
// Shots in flight that the script fired or started (Shot, Explosion,
// DirectionalExplosion, SetBonus, SmartBomb, StartLighting).
constexpr size_t kMaxScriptShotsInFlight = 256;
// True when the script may make count more objects of the kind: those it
// made that are gone no longer count. Otherwise false, reported once per
// script and kind, naming the function.
bool AdmitScriptObjects(lua_State* L, ScriptKept kind, size_t count, const char* function);
inline bool AdmitScriptObject(lua_State* L, ScriptKept kind, const char* function)
{
    return AdmitScriptObjects(L, kind, 1, function);
}
// Counts the object made (by its serial; count objects, such as a model with
// its levels of detail) against the script's bound while it lives.
void KeepScriptObject(lua_State* L, ScriptKept kind, int32_t serial, size_t count = 1);
// The same test for shots: inFlight is how many of the script's own fly.
bool AdmitScriptShot(lua_State* L, size_t inFlight, const char* function);

// The bytes held for all scripts together (their states open or closed) by
// what this file counts: models and clones with their textures and static
// buffers, interface texts and edit boxes. Bytes held for a script whose
// state is open are also in that state's memory use (HoldScriptMemory).
uint64_t GetScriptKeptBytesTotal();
// The part of it held for scripts whose state has closed: those bytes are in
// no state's memory use any more, and only this counts them.
uint64_t GetClosedScriptsKeptBytes();

// The objects one script made (by serial per kind, with how many each
// counts) and the memory account of what the host holds for it. Its
// sandbox holds it (GetScriptKeptObjects), and so does every holder of
// memory on it: the account outlives the state (interfaces and models do).
// While the state is open a hold counts against its memory cap; once it is
// closed the bytes given back no longer reach it.
class CPScriptKeptObjects : public IPMemoryAccount, public std::enable_shared_from_this<CPScriptKeptObjects>
{
public:
    struct Kept
    {
        int32_t serial;
        size_t count;
    };

    explicit CPScriptKeptObjects(lua_State* state) : m_state(state) {}

    std::vector<Kept>& Entries(ScriptKept kind) { return m_kept[static_cast<size_t>(kind)]; }

    // A refusal is reported once per script, naming the call under way.
    bool Hold(uint64_t bytes) override;
    void Release(uint64_t bytes) override;
    uint64_t GetHeldBytes() const { return m_held; }
    // The state closes: nothing more is held, and what is given back later
    // is only taken off the account.
    void Detach();
    // The function named in refusals (CPScriptMemoryScope sets it).
    const char* SetCaller(const char* function);

private:
    lua_State* m_state;
    std::vector<Kept> m_kept[2];
    uint64_t m_held = 0;
    const char* m_caller = "";
};

// While it lives, what the host makes for the script's call (function) is
// charged to the script (core/MemoryAccount.h); with cachesCount, what the
// call adds to the program's caches (a model's new textures) too. The work
// is counted up to workAllowance; the caller charges it to the script's
// budget afterwards (ChargeScriptWork). Nothing for a state made otherwise.
class CPScriptMemoryScope
{
public:
    CPScriptMemoryScope(lua_State* L, const char* function, bool cachesCount, uint64_t workAllowance = UINT64_MAX);
    ~CPScriptMemoryScope();
    CPScriptMemoryScope(const CPScriptMemoryScope&) = delete;
    CPScriptMemoryScope& operator=(const CPScriptMemoryScope&) = delete;

    bool WasRefused() const { return m_scope.WasRefused(); }
    CPHeldMemory TakeBuilt() { return m_scope.TakeBuilt(); }
    uint64_t GetWork() const { return m_scope.GetWork(); }

private:
    std::shared_ptr<CPScriptKeptObjects> m_account;
    const char* m_previousCaller = "";
    CPMemoryChargeScope m_scope;
};
