#pragma once
// The string functions whose cost a script could make unbounded, for the
// sandboxed states: find, match, gmatch (also as gfind), gsub and rep. They
// take Lua 5.1's patterns and give its results, but the matcher recurses at
// most kMaxPatternDepth levels (5.1's own recurses once per pattern item and
// overflows the C stack on a long pattern of optional items), a call takes
// at most kMaxMatchSteps steps, every step counts against the script's
// instruction budget and wall clock, and rep refuses a result larger than
// the memory the script has left before it starts. sub, byte, char, upper,
// lower, reverse, format and dump give 5.1's results too, with their bytes
// charged to the budget; every count and position must fit its type (see
// ScriptLibrary.h). A limit fails the call with a Lua error the script sees.
#include <cstdint>

#include <lua5.1/lua.hpp>

constexpr int kMaxPatternDepth = 200;
constexpr uint64_t kMaxMatchSteps = uint64_t(1) << 24;

// Replaces the functions in the global string table. Raises a Lua error
// when the state has no string table (or no memory left), as the library
// openers do.
void InstallScriptStringFunctions(lua_State* L);
