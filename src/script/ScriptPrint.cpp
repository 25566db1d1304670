#include "script/ScriptPrint.h"

#include <lua5.1/lua.hpp>

#include <cstdint>
#include <string>

#include "core/MessageLog.h"
#include "script/ScriptSandbox.h"
#include "script/ScriptTables.h"

namespace
{
// The log may go to a terminal, which takes tens of nanoseconds a byte: a
// byte printed costs the budget as much.
constexpr uint64_t kPrintCostPerByte = 16;
// The line's buffer is kept between calls, unless a huge line grew it.
constexpr size_t kKeptLineCapacity = 64 * 1024;

// Like the standard print: every argument through tostring, tab-separated.
// The texts replace the arguments and are charged before the line is built,
// so no error can leave the function while the line exists.
int PrintAtLevel(lua_State* L, int level)
{
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    uint64_t bytes = 1;
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        bytes += lua_objlen(L, -1) + 1;
        lua_replace(L, i);
    }
    ChargeScriptWork(L, bytes * kPrintCostPerByte);
    static std::string line;
    line.clear();
    for (int i = 1; i <= n; ++i) {
        size_t length = 0;
        const char* text = lua_type(L, i) == LUA_TSTRING ? lua_tolstring(L, i, &length) : nullptr;
        if (i > 1)
            line += '\t';
        if (text)
            line.append(text, length);
    }
    GetMessageLog()->PrintText(level, line);
    if (line.capacity() > kKeptLineCapacity)
        std::string().swap(line);
    return 0;
}

int ScriptPrint(lua_State* L) { return PrintAtLevel(L, 0); }
// The same line as a developer's trace: on the terminal only with
// KOVRANT_LOG_DEBUG=1.
int ScriptDebugPrint(lua_State* L) { return PrintAtLevel(L, kLogDebug); }

const luaL_Reg kPrintTable[] = {{"print", ScriptPrint}, {"DebugPrint", ScriptDebugPrint}, {nullptr, nullptr}};
}

void RegisterScriptPrint()
{
    static bool registered = false;
    if (!registered) {
        RegisterScriptTable(kEngineAdditionsOrder, kPrintTable);
        registered = true;
    }
}
