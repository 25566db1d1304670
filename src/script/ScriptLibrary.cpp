#include "script/ScriptLibrary.h"

#include <climits>
#include <cmath>

namespace
{
// The number at arg truncated toward zero, refused unless low <= it < high
// (both powers of two, so the comparisons are exact in double).
lua_Number CheckTruncated(lua_State* L, int arg, lua_Number low, lua_Number high)
{
    const lua_Number value = std::trunc(luaL_checknumber(L, arg));
    if (!(value >= low && value < high))
        luaL_argerror(L, arg, "number out of range");
    return value;
}

constexpr lua_Number kIntegerLimit = lua_Number(lua_Integer(1) << (sizeof(lua_Integer) * CHAR_BIT - 2)) * 2;
constexpr lua_Number kIntLimit = -lua_Number(INT_MIN);
}

int CheckScriptInt(lua_State* L, int arg) { return static_cast<int>(CheckTruncated(L, arg, -kIntLimit, kIntLimit)); }

int OptScriptInt(lua_State* L, int arg, int fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : CheckScriptInt(L, arg);
}

lua_Integer CheckScriptInteger(lua_State* L, int arg)
{
    return static_cast<lua_Integer>(CheckTruncated(L, arg, -kIntegerLimit, kIntegerLimit));
}

lua_Integer OptScriptInteger(lua_State* L, int arg, lua_Integer fallback)
{
    return lua_isnoneornil(L, arg) ? fallback : CheckScriptInteger(L, arg);
}

void WrapLibraryFunction(lua_State* L, int table, const char* name, lua_CFunction function)
{
    lua_getfield(L, table, name);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, table, name);
}

int CallLibraryFunction(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    if (status == 0)
        return lua_gettop(L);
    if (status != LUA_ERRMEM && lua_isstring(L, -1)) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}
