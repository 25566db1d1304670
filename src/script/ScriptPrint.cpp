#include "script/ScriptPrint.h"

#include <lua5.1/lua.hpp>

#include <string>

#include "core/MessageLog.h"
#include "script/ScriptTables.h"

namespace
{
// Like the standard print: every argument through tostring, tab-separated.
int ScriptPrint(lua_State* L)
{
    int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    // The line is built in a kept buffer, taken for the call (a print from a
    // __tostring inside it gets a new one) and handed back after it.
    static std::string kept;
    std::string line;
    line.swap(kept);
    line.clear();
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (i > 1)
            line += '\t';
        if (text)
            line.append(text, length);
        lua_pop(L, 1);
    }
    GetMessageLog()->PrintText(0, line);
    kept.swap(line);
    return 0;
}

const luaL_Reg kPrintTable[] = {{"print", ScriptPrint}, {nullptr, nullptr}};
}

void RegisterScriptPrint()
{
    static bool registered = false;
    if (!registered) {
        RegisterScriptTable(kEngineAdditionsOrder, kPrintTable);
        registered = true;
    }
}
