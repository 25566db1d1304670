#pragma once
// The base, math and os functions whose arguments or cost a script could
// make unbounded, for the sandboxed states: select, tonumber and
// math.random refuse counts and bounds past an int (5.1 wraps them, and its
// random overflows); collectgarbage (which also takes 5.0's threshold)
// charges a collection by the heap it walks and refuses a step multiplier
// that would make every step a whole collection; os.date charges its format
// and refuses a time past time_t.
#include <lua5.1/lua.hpp>

// Replaces the functions in the globals and the math and os libraries.
// Raises a Lua error when a library is missing.
void InstallScriptBaseFunctions(lua_State* L);
