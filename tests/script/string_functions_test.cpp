// The scripts' bounded string functions against Lua's own: every case gives
// the same results and the same errors in both, and the cases Lua's own
// cannot survive fail with an error instead.
#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include <chrono>
#include <string>

#include "AgainstLuasOwn.h"
#include "script/ScriptStrings.h"

namespace
{

class StringFunctionsTest : public AgainstLuasOwnTest
{
protected:
    void Install(lua_State* L) override { InstallScriptStringFunctions(L); }
    // Collects every result of an iterator, for gmatch.
    const char* Helpers() const override
    {
        return "function all(...) local t = {} for a, b in ... do t[#t + 1] = tostring(a) .. "
               "(b and ('/' .. tostring(b)) or '') end return table.concat(t, ',') end";
    }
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
        // sub and byte: positions from either end, clamped, in numeric strings
        "string.sub('hello', 2)", "string.sub('hello', 2, 3)", "string.sub('hello', -3)", "string.sub('hello', -3, -2)",
        "string.sub('hello', 0)", "string.sub('hello', 10)", "string.sub('hello', 3, 2)", "string.sub('hello', -100, 100)",
        "string.sub('hello', '2', '3.9')", "string.sub('hello', 2^40)", "string.sub('hello', 1, -2^40)", "string.sub('')",
        "string.sub('hello')", "string.sub('hello', {})", "string.sub('a\\0b', 2)",
        "string.byte('hello')", "string.byte('hello', 2)", "string.byte('hello', -1)", "string.byte('hello', 2, 4)",
        "string.byte('hello', 0, 100)", "string.byte('hello', 4, 2)", "string.byte('')", "string.byte('hello', -2, -1)",
        "string.byte(string.rep('x', 100000), 1, -1)", "string.byte('hello', 'x')",
        // char, the case functions and reverse
        "string.char()", "string.char(72, 105)", "string.char(0, 255)", "string.char(256)", "string.char(-1)",
        "string.char(65.9)", "string.char('66')", "string.char('x')", "string.upper('MiXeD 123')",
        "string.lower('MiXeD 123')", "string.upper('caf\\233\\0z')", "string.reverse('abc')", "string.reverse('')",
        "string.reverse('a\\0b')", "string.upper()", "string.lower(12)", "#string.reverse(string.rep('ab', 10000))",
        // format: every conversion, flags, widths, precisions, and its errors
        "string.format('%d %5d %-5d| %05d %+d', 1, 2, 3, 4, 5)", "string.format('%i %o %u %x %X', 10, 8, 7, 255, 255)",
        "string.format('%c%c%c', 76, 117, 97)", "string.format('%e %E %.3f %g %G', 1.5, 1.5, 2/3, 1e20, 1e-20)",
        "string.format('%q', 'a\\nb\\\\\\\"c\\0d\\r')", "string.format('%s|%10s|%-10s|%.2s', 'x', 'y', 'z', 'abc')",
        "string.format('%s', 12)", "string.format('%d', '42')", "string.format('%5.1f', -0.25)", "string.format('%%')",
        "string.format('%99.99f', 1e308)", "string.format('%#x %#o', 255, 8)", "string.format('% d', 7)",
        "string.format('%d', 3.99)", "string.format('%x', -1)", "string.format('%d', 2^53)", "string.format('a\\0b%d', 1)",
        "string.format('%100d', 1)", "string.format('%.100f', 1)", "string.format('%------d', 1)", "string.format('%y', 1)",
        "string.format('%', 1)", "string.format('%d')", "string.format('%d %d', 1)", "string.format('%d', 'x')",
        "string.format('%s', {})", "string.format('%q', {})", "string.format('%c', 'x')", "string.format()",
        "string.format('%5$d', 1)", "string.format('%ld', 1)",
        // dump gives a chunk (its bytes are the library's own)
        "type(string.dump(function() return 1 end))", "string.dump(print)", "string.dump()",
        // methods through the string metatable
        "('a,b'):find(',')", "('x1y2'):gsub('%d', '#')", "('key'):match('k(e)y')", "('ab'):rep(2)",
        "('abc'):sub(2)", "('abc'):upper()", "('%d'):format(5)",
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
