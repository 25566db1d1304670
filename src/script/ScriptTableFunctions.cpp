#include "script/ScriptTableFunctions.h"

#include <climits>
#include <cstdint>

#include "script/ScriptLibrary.h"
#include "script/ScriptSandbox.h"

// Every function here may raise a Lua error (a longjmp) at any step, so none
// holds anything that needs a destructor.
namespace
{
// What an element or a comparison costs, in instructions: about what the
// same time runs of the virtual machine.
constexpr uint64_t kElementCost = 8;
constexpr uint64_t kComparisonCost = 10;

// Registry key of the size function SetScriptTableSize was given.
char kSizeKey;

// The end at index arg: as given, or else the table's size (the table is at
// index 1); either refused past an int as argument arg.
int EndArgument(lua_State* L, int arg)
{
    if (lua_isnoneornil(L, arg)) {
        lua_settop(L, arg);
        lua_pushlightuserdata(L, &kSizeKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushinteger(L, static_cast<lua_Integer>(lua_objlen(L, 1)));
        } else {
            lua_pushvalue(L, 1);
            lua_call(L, 1, 1);
        }
        lua_replace(L, arg);
    }
    return CheckScriptInt(L, arg);
}

int Unpack(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int first = OptScriptInt(L, 2, 1);
    const int last = EndArgument(L, 3);
    if (first > last)
        return 0;
    const int64_t count = int64_t(last) - first + 1;
    if (count >= INT_MAX || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    ChargeScriptWork(L, static_cast<uint64_t>(count));
    for (int64_t i = first; i <= last; ++i)
        lua_rawgeti(L, 1, static_cast<int>(i));
    return static_cast<int>(count);
}

void AddField(lua_State* L, luaL_Buffer* b, int i)
{
    lua_rawgeti(L, 1, i);
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), i);
    ChargeScriptWork(L, kElementCost + lua_objlen(L, -1) / 16);
    luaL_addvalue(b);
}

int Concat(lua_State* L)
{
    size_t separatorLength = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
    luaL_checktype(L, 1, LUA_TTABLE);
    int i = OptScriptInt(L, 3, 1);
    const int last = EndArgument(L, 4);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; i < last; ++i) {
        AddField(L, &b, i);
        luaL_addlstring(&b, separator, separatorLength);
    }
    if (i == last)
        AddField(L, &b, i);
    luaL_pushresult(&b);
    return 1;
}

// --- sort: Lua 5.1's quicksort, every comparison charged ---

void Set2(lua_State* L, int i, int j)
{
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

// Whether the value at a sorts before the one at b (both negative indices),
// by the function at index 2 or by "<".
bool SortsBefore(lua_State* L, int a, int b)
{
    ChargeScriptWork(L, kComparisonCost);
    if (lua_isnil(L, 2))
        return lua_lessthan(L, a, b) != 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    const bool before = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return before;
}

void SortRange(lua_State* L, int lo, int up)
{
    while (lo < up) {
        // Order a[lo], a[(lo+up)/2] and a[up].
        lua_rawgeti(L, 1, lo);
        lua_rawgeti(L, 1, up);
        if (SortsBefore(L, -1, -2))
            Set2(L, lo, up);
        else
            lua_pop(L, 2);
        if (up - lo == 1)
            break;
        int i = lo + (up - lo) / 2;
        lua_rawgeti(L, 1, i);
        lua_rawgeti(L, 1, lo);
        if (SortsBefore(L, -2, -1)) {
            Set2(L, i, lo);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, 1, up);
            if (SortsBefore(L, -1, -2))
                Set2(L, i, up);
            else
                lua_pop(L, 2);
        }
        if (up - lo == 2)
            break;
        // The pivot goes to a[up-1]; a[lo] <= P == a[up-1] <= a[up].
        lua_rawgeti(L, 1, i);
        lua_pushvalue(L, -1);
        lua_rawgeti(L, 1, up - 1);
        Set2(L, i, up - 1);
        i = lo;
        int j = up - 1;
        for (;;) {
            // Invariant: a[lo..i] <= P <= a[j..up].
            while (lua_rawgeti(L, 1, ++i), SortsBefore(L, -1, -2)) {
                if (i > up)
                    luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            while (lua_rawgeti(L, 1, --j), SortsBefore(L, -3, -1)) {
                if (j < lo)
                    luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            if (j < i) {
                lua_pop(L, 3);
                break;
            }
            Set2(L, i, j);
        }
        lua_rawgeti(L, 1, up - 1);
        lua_rawgeti(L, 1, i);
        Set2(L, up - 1, i);
        // a[lo..i-1] <= a[i] == P <= a[i+1..up]: sort the smaller part by
        // recursion (so the depth stays logarithmic), the larger here.
        if (i - lo < up - i) {
            j = lo;
            i = i - 1;
            lo = i + 2;
        } else {
            j = i + 1;
            i = up;
            up = j - 2;
        }
        SortRange(L, j, i);
    }
}

int Sort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int count = static_cast<int>(lua_objlen(L, 1));
    luaL_checkstack(L, 40, "");
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    SortRange(L, 1, count);
    return 0;
}

int Maxn(lua_State* L)
{
    lua_Number largest = 0;
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        ChargeScriptWork(L, kElementCost);
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number key = lua_tonumber(L, -1);
            if (key > largest)
                largest = key;
        }
    }
    lua_pushnumber(L, largest);
    return 1;
}

// The function may be the library's own (no instruction of the script runs
// for it), so every element is charged.
int Foreach(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        ChargeScriptWork(L, kElementCost);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 2);
    }
    return 0;
}

} // namespace

void SetScriptTableSize(lua_State* L)
{
    lua_pushlightuserdata(L, &kSizeKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void InstallScriptTableFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"concat", Concat}, {"sort", Sort}, {"maxn", Maxn}, {"foreach", Foreach},
    };
    lua_pushcfunction(L, Unpack);
    lua_setfield(L, LUA_GLOBALSINDEX, "unpack");
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
    if (!lua_istable(L, -1))
        luaL_error(L, "no table library");
    for (const luaL_Reg& function : functions) {
        lua_pushcfunction(L, function.func);
        lua_setfield(L, -2, function.name);
    }
    lua_pop(L, 1);
}
