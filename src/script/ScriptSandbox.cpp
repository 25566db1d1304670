#include "script/ScriptSandbox.h"

#include <cstdio>
#include <cstdlib>

#include "core/MessageLog.h"
#include "platform/system/PathResolver.h"

namespace
{

size_t g_memoryLimit = kDefaultScriptMemoryLimit;
uint64_t g_instructionBudget = kDefaultScriptInstructionBudget;

// The count hook runs every this many instructions: often enough to stop a
// loop within a millisecond, rarely enough to cost nothing measurable.
constexpr int kHookInterval = 10000;

// Refusals a script may have logged; a script that tries in a loop would
// otherwise flood the log and stall the game writing it.
constexpr int kMaxLoggedRefusals = 20;

// One per state, passed to Lua as the allocator's user data, so every thread
// of the state reaches it through lua_getallocf.
struct Sandbox
{
    std::string scriptName;
    size_t used = 0;
    size_t limit = 0;
    uint64_t executed = 0;
    uint64_t budget = 0;
    bool overBudget = false;
    int refusalsLogged = 0;
};

// Lua 5.1 frees with nsize 0 and never lets a shrink fail; a growth that
// would pass the cap returns null, which Lua turns into its "not enough
// memory" error in the script that asked.
void* CappedAllocate(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* sandbox = static_cast<Sandbox*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        sandbox->used -= osize;
        return nullptr;
    }
    if (nsize > osize && sandbox->used - osize + nsize > sandbox->limit)
        return nullptr;
    void* grown = std::realloc(ptr, nsize);
    if (!grown)
        return nullptr;
    sandbox->used = sandbox->used - osize + nsize;
    return grown;
}

Sandbox* SandboxOf(lua_State* L)
{
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == CappedAllocate ? static_cast<Sandbox*>(ud) : nullptr;
}

// Logs a refusal with the script's name, up to the limit; the one past it
// says that the rest go unlogged.
void LogRefusal(lua_State* L, const std::string& what)
{
    Sandbox* sandbox = SandboxOf(L);
    const std::string name = sandbox ? sandbox->scriptName : std::string();
    if (sandbox) {
        if (sandbox->refusalsLogged > kMaxLoggedRefusals)
            return;
        if (++sandbox->refusalsLogged > kMaxLoggedRefusals) {
            GetMessageLog()->Print(0, "Script '%s': further refusals are not logged\n", name.c_str());
            return;
        }
    }
    GetMessageLog()->Print(0, "Script '%s': %s\n", name.c_str(), what.c_str());
}

void CountHook(lua_State* L, lua_Debug*)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return;
    sandbox->executed += kHookInterval;
    if (sandbox->executed <= sandbox->budget && !sandbox->overBudget)
        return;
    // From now on every instruction fails, so a pcall in the script cannot
    // swallow the error and carry on looping.
    sandbox->overBudget = true;
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    char text[80];
    std::snprintf(text, sizeof text, "ran more than %llu instructions without yielding",
                  static_cast<unsigned long long>(sandbox->budget));
    luaL_error(L, "%s", text);
}

int RefuseChunk(lua_State* L, const char* chunkName)
{
    // loadstring names a chunk after its text, which here is binary.
    if (chunkName[0] == LUA_SIGNATURE[0])
        chunkName = "=(loadstring)";
    LogRefusal(L, std::string("the precompiled chunk ") + chunkName + " was refused");
    lua_pushfstring(L, "%s: precompiled chunks are refused", chunkName);
    return LUA_ERRSYNTAX;
}

// Pushes the result of a load: the function, or nil and the message.
int PushLoadResult(lua_State* L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int SandboxLoadString(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* chunkName = luaL_optstring(L, 2, text);
    return PushLoadResult(L, LoadScriptChunk(L, text, size, chunkName));
}

// load(reader [, name]): the pieces are joined first, so the signature check
// sees the whole chunk's start.
int SandboxLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    int pieces = 0;
    for (;;) {
        luaL_checkstack(L, 2, "too many pieces");
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1) || (lua_isstring(L, -1) && lua_objlen(L, -1) == 0)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        if (++pieces == 64) {
            lua_concat(L, pieces);
            pieces = 1;
        }
    }
    lua_concat(L, pieces);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    return PushLoadResult(L, LoadScriptChunk(L, text, size, chunkName));
}

// Run once per state through Lua, so the io library's own functions set the
// default input the way a script's io.input would.
const char* const kRestrictions = R"lua(
local io, os = io, os
io.input("/dev/null")
io.stdin = io.input()
os.execute, os.exit, os.getenv, os.tmpname, os.setlocale = nil, nil, nil, nil, nil
io.popen = nil
)lua";

} // namespace

lua_State* NewSandboxedState(const std::string& scriptName)
{
    auto* sandbox = new Sandbox;
    sandbox->scriptName = scriptName;
    sandbox->limit = g_memoryLimit;
    sandbox->budget = g_instructionBudget;
    lua_State* L = lua_newstate(CappedAllocate, sandbox);
    if (!L)
        delete sandbox;
    return L;
}

void CloseSandboxedState(lua_State* L)
{
    if (!L)
        return;
    Sandbox* sandbox = SandboxOf(L);
    lua_close(L);
    delete sandbox;
}

void RestrictScriptLibraries(lua_State* L)
{
    if (luaL_loadbuffer(L, kRestrictions, std::char_traits<char>::length(kRestrictions), "=sandbox") != 0)
        lua_error(L);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, SandboxLoadString);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
    lua_pushcfunction(L, SandboxLoad);
    lua_setfield(L, LUA_GLOBALSINDEX, "load");
}

int LoadScriptChunk(lua_State* L, const char* data, size_t size, const char* chunkName)
{
    if (size > 0 && data[0] == LUA_SIGNATURE[0])
        return RefuseChunk(L, chunkName);
    return luaL_loadbuffer(L, data, size, chunkName);
}

bool CheckScriptPath(lua_State* L, const char* path)
{
    if (path && IsInsideGameFolder(path))
        return true;
    LogRefusal(L, std::string("\"") + (path ? path : "") + "\" is outside the game folder; refused");
    return false;
}

void BeginScriptResumption(lua_State* thread)
{
    Sandbox* sandbox = SandboxOf(thread);
    if (!sandbox)
        return;
    sandbox->executed = 0;
    sandbox->overBudget = false;
    lua_sethook(thread, CountHook, LUA_MASKCOUNT, kHookInterval);
}

std::string ScriptNameOfState(lua_State* L)
{
    Sandbox* sandbox = SandboxOf(L);
    return sandbox ? sandbox->scriptName : std::string();
}

size_t SetScriptMemoryLimit(size_t bytes)
{
    const size_t previous = g_memoryLimit;
    g_memoryLimit = bytes;
    return previous;
}

uint64_t SetScriptInstructionBudget(uint64_t instructions)
{
    const uint64_t previous = g_instructionBudget;
    g_instructionBudget = instructions;
    return previous;
}
