#include "script/ScriptBaseFunctions.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "script/ScriptLibrary.h"
#include "script/ScriptSandbox.h"

namespace
{
// A multiplier of 0 lets a collection step run a whole cycle, and so does
// a large one: a cycle over a full heap after every allocation.
constexpr int kMaxStepMultiplier = 1000;
// strftime for an item of a date's format.
constexpr uint64_t kDateItemCost = 64;

int Select(lua_State* L)
{
    const int count = lua_gettop(L);
    if (lua_type(L, 1) == LUA_TSTRING && *lua_tostring(L, 1) == '#') {
        lua_pushinteger(L, count - 1);
        return 1;
    }
    int i = CheckScriptInt(L, 1);
    if (i < 0)
        i = count + i;
    else if (i > count)
        i = count;
    luaL_argcheck(L, 1 <= i, 1, "index out of range");
    return count - i;
}

// tonumber: 5.1's, with the base read as an int and the digits charged.
int ToNumber(lua_State* L)
{
    const int base = OptScriptInt(L, 2, 10);
    if (base == 10) {
        luaL_checkany(L, 1);
        if (lua_type(L, 1) == LUA_TSTRING)
            ChargeScriptWork(L, lua_objlen(L, 1) / 4 + 1);
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        size_t length = 0;
        const char* digits = luaL_checklstring(L, 1, &length);
        luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
        ChargeScriptWork(L, length / 4 + 1);
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits, &end, base);
        if (end != digits) {
            while (std::isspace(static_cast<unsigned char>(*end)))
                ++end;
            if (*end == '\0') {
                lua_pushnumber(L, static_cast<lua_Number>(value));
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

lua_Number KilobytesInUse(lua_State* L)
{
    return lua_gc(L, LUA_GCCOUNT, 0) + lua_Number(lua_gc(L, LUA_GCCOUNTB, 0)) / 1024;
}

// collectgarbage: 5.1's options, and 5.0's form, a threshold in kilobytes
// (none, or one at or below the memory in use, collects at once).
int CollectGarbage(lua_State* L)
{
    static const char* const options[] = {"stop", "restart", "collect", "count", "step", "setpause", "setstepmul",
                                          nullptr};
    static const int what[] = {LUA_GCSTOP,  LUA_GCRESTART,  LUA_GCCOLLECT,    LUA_GCCOUNT,
                               LUA_GCSTEP,  LUA_GCSETPAUSE, LUA_GCSETSTEPMUL};
    if (lua_isnoneornil(L, 1) || lua_type(L, 1) == LUA_TNUMBER) {
        if (lua_isnoneornil(L, 1) || lua_tonumber(L, 1) <= KilobytesInUse(L))
            CollectScriptGarbage(L);
        return 0;
    }
    const int option = what[luaL_checkoption(L, 1, nullptr, options)];
    const int argument = OptScriptInt(L, 2, 0);
    switch (option) {
    case LUA_GCCOLLECT:
        CollectScriptGarbage(L);
        lua_pushnumber(L, 0);
        return 1;
    case LUA_GCSTEP:
        // A step may finish the whole cycle.
        ChargeScriptCollection(L);
        lua_pushboolean(L, lua_gc(L, LUA_GCSTEP, argument));
        return 1;
    case LUA_GCCOUNT:
        lua_pushnumber(L, KilobytesInUse(L));
        return 1;
    case LUA_GCSETSTEPMUL:
        luaL_argcheck(L, 1 <= argument && argument <= kMaxStepMultiplier, 2, "step multiplier out of range");
        break;
    default:
        break;
    }
    lua_pushnumber(L, lua_gc(L, option, argument));
    return 1;
}

// math.random: 5.1's, with its bounds checked and the width of the interval
// worked out without overflowing an int.
int Random(lua_State* L)
{
    const lua_Number r = lua_Number(std::rand() % RAND_MAX) / lua_Number(RAND_MAX);
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        return 1;
    case 1: {
        const int upper = CheckScriptInt(L, 1);
        luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * upper) + 1);
        return 1;
    }
    case 2: {
        const int lower = CheckScriptInt(L, 1);
        const int upper = CheckScriptInt(L, 2);
        luaL_argcheck(L, lower <= upper, 2, "interval is empty");
        lua_pushnumber(L, std::floor(r * (lua_Number(upper) - lower + 1)) + lower);
        return 1;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
}

// os.date: the library's own, once the time is known to fit and the items
// of the format are charged.
int Date(lua_State* L)
{
    size_t length = 0;
    const char* format = luaL_optlstring(L, 1, "%c", &length);
    if (!lua_isnoneornil(L, 2))
        CheckScriptInteger(L, 2);
    uint64_t items = 0;
    for (const char* p = format; (p = static_cast<const char*>(std::memchr(p, '%', length - size_t(p - format))));
         ++p)
        ++items;
    ChargeScriptWork(L, length + items * kDateItemCost + 1);
    return CallLibraryFunction(L);
}

} // namespace

void InstallScriptBaseFunctions(lua_State* L)
{
    lua_pushcfunction(L, Select);
    lua_setfield(L, LUA_GLOBALSINDEX, "select");
    lua_pushcfunction(L, CollectGarbage);
    lua_setfield(L, LUA_GLOBALSINDEX, "collectgarbage");
    lua_pushcfunction(L, ToNumber);
    lua_setfield(L, LUA_GLOBALSINDEX, "tonumber");
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_MATHLIBNAME);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_OSLIBNAME);
    if (!lua_istable(L, -2) || !lua_istable(L, -1))
        luaL_error(L, "no math or os library");
    lua_pushcfunction(L, Random);
    lua_setfield(L, -3, "random");
    WrapLibraryFunction(L, lua_gettop(L), "date", Date);
    lua_pop(L, 2);
}
