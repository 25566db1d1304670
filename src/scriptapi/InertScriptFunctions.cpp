#include "scriptapi/InertScriptFunctions.h"

#include "scriptapi/ScriptArguments.h"

namespace
{
int SaveLog(lua_State* L)
{
    ArgString(L, 1);
    return 0;
}

int SetLensFlare(lua_State* L)
{
    ArgFloat(L, 1);
    ArgFloat(L, 2);
    ArgFloat(L, 3);
    return 0;
}

// SetBrightness and DumpAIInfo.
int DoNothing(lua_State*) { return 0; }

int IsInTable(lua_State* L)
{
    ArgFloat(L, 1);
    PushFlag(L, false);
    return 1;
}

// Handing back whatever lies on top of the stack would give the caller its
// own last argument, or this function when it passed none; a count is what
// the name promises. No level exists to have opponents, so the count is 0.
int GetAICount(lua_State* L)
{
    PushNumber(L, 0);
    return 1;
}

// Hands back its argument (nil when there is none) rather than whatever
// lies on top of the stack.
int AddScore(lua_State* L)
{
    lua_pushvalue(L, 1);
    return 1;
}

constexpr GameScriptFunction kFunctions[] = {
    {"SaveLog", SaveLog},     {"SetLensFlare", SetLensFlare}, {"SetBrightness", DoNothing},
    {"DumpAIInfo", DoNothing}, {"IsInTable", IsInTable},       {"GetAICount", GetAICount},
    {"AddScore", AddScore},
};
}

std::span<const GameScriptFunction> GetInertScriptFunctions() { return kFunctions; }
