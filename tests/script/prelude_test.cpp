#include "ScriptTestFixture.h"

namespace
{
using Records = std::vector<std::string>;

class PreludeTest : public ScriptTest
{
protected:
    Records Run(const std::string& source)
    {
        records().clear();
        log.clear();
        manager = std::make_unique<CPScriptManager>();
        EXPECT_TRUE(LoadScripts({{"t", source}}));
        EXPECT_TRUE(StartScript("t"));
        RunPasses(1);
        for (const std::string& line : log)
            ADD_FAILURE() << line;
        return records();
    }
};

TEST_F(PreludeTest, TableSizeFunctionsFollowTheOldRules)
{
    struct Case
    {
        const char* source;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"Record(table.getn({1, 2, 3}))", "3"},
        {"Record(table.getn({1, 2, nil, 4}))", "2"},
        {"Record(table.getn({n = 5}))", "5"},
        {"local t = {n = 0} table.insert(t, 'a') table.insert(t, 'b') Record(t.n, table.getn(t), t[2])", "2|2|b"},
        {"local t = {} table.setn(t, 7) Record(table.getn(t), t.n)", "7|nil"},
        {"local t = {n = 1, 'x'} table.setn(t, 4) Record(t.n)", "4"},
        {"local t = {'a', 'c'} table.insert(t, 2, 'b') Record(table.concat(t, ','))", "a,b,c"},
        {"local t = {'a', 'b', 'c', n = 3} Record(table.remove(t, 1), t.n, t[1], t[3])", "a|2|b|nil"},
        {"local t = {n = 0} Record(table.remove(t))", "nil"},
        {"local t = {n = 2, 'a', 'b', 'c'} Record(unpack(t))", "a|b"},
        {"local n = 0 table.foreachi({n = 2, 1, 2, 3}, function() n = n + 1 end) Record(n)", "2"},
        // Without an n field or setn, insert and remove keep no size of their
        // own: elements added with # stay visible.
        {"local t = {} table.insert(t, 'a') t[#t + 1] = 'b' table.insert(t, 'c') "
         "Record(table.concat(t, ','), table.getn(t))", "a,b,c|3"},
        {"local t = {} table.insert(t, 'a') t[#t + 1] = 'b' Record(unpack(t))", "a|b"},
        {"local t = {'a', 'b'} table.remove(t) t[#t + 1] = 'c' Record(table.concat(t, ','))", "a,c"},
        {"local t = {} table.setn(t, 2) table.insert(t, 'x') Record(table.getn(t), t[3], t.n)", "3|x|nil"},
        {"local t = {} table.setn(t, 3) table.remove(t) Record(table.getn(t))", "2"},
        // A position past an int is refused: inserting at -2^40 would shift
        // elements for 2^40 steps, one at 2^31 set a size no int holds.
        {"Record(pcall(table.insert, {}, 2^31, 'x'))", "false|bad argument #2 to 'insert' (number out of range)"},
        {"Record(pcall(table.insert, {'a'}, -2^40, 'x'))", "false|bad argument #2 to 'insert' (number out of range)"},
        {"Record(pcall(table.insert, {}, 0/0, 'x'))", "false|bad argument #2 to 'insert' (number out of range)"},
        {"Record(pcall(table.remove, {1, 2}, -1/0))", "false|bad argument #2 to 'remove' (number out of range)"},
        {"Record(pcall(table.remove, {1, 2}, 2^31))", "false|bad argument #2 to 'remove' (number out of range)"},
        // A size set past an int is refused where unpack and concat take it.
        {"local t = {} table.setn(t, 2^40) Record(pcall(function() local r = unpack(t) return r end))",
         "false|[string \"t\"]:1: bad argument #3 to 'unpack' (number out of range)"},
        {"local t = {} table.setn(t, 2^40) Record(pcall(function() local r = table.concat(t) return r end))",
         "false|[string \"t\"]:1: bad argument #4 to 'concat' (number out of range)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.source), (Records{c.result})) << c.source;
}

TEST_F(PreludeTest, StringMathAndCollectorIdiomsWork)
{
    EXPECT_EQ(Run(R"lua(
local words = {}
for w in string.gfind("one two three", "%a+") do table.insert(words, w) end
Record(table.getn(words), words[3], math.mod(7, 3), math.mod(-7, 3))
collectgarbage(0)
collectgarbage(1000000)
collectgarbage()
Record(type(gcinfo()), type(collectgarbage("count")))
)lua"),
              (Records{"3|three|1|-1", "number|number"}));
}

TEST_F(PreludeTest, FilesLoadThroughTheGameFolderInAnyCase)
{
    WriteFile("Data/Scripts/Lib/Helper.lua", "helper_loaded = (helper_loaded or 0) + 1\nreturn 'helped'\n");
    WriteFile("Data/Notes.TXT", "first line\nsecond line\n");
    EXPECT_EQ(Run(R"lua(
Record(dofile("data\\scripts\\lib\\helper.lua"), helper_loaded)
local f = loadfile("DATA\\SCRIPTS\\LIB\\HELPER.LUA")
Record(type(f), type(loadfile("Data\\nothing.lua")))
Record(require("lib\\helper"), require("lib\\helper"), helper_loaded)
Record(pcall(require, "no_such_module"))
local file = io.open("data\\notes.txt", "r")
Record(file:read("*l"))
file:close()
local n = 0
for line in io.lines("DATA\\NOTES.TXT") do n = n + 1 end
Record(n)
local out = io.open("Data\\Scripts\\written.txt", "w")
out:write("saved")
out:close()
Record(io.open("data\\scripts\\WRITTEN.txt"):read("*a"))
)lua"),
              (Records{"helped|1", "function|nil", "helped|helped|2", "false|could not load package `no_such_module' "
                       "from path `?;?.lua;Data\\Scripts\\?.lua'", "first line", "2", "saved"}));
}

TEST_F(PreludeTest, RequireMarksAModuleLoadedOnlyOnceItHasRun)
{
    WriteFile("Data/Scripts/flaky.lua",
              "attempts = (attempts or 0) + 1 if attempts == 1 then error('first try fails') end return 'ok'\n");
    WriteFile("Data/Scripts/selfish.lua", "local inner = require('selfish') return 'outer saw ' .. tostring(inner)\n");
    EXPECT_EQ(Run(R"lua(
local ok, message = pcall(require, "flaky")
Record(ok, string.find(message, "first try fails", 1, true) ~= nil)
Record(require("flaky"), attempts, require("flaky"), attempts)
Record(require("selfish"))
)lua"),
              (Records{"false|true", "ok|2|ok|2", "outer saw true"}));
}

TEST_F(PreludeTest, LoadFileReportsASyntaxErrorAndDofileRaisesIt)
{
    WriteFile("Data/Broken.lua", "local = 1\n");
    EXPECT_EQ(Run(R"lua(
local f, message = loadfile("data\\broken.lua")
Record(tostring(f), string.find(message, "broken.lua:1:", 1, true) ~= nil)
Record((pcall(dofile, "data\\broken.lua")))
Record((pcall(require, "data\\broken")))
)lua"),
              (Records{"nil|true", "false", "false"}));
}

TEST_F(PreludeTest, PreludeLeavesNoHostFunctionsAndNoPackageLibrary)
{
    EXPECT_EQ(Run("local n = 0 for k in pairs(_G) do if string.find(k, 'host') then n = n + 1 end end "
                  "Record(n, type(package), type(debug), type(os), type(io), type(coroutine))"),
              (Records{"0|nil|nil|table|table|table"}));
}
}
