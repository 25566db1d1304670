// The scripts' bounded string functions against Lua's own: every case gives
// the same results and the same errors in both, and the cases Lua's own
// cannot survive fail with an error instead.
#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include <chrono>
#include <string>

#include "script/ScriptStrings.h"

namespace
{

// Runs "return <expression>" and describes every result (or the error).
std::string Evaluate(lua_State* L, const std::string& expression)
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

class StringFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lua = luaL_newstate();
        luaL_openlibs(lua);
        bounded = luaL_newstate();
        luaL_openlibs(bounded);
        InstallScriptStringFunctions(bounded);
        // Collects every result of an iterator, for gmatch.
        const char* collect = "function all(...) local t = {} for a, b in ... do t[#t + 1] = tostring(a) .. "
                              "(b and ('/' .. tostring(b)) or '') end return table.concat(t, ',') end";
        for (lua_State* L : {lua, bounded})
            ASSERT_EQ(luaL_dostring(L, collect), 0);
    }
    void TearDown() override
    {
        lua_close(lua);
        lua_close(bounded);
    }
    lua_State* lua = nullptr;
    lua_State* bounded = nullptr;
};

TEST_F(StringFunctionsTest, GiveTheSameResultsAndErrorsAsLuasOwn)
{
    const char* const cases[] = {
        // find: plain, init, specials, anchors, captures
        "string.find('hello world', 'o w')", "string.find('hello', 'l', 4)", "string.find('hello', 'l', -1)",
        "string.find('hello', 'h', -100)", "string.find('abc', '', 10)", "string.find('abc', '', 4)",
        "string.find('a.b', '.', 1, true)", "string.find('a+b', '+', 1, true)", "string.find('abc', 'b', 1, 1)",
        "string.find('', '')", "string.find('aaa', 'a-', 2)", "string.find('hello', '^h')", "string.find('hello', '^e')",
        "string.find('hello', 'o$')", "string.find('he$llo', 'e$l')", "string.find('a^b', 'a^b')",
        "string.find('key = value', '(%w+)%s*=%s*(%w+)')", "string.find('abc', '()b()')",
        "string.find('a\\0b', 'a\\0b')", "string.find('a\\0b*', '\\0b*')", "string.find('xa\\0b', 'a%zb')",
        "string.find(12345, 34)", "string.find('x', 'x', 1.9)",
        // match: classes, sets, ranges, quantifiers
        "string.match('  trim  ', '^%s*(.-)%s*$')", "string.match('2024-01-31', '(%d+)-(%d+)-(%d+)')",
        "string.match('Hello World', '%u%l+')", "string.match('x=1, y=22', 'y=(%d+)')",
        "string.match('abc123', '[%a]+')", "string.match('abc123', '[^%a]+')", "string.match('a-z', '[a%-z]+')",
        "string.match(']]x', '[]]+')", "string.match('^^x', '[^^]')", "string.match('hex ff0A', '%x+$')",
        "string.match('punct!?', '%p+')", "string.match('tab\\tend', '%c')", "string.match('AbC', '%U')",
        "string.match('a1_', '%W')", "string.match('abc', '.-b')", "string.match('aaab', 'a*')",
        "string.match('aaab', 'a+b')", "string.match('b', 'a?b')", "string.match('ab', 'a?b')",
        "string.match('x', '')", "string.match('abc', 'b', 3)", "string.match('abc', '()', 4)",
        "string.match('f(a(b)c)d', '%b()')", "string.match('f(a(b c', '%b()')", "string.match('THE (quick) fox', '%f[%a]%a+')",
        "string.match('hello hello', '(h%a+) %1')", "string.match('ab ab', '(a)(b) %1%2')", "string.match('x', '(x)%0')",
        "string.match('abc', '((a)(b))')", "string.match('[[x]]', '%[%[(.*)%]%]')",
        "string.match('\\200\\201', '[\\128-\\255]+')", "string.match('caf\\233', '%a+')",
        // malformed patterns
        "string.find('a', '%')", "string.find('a', '[a')", "string.find('a', '[^')", "string.find('a', '%b')",
        "string.find('a', '%ba')", "string.find('a', '(a')", "string.find('a', 'a)')", "string.find('a', '%1')",
        "string.find('a', '(a%1)')", "string.find('a', '%f')", "string.find('a', '%fa')",
        "string.find('a', string.rep('()', 33))", "string.match('a', '(()')", "string.find('aa', '(a)%2')",
        // gmatch and gfind
        "all(string.gmatch('one two  three', '%a+'))", "all(string.gmatch('k=v, a=b', '(%w+)=(%w+)'))",
        "all(string.gmatch('abc', ''))", "all(string.gmatch('abc', 'x*'))", "all(string.gmatch('^a^', '^'))",
        "all(string.gmatch('a1b2', '()%d'))", "all(string.gfind('x y', '%a'))", "string.gmatch('x')",
        // gsub
        "string.gsub('hello world', 'o', '0')", "string.gsub('hello', '', '-')", "string.gsub('hello', 'l', 'L', 1)",
        "string.gsub('hello', 'l', 'L', 0)", "string.gsub('hello', 'l', 'L', -1)", "string.gsub('abc', '^a', 'X')",
        "string.gsub('aaa', '^a', 'X')", "string.gsub('abc', '%w', '%0%0')", "string.gsub('abc', '(%w)', '%1-')",
        "string.gsub('abc', 'b', '%%')", "string.gsub('abc', 'b', '100%')", "string.gsub('abc', 'b', '%x')",
        "string.gsub('abc', 'b', '%2')", "string.gsub('a=1', '(%w)=(%w)', '%2=%1')",
        "string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})", "string.gsub('a b', '%w', {a = false})",
        "string.gsub('a b', '%w', string.upper)", "string.gsub('a b', '%w', function(c) return nil end)",
        "string.gsub('a b', '(%w)', function(c) return c .. c end)", "string.gsub('abc', '()', '%1')",
        "string.gsub('abc', 'b', 5)", "string.gsub('abc', 'b', true)", "string.gsub('abc', 'b', {b = {}})",
        "string.gsub('abc', 'b', function() return {} end)", "string.gsub('x', 'x', function() error('inner') end)",
        "string.gsub('', '', 'e')", "string.gsub('abc', '.-', '-')", "string.gsub('hello world', '(o)', '[%1]', 1.5)",
        // rep
        "string.rep('ab', 3)", "string.rep('ab', 0)", "string.rep('ab', -2)", "string.rep('', 5)",
        "#string.rep('xyz', 10000)", "string.rep('xyz', 10001) == ('xyz'):rep(5000) .. ('xyz'):rep(5001)",
        "#string.rep(string.rep('q', 9000), 3)", "string.rep('x', 2.7)", "string.rep()", "string.rep('x')",
        // methods through the string metatable
        "('a,b'):find(',')", "('x1y2'):gsub('%d', '#')", "('key'):match('k(e)y')", "('ab'):rep(2)",
    };
    for (const char* expression : cases)
        EXPECT_EQ(Evaluate(bounded, expression), Evaluate(lua, expression)) << expression;
}

