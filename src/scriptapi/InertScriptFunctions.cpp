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

// Hands back its argument (nil when there is none) rather than whatever
// lies on top of the stack.
int AddScore(lua_State* L)
{
    lua_pushvalue(L, 1);
    return 1;
}

constexpr GameScriptFunction kFunctions[] = {
    {"SaveLog", SaveLog},     {"SetLensFlare", SetLensFlare}, {"SetBrightness", DoNothing},
    {"DumpAIInfo", DoNothing}, {"IsInTable", IsInTable},       {"AddScore", AddScore},
};
}

std::span<const GameScriptFunction> GetInertScriptFunctions() { return kFunctions; }
