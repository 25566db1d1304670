#pragma once
// Two states, one with Lua's own library and one with the sandbox's
// functions, and a description of what a Lua expression gives in a state, so
// the two can be compared case by case.
#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include <string>

// Runs "return <expression>" and describes every result (or the error).
inline std::string Evaluate(lua_State* L, const std::string& expression)
{
    const std::string chunk = "return " + expression;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "case") != 0) {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "compile error: " + error;
    }
    const int base = lua_gettop(L) - 1;
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_settop(L, base);
        return "error: " + error;
    }
    std::string results;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
        results += i > base + 1 ? " | " : "";
        results += lua_typename(L, lua_type(L, i));
        if (lua_isstring(L, i)) {
            size_t length = 0;
            const char* text = lua_tolstring(L, i, &length);
            results += ":" + std::string(text, length);
        }
    }
    lua_settop(L, base);
    return results;
}

class AgainstLuasOwnTest : public ::testing::Test
{
protected:
    // Puts the sandbox's functions into the bounded state.
    virtual void Install(lua_State* L) = 0;
    // Lua code both states run first (helpers the cases call).
    virtual const char* Helpers() const = 0;

    void SetUp() override
    {
        lua = luaL_newstate();
        luaL_openlibs(lua);
        bounded = luaL_newstate();
        luaL_openlibs(bounded);
        Install(bounded);
        for (lua_State* L : {lua, bounded})
            ASSERT_EQ(luaL_dostring(L, Helpers()), 0);
    }
    void TearDown() override
    {
        lua_close(lua);
        lua_close(bounded);
    }
    lua_State* lua = nullptr;
    lua_State* bounded = nullptr;
};
