// What the script limits cost: a loop of plain instructions resumed in a
// state with no hook beside the sandbox's (count hook every 1,000
// instructions, reading the clock), and the scripts' bounded string
// functions beside Lua's own on the patterns game scripts use.
#include <benchmark/benchmark.h>

#include <string>

#include <lua5.1/lua.hpp>

#include "script/ScriptSandbox.h"
#include "script/ScriptStrings.h"

namespace
{

const char* const kLoop = "local sum = 0 for i = 1, 100000 do sum = sum + i % 7 end return sum";

// One resumption of the loop on a fresh coroutine of L.
void ResumeLoop(lua_State* L, bool sandboxed)
{
    lua_State* thread = lua_newthread(L);
    luaL_loadstring(thread, kLoop);
    if (sandboxed)
        ResumeScript(thread);
    else
        lua_resume(thread, 0);
    lua_pop(L, 1);
}

void LoopWithoutHook(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (auto _ : state)
        ResumeLoop(L, false);
    state.SetItemsProcessed(state.iterations() * 100000);
    lua_close(L);
}

void LoopInTheSandbox(benchmark::State& state)
{
    lua_State* L = NewSandboxedState("bench");
    luaL_openlibs(L);
    for (auto _ : state)
        ResumeLoop(L, true);
    state.SetItemsProcessed(state.iterations() * 100000);
    CloseSandboxedState(L);
}

// string.<function> over a line of a game text file, called from Lua.
void Strings(benchmark::State& state, bool bounded, const char* call)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (bounded)
        InstallScriptStringFunctions(L);
    const std::string chunk = std::string("local line = 'car_3 = \"Red Arrow\", speed 240, armour 55, price 12000' "
                                          "return function() ") +
                              call + " end";
    luaL_loadstring(L, chunk.c_str());
    lua_call(L, 0, 1);
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 0);
    }
    lua_close(L);
}

constexpr const char* kCapture = "string.match(line, '^(%w+)%s*=%s*\"([^\"]*)\",%s*speed%s+(%d+)')";
constexpr const char* kGsub = "string.gsub(line, '%d+', function(n) return n * 2 end)";
constexpr const char* kGmatch = "for word in string.gmatch(line, '%a+') do end";
constexpr const char* kPlainFind = "string.find(line, 'price', 1, true)";

} // namespace

BENCHMARK(LoopWithoutHook);
BENCHMARK(LoopInTheSandbox);
BENCHMARK_CAPTURE(Strings, MatchCaptures_Lua, false, kCapture);
BENCHMARK_CAPTURE(Strings, MatchCaptures_Bounded, true, kCapture);
BENCHMARK_CAPTURE(Strings, GsubFunction_Lua, false, kGsub);
BENCHMARK_CAPTURE(Strings, GsubFunction_Bounded, true, kGsub);
BENCHMARK_CAPTURE(Strings, GmatchWords_Lua, false, kGmatch);
BENCHMARK_CAPTURE(Strings, GmatchWords_Bounded, true, kGmatch);
BENCHMARK_CAPTURE(Strings, PlainFind_Lua, false, kPlainFind);
BENCHMARK_CAPTURE(Strings, PlainFind_Bounded, true, kPlainFind);
