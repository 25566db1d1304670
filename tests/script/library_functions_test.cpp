// The sandbox's table, base, math and os functions against Lua's own: within
// the types' ranges every case gives the same results and errors (sort is
// Lua's algorithm, so even equal elements end in the same order), and the
// counts, positions and codes Lua's own wraps or overflows on are refused.
#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include <string>

#include "AgainstLuasOwn.h"
#include "script/ScriptBaseFunctions.h"
#include "script/ScriptStrings.h"
#include "script/ScriptTableFunctions.h"

namespace
{

class LibraryFunctionsTest : public AgainstLuasOwnTest
{
protected:
    void Install(lua_State* L) override
    {
        InstallScriptStringFunctions(L);
        InstallScriptTableFunctions(L);
        InstallScriptBaseFunctions(L);
    }
    // A table of n pseudo-random keys in 0..range-1 (many equal), each with
    // its index: sorting by key shows where equal keys end up.
    const char* Helpers() const override
    {
        return "function records(n, range) local t, x = {}, 12345 for i = 1, n do "
               "x = (x * 1103515245 + 12345) % 2147483648 t[i] = {key = x % range, id = i} end return t end\n"
               "function ids(t) local s = {} for i = 1, #t do s[i] = t[i].id end return table.concat(s, ',') end\n"
               "function numbers(n, range) local t = {} for i, r in ipairs(records(n, range)) do t[i] = r.key end "
               "return t end\n"
               "function sorted(t, f) table.sort(t, f) return table.concat(t, ',') end\n";
    }
};

TEST_F(LibraryFunctionsTest, GiveTheSameResultsAndErrorsAsLuasOwn)
{
    const char* const cases[] = {
        // unpack
        "unpack({1, 2, 3})", "unpack({1, 2, 3}, 2)", "unpack({1, 2, 3}, 2, 5)", "unpack({1, 2, 3}, 3, 1)",
        "unpack({1, 2, 3}, -1, 1)", "unpack({}, 1, 0)", "unpack({1, 2}, '2')", "unpack({1, nil, 3})",
        "unpack({}, 1, 100000)", "unpack({}, 1, 2^31 - 1)", "unpack()", "unpack({}, 'x')", "unpack({n = 2, 'a', 'b', 'c'})",
        // select
        "select('#')", "select('#', 1, nil, 3)", "select(2, 'a', 'b', 'c')", "select(-1, 'a', 'b', 'c')",
        "select(5, 'a', 'b')", "select(-5, 'a')", "select(0, 'a')", "select('2', 'a', 'b')", "select('#x', 1)",
        "select('x', 1)", "select()",
        // table.concat
        "table.concat({1, 2, 3})", "table.concat({1, 2, 3}, ', ')", "table.concat({1, 2, 3}, '-', 2)",
        "table.concat({1, 2, 3}, '-', 2, 3)", "table.concat({1, 2, 3}, '-', 3, 2)", "table.concat({'a', {}, 'c'})",
        "table.concat({'a', 'b'}, '-', 1, 3)", "table.concat({}, 'x')", "table.concat({1.5, 'x'}, 0)",
        "table.concat()", "table.concat({}, {})", "table.concat({'a'}, '', '1', '1')",
        // table.sort: orders, ties, comparators, and what Lua refuses
        "sorted({3, 1, 2})", "sorted({'b', 'a', 'c'})", "sorted({5, 3, 8, 1, 9, 2, 7}, function(a, b) return a > b end)",
        "sorted({})", "sorted({1})", "sorted({2, 1})", "sorted({3, 2, 1})", "sorted(numbers(1000, 1000000))",
        "sorted(numbers(1000, 10))", "ids((function() local t = records(500, 7) "
                                      "table.sort(t, function(a, b) return a.key < b.key end) return t end)())",
        "sorted({1, 'x', 2})", "sorted({1, 2, 3, 4, 5}, function(a, b) return true end)", "table.sort({3, 1}, 5)",
        "table.sort()", "sorted({3, 1, 2}, function(a, b) error('from the order') end)",
        // maxn and foreach
        "table.maxn({})", "table.maxn({1, 2, 3})", "table.maxn({[10] = 1, [2.5] = 2, x = 3})", "table.maxn({[-3] = 1})",
        "table.maxn()", "table.foreach({10}, function(k, v) return k + v end)",
        "table.foreach({x = 1}, function(k, v) end)", "table.foreach({}, 5)",
        // tonumber
        "tonumber('42')", "tonumber('  0x10  ')", "tonumber('1e3')", "tonumber('z')", "tonumber('ff', 16)",
        "tonumber(' 11 ', 2)", "tonumber('12', 2)", "tonumber('', 10)", "tonumber(12, 36)", "tonumber('10', 37)",
        "tonumber('10', 1)", "tonumber()", "tonumber({})", "tonumber({}, 16)", "tonumber('10', '16')",
        // math.random, from the same seed
        "(function() math.randomseed(7) return math.random(), math.random(6), math.random(-3, 3) end)()",
        "math.random(0)", "math.random(3, 2)", "math.random(1, 2, 3)",
        // collectgarbage
        "type(collectgarbage('count'))", "collectgarbage('collect')", "collectgarbage('bogus')",
        "collectgarbage('setpause', 200)", "collectgarbage('setpause', 200)", "collectgarbage('setstepmul', 200)",
        "collectgarbage('setstepmul', 200)", "type(collectgarbage('step'))", "collectgarbage('stop')",
        "collectgarbage('restart')",
        // os.date at a fixed time, in UTC
        "os.date('!%Y-%m-%d %H:%M:%S', 86400 * 365)", "os.date('!%%|%', 0)", "os.date('!*t', 0).year",
        "os.date('!x%jy', 1e9)", "type(os.date())", "os.date({})", "os.date('!%Y', 'x')",
    };
    for (const char* expression : cases)
        EXPECT_EQ(Evaluate(bounded, expression), Evaluate(lua, expression)) << expression;
}

// Each of these Lua's own wraps to another number (or, for unpack's count,
// overflows and crashes): the sandbox's refuses it with an error a script
// can catch.
TEST_F(LibraryFunctionsTest, CountsPositionsAndCodesThatDoNotFitAreRefused)
{
    const struct
    {
        const char* expression;
        const char* error;
    } cases[] = {
        {"unpack({}, -2^31, 2^31 - 1)", "too many results to unpack"},
        {"unpack({}, -2^31 + 2, 2^31 - 1)", "too many results to unpack"},
        {"unpack({}, 0, 2^31 - 1)", "too many results to unpack"},
        {"unpack({}, 1, 2^31)", "bad argument #3 to 'unpack' (number out of range)"},
        {"unpack({1, 2}, 2^32 + 1, 2)", "bad argument #2 to 'unpack' (number out of range)"},
        {"unpack({1, 2}, 0/0)", "number out of range"},
        {"unpack({1, 2}, 1, 1/0)", "number out of range"},
        {"select(2^32 + 2, 'a', 'b', 'c')", "bad argument #1 to 'select' (number out of range)"},
        {"select(-2^31 - 1, 'a')", "number out of range"},
        {"string.rep('x', 2^32 + 3)", "bad argument #2 to 'rep' (number out of range)"},
        {"string.rep('x', 0/0)", "number out of range"},
        {"string.sub('abc', 1e300)", "bad argument #2 to 'sub' (number out of range)"},
        {"string.sub('abc', 1, 1/0)", "bad argument #3 to 'sub' (number out of range)"},
        {"string.sub('abc', -2^63 - 2^11)", "number out of range"},
        {"string.byte('abc', 0/0)", "bad argument #2 to 'byte' (number out of range)"},
        {"string.byte('abc', 1, 2^64)", "number out of range"},
        {"string.char(2^32 + 65)", "bad argument #1 to 'char' (number out of range)"},
        {"string.char(65, 1/0)", "bad argument #2 to 'char' (number out of range)"},
        {"string.find('abc', 'b', 2^63)", "bad argument #3 to 'find' (number out of range)"},
        {"string.match('abc', 'b', -1/0)", "number out of range"},
        {"string.gsub('abc', 'b', 'x', 2^32)", "bad argument #4 to 'gsub' (number out of range)"},
        {"table.concat({1, 2, 3}, ',', 1, 2^32 + 2)", "bad argument #4 to 'concat' (number out of range)"},
        {"table.concat({1, 2, 3}, ',', 0/0)", "bad argument #3 to 'concat' (number out of range)"},
        {"string.format('%d', 0/0)", "bad argument #2 to 'format' (number out of range)"},
        {"string.format('%s %d', 'x', 2^63)", "bad argument #3 to 'format' (number out of range)"},
        {"string.format('%x', -2^64)", "number out of range"},
        {"string.format('%5.2X', 1/0)", "number out of range"},
        {"string.format('%c', 2^40)", "bad argument #2 to 'format' (number out of range)"},
        {"math.random(2^31)", "bad argument #1 to 'random' (number out of range)"},
        {"math.random(1, 0/0)", "bad argument #2 to 'random' (number out of range)"},
        {"tonumber('10', 2^32 + 16)", "bad argument #2 to 'tonumber' (number out of range)"},
        {"os.date('%Y', 1e300)", "bad argument #2 to 'date' (number out of range)"},
        {"collectgarbage('step', 2^40)", "bad argument #2 to 'collectgarbage' (number out of range)"},
        // A multiplier of 0 makes every step a whole collection.
        {"collectgarbage('setstepmul', 0)", "step multiplier out of range"},
        {"collectgarbage('setstepmul', 1e6)", "step multiplier out of range"},
    };
    for (const auto& c : cases) {
        const std::string result = Evaluate(bounded, c.expression);
        EXPECT_NE(result.find(c.error), std::string::npos) << c.expression << " gave " << result;
    }
    // The widest interval random takes gives numbers inside it (Lua's own
    // overflows working out its width).
    EXPECT_EQ(Evaluate(bounded, "(function() for i = 1, 1000 do local r = math.random(-2^31, 2^31 - 1) "
                                "if r < -2^31 or r > 2^31 - 1 or r ~= math.floor(r) then return r end end "
                                "return 'inside' end)()"),
              "string:inside");
}

} // namespace
