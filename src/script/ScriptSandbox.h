#pragma once
// What keeps a script, which is data a player may download, inside its own
// state: a memory cap per state, an instruction budget per resumption, no
// shell or process functions, no precompiled chunks, and file names only
// inside the game folder. Each breach ends or refuses only the script that
// made it, with a log line naming the script.
#include <cstddef>
#include <cstdint>
#include <string>

#include <lua5.1/lua.hpp>

// A fresh state whose every allocation counts against the memory cap. The
// name is the script's, for the log. Null when even that fails.
lua_State* NewSandboxedState(const std::string& scriptName);
// Closes a state made by NewSandboxedState and frees its bookkeeping.
void CloseSandboxedState(lua_State* L);

// After the standard libraries are opened, before the prelude: takes away
// os.execute, os.exit, os.getenv, os.tmpname, os.setlocale and io.popen,
// gives loadstring and load that refuse precompiled chunks, and points the
// default input at an empty stream (reading the game's standard input would
// stop the game). Raises a Lua error on failure: call it protected.
void RestrictScriptLibraries(lua_State* L);

// luaL_loadbuffer for script text: a chunk that starts with the bytecode
// signature is refused (LUA_ERRSYNTAX with a message naming the chunk) and
// logged with the script's name.
int LoadScriptChunk(lua_State* L, const char* data, size_t size, const char* chunkName);

// True when a script may use the game path: not absolute, no drive letter
// and no ".." component. Otherwise logs a line naming the script and the
// path, pushes nothing and returns false.
bool CheckScriptPath(lua_State* L, const char* path);

// Arms the instruction budget on the script's coroutine for one resumption.
// A resumption that runs past it without yielding fails with an error.
void BeginScriptResumption(lua_State* thread);

// The name given to NewSandboxedState for this state (or any of its
// threads); "" for a state made otherwise.
std::string ScriptNameOfState(lua_State* L);

// The limits new states get; tests lower them.
constexpr size_t kDefaultScriptMemoryLimit = size_t(64) << 20;
constexpr uint64_t kDefaultScriptInstructionBudget = 100'000'000;
size_t SetScriptMemoryLimit(size_t bytes);              // returns the previous limit
uint64_t SetScriptInstructionBudget(uint64_t instructions); // returns the previous budget
