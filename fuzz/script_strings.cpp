// Fuzz target: the scripts' bounded string functions against Lua's own. The
// bytes are a subject, a pattern, a replacement and an init position, cut at
// the first three 0xFF bytes (the parts may hold zeros). find, match, gmatch
// and gsub run on the bounded functions; whenever they finish within their
// limits, Lua's own functions (which take the same steps, so they cannot
// crash there) run too and must give exactly the same results or error. So
// must sub, byte, upper, lower, reverse and format (the pattern as the
// format), unless the bounded format refused a number past its type.
#include "FuzzSupport.h"

#include <lua5.1/lua.hpp>

#include <string>
#include <vector>

#include "script/ScriptStrings.h"

namespace
{

lua_State* NewState(bool bounded)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (bounded)
        InstallScriptStringFunctions(L);
    return L;
}

// Every result of the call at the top (function and arguments pushed), or
// the error text, as one string.
std::string Call(lua_State* L, int arguments)
{
    const int base = lua_gettop(L) - arguments - 1;
    std::string out;
    if (lua_pcall(L, arguments, LUA_MULTRET, 0) != 0) {
        out = std::string("error:") + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
    } else {
        for (int i = base + 1; i <= lua_gettop(L); ++i) {
            out += lua_typename(L, lua_type(L, i));
            size_t length = 0;
            if (const char* text = lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER
                                       ? lua_tolstring(L, i, &length)
                                       : nullptr)
                out.append(":").append(text, length);
            out += '\n';
        }
    }
    lua_settop(L, base);
    return out;
}

void PushString(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

void PushFunction(lua_State* L, const char* function)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    lua_getfield(L, -1, function);
    lua_remove(L, -2);
}

// One function of the string table over the parts; gmatch is walked for at
// most 64 matches.
std::string Run(lua_State* L, const std::string& function, const std::vector<std::string>& parts, int init)
{
    PushFunction(L, function.c_str());
    PushString(L, parts[0]);
    PushString(L, parts[1]);
    if (function == "gsub") {
        PushString(L, parts[2]);
        lua_pushinteger(L, init);
        return Call(L, 4);
    }
    if (function != "gmatch") {
        lua_pushinteger(L, init);
        return Call(L, 3);
    }
    if (lua_pcall(L, 2, 1, 0) != 0) {
        std::string error = std::string("error:") + lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    std::string all;
    for (int i = 0; i < 64; ++i) {
        lua_pushvalue(L, -1);
        const std::string step = Call(L, 0);
        all += step + ";";
        if (step.empty() || step.rfind("error:", 0) == 0)
            break;
    }
    lua_pop(L, 1);
    return all;
}

std::string Rep(lua_State* L, const std::string& piece, int times)
{
    PushFunction(L, "rep");
    PushString(L, piece);
    lua_pushinteger(L, times);
    return Call(L, 2);
}

bool HitALimit(const std::string& result) { return result.find("pattern too complex") != std::string::npos; }

// function(arguments...) from the string table, the arguments pushed by push
// (which returns their count).
template <class Push> std::string CallString(lua_State* L, const char* function, Push push)
{
    PushFunction(L, function);
    return Call(L, push(L));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* lua = NewState(false);
    static lua_State* bounded = NewState(true);
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && parts.size() < 4)
            parts.emplace_back();
        else
            parts.back().push_back(static_cast<char>(data[i]));
    }
    while (parts.size() < 4)
        parts.emplace_back();
    const int init = parts[3].empty() ? 1 : static_cast<int8_t>(parts[3][0]);
    for (const char* function : {"find", "match", "gmatch", "gsub"}) {
        const std::string mine = Run(bounded, function, parts, init);
        if (HitALimit(mine))
            continue;
        FUZZ_CHECK(mine == Run(lua, function, parts, init));
    }
    // sub and byte between positions from the bytes, the byte functions, and
    // format with the pattern part as the format: where Lua's own would cast
    // a number past its type, the bounded one refuses it.
    for (const char* function : {"sub", "byte"}) {
        auto push = [&](lua_State* L) {
            PushString(L, parts[0]);
            lua_pushinteger(L, init);
            lua_pushinteger(L, -init / 2);
            return 3;
        };
        FUZZ_CHECK(CallString(bounded, function, push) == CallString(lua, function, push));
    }
    for (const char* function : {"upper", "lower", "reverse"}) {
        auto push = [&](lua_State* L) {
            PushString(L, parts[0]);
            return 1;
        };
        FUZZ_CHECK(CallString(bounded, function, push) == CallString(lua, function, push));
    }
    auto format = [&](lua_State* L) {
        PushString(L, parts[1]);
        PushString(L, parts[0]);
        lua_pushinteger(L, init);
        lua_pushnumber(L, init * 1e17);
        PushString(L, parts[2]);
        return 5;
    };
    const std::string formatted = CallString(bounded, "format", format);
    if (formatted.find("number out of range") == std::string::npos)
        FUZZ_CHECK(formatted == CallString(lua, "format", format));
    // rep of the pattern part, a few times over, is what Lua's gives.
    for (int times : {-1, 0, 1, 3, 1000})
        FUZZ_CHECK(Rep(bounded, parts[1], times) == Rep(lua, parts[1], times));
    lua_gc(lua, LUA_GCCOLLECT, 0);
    lua_gc(bounded, LUA_GCCOLLECT, 0);
    return 0;
}