TEST_F(StringFunctionsTest, PatternsLuasOwnCannotSurviveFailWithAnError)
{
    const struct
    {
        const char* what;
        const char* expression;
        const char* error;
    } cases[] = {
        {"many optional items (5.1 recurses once per item)", "string.find(string.rep('a', 1000000), string.rep('a?', 1000000))", "pattern too complex"},
        {"exponential backtracking", "string.find(string.rep('a', 3000), '.-.-.-.-.-.-b')", "pattern too complex"},
        {"a huge set tried at every position", "string.gsub(string.rep('b', 20000), '[' .. string.rep('a', 20000) .. ']', '')",
         "pattern too complex"},
        {"backtracking in every iteration", "all(string.gmatch(string.rep('a', 3000), 'a*a*a*a*b'))",
         "pattern too complex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string result = Evaluate(bounded, c.expression);
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
    }
    // Lua's own takes seconds over this; the bounded one does nothing.
    EXPECT_EQ(Evaluate(bounded, "string.rep('', 2^31 - 1)"), "string:");
    // The script can catch the error and go on.
    EXPECT_EQ(Evaluate(bounded, "pcall(string.find, ('a'):rep(1000), ('a?'):rep(1000)), string.find('abc', 'b')"),
              "boolean | number:2 | number:2");
}

} // namespace
