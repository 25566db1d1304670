#include "ScriptTestFixture.h"

#include "script/LuaScript.h"

namespace
{
using Records = std::vector<std::string>;

TEST_F(ScriptTest, LoopCallingUpdateRunsOneIterationPerPass)
{
    ASSERT_TRUE(LoadScripts({{"main", "local n = 0\nwhile true do n = n + 1 Record(n) Update() end\n"}}));
    ASSERT_TRUE(StartScript("main"));
    RunPasses(3);
    EXPECT_EQ(records(), (Records{"1", "2", "3"}));
    EXPECT_EQ(Script("main")->GetClassName(), "CPLuaScript-main");
}

// What one resumption does with each way a script can give control back.
TEST_F(ScriptTest, YieldsReturnsAndErrorsEndOrContinueTheScript)
{
    struct Case
    {
        const char* source;
        Records records;     // after four passes
        bool stillInKernel;  // after four passes
        const char* logged;  // part of the report, or "" for none
    };
    const std::vector<Case> cases = {
        {"Record('a') Update() Record('b') Update() Record('c')", {"a", "b", "c"}, true, ""},
        {"Record('a') coroutine.yield(7) Record('b')", {"a", "b"}, true, ""},
        {"Record('a') coroutine.yield(7.9) Record('b')", {"a", "b"}, true, ""},
        // Stopped by another value, with one line saying what it was.
        {"Record('a') coroutine.yield(3) Record('b')", {"a"}, true, "yielded 3, not Update()'s 7"},
        {"Record('a') coroutine.yield('7') Record('b')", {"a"}, true, "yielded \"7\", not Update()'s 7"},
        {"Record('a') coroutine.yield() Record('b')", {"a"}, true, "yielded nothing, not Update()'s 7"},
        {"Record('a') coroutine.yield({}) Record('b')", {"a"}, true, "yielded a table value, not Update()'s 7"},
        {"Record('a') Update()\nerror('boom')", {"a"}, false, "[string \"s\"]:2: boom"},
        {"Record('a') error(42)", {"a"}, false, "42"},
        {"Record('a') error({})", {"a"}, false, "line 1: (error value is a table value)"},
        {"Record('a') local t = nil\nt.x = 1", {"a"}, false, ":2:"},
        {"Record('a')\nSendCommandByName('x')", {"a"}, false, "line 2: [string \"s\"]:2: bad argument #2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
        manager = std::make_unique<CPScriptManager>();
        records().clear();
        log.clear();
        ASSERT_TRUE(LoadScripts({{"s", c.source}}));
        ASSERT_TRUE(StartScript("s"));
        // Four passes driven as the kernel's pass drives a task (a quit
        // would stop the script before it could be looked at).
        CPLuaScript* s = Script("s");
        for (int i = 0; i < 4; ++i) {
            if (s->IsFinished())
                kernel->RemoveTask(s);
            else
                s->Update();
        }
        EXPECT_EQ(records(), c.records);
        EXPECT_EQ(kernel->IsTaskRunning(s) && !s->IsFinished(), c.stillInKernel);
        if (*c.logged) {
            EXPECT_TRUE(LogHas("Script 's'", c.logged)) << (log.empty() ? "" : log.back());
            EXPECT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
        } else
            EXPECT_TRUE(log.empty()) << log.front();
    }
}

TEST_F(ScriptTest, ScriptStoppedAfterAnOtherYieldContinuesWhenStartedAgain)
{
    ASSERT_TRUE(LoadScripts({{"s", "Record('a') coroutine.yield(0) Record('b') Update() Record('c')"}}));
    CPLuaScript* s = Script("s");
    ASSERT_TRUE(StartScript("s"));
    RunPasses(3);  // the quit pass stops it
    EXPECT_EQ(records(), (Records{"a"}));
    ASSERT_TRUE(StartScript("s"));
    RunPasses(3);
    EXPECT_EQ(records(), (Records{"a", "b", "c"}));

    // It has returned now: a new start resumes nothing and the task leaves the kernel.
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    EXPECT_FALSE(kernel->IsTaskRunning(s));
    EXPECT_TRUE(LogHas("'s'", "cannot resume dead coroutine"));
    EXPECT_EQ(records().size(), 3u);
}

TEST_F(ScriptTest, BrokenScriptsAreReportedAndEndAloneOthersGoOn)
{
    ASSERT_TRUE(LoadScripts({
        {"syntax", "Record('never')\nlocal = 3\n"},
        {"runtime", "Update()\nlocal x = nil + 1\n"},
        {"good", "while true do Record('good') Update() end"},
    }));
    EXPECT_TRUE(LogHas("'syntax'", "[string \"syntax\"]:2:"));
    lua_State* L = Script("syntax")->GetState();
    ASSERT_NE(L, nullptr);
    lua_getglobal(L, "globalObject");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    for (const char* name : {"syntax", "runtime", "good"})
        ASSERT_TRUE(StartScript(name));
    int pumps = 0;
    std::vector<size_t> running;
    SetMessagePump([&] {
        running.push_back(kernel->GetRunningCount());
        if (++pumps == 5)
            PostQuitMessage(0);
    });
    kernel->Run();
    // Counted before each pass: syntax ends in pass 1 and leaves in pass 2,
    // runtime fails in pass 2 and leaves in pass 3.
    EXPECT_EQ(running, (std::vector<size_t>{3, 3, 2, 1, 1}));
    EXPECT_TRUE(LogHas("'runtime'", "[string \"runtime\"]:2:"));
    EXPECT_EQ(records(), (Records{"good", "good", "good", "good"}));
}

TEST_F(ScriptTest, EveryScriptHasItsOwnGlobals)
{
    ASSERT_TRUE(LoadScripts({
        {"a", "shared = 'a' Update() Record('a', shared)"},
        {"b", "Update() Record('b', tostring(shared))"},
    }));
    ASSERT_TRUE(StartScript("a", 1));
    ASSERT_TRUE(StartScript("b", 2));
    RunPasses(2);
    EXPECT_EQ(records(), (Records{"a|a", "b|nil"}));
}

const luaL_Reg kFirstGameTable[] = {
    {"Twice", [](lua_State* L) { lua_pushstring(L, "game"); return 1; }},
    {"OnlyGame", [](lua_State* L) { lua_pushstring(L, "only"); return 1; }},
    {"ToInt", [](lua_State* L) { lua_pushstring(L, "replaced"); return 1; }},
    {nullptr, nullptr},
};
const luaL_Reg kSecondGameTable[] = {
    {"Twice", [](lua_State* L) { lua_pushstring(L, "second"); return 1; }},
    {nullptr, nullptr},
};

TEST_F(ScriptTest, GameTablesFollowTheEngineTableAndLaterNamesWin)
{
    // Registered out of order: the order numbers decide.
    RegisterScriptTable(kSecondGameTableOrder, kSecondGameTable);
    RegisterScriptTable(kGameTableOrder, kFirstGameTable);
    ASSERT_TRUE(LoadScripts({{"s", "Record(Twice(), OnlyGame(), ToInt(1.5), type(GetDeltaTime))"}}));
    UnregisterScriptTable(kFirstGameTable);
    UnregisterScriptTable(kSecondGameTable);
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"second|only|replaced|function"}));
}

int SharedNative(lua_State*) { return 0; }
int OtherNative(lua_State*) { return 0; }
const luaL_Reg kSharedNames[] = {
    {"First", SharedNative},
    {"Second", SharedNative},
    {"Other", OtherNative},
    {nullptr, nullptr},
};

TEST_F(ScriptTest, NamesOfOneNativeAreOneFunctionValue)
{
    RegisterScriptTable(kGameTableOrder, kSharedNames);
    ASSERT_TRUE(LoadScripts({{"s", "Record(First == Second, First == Other, rawequal(First, Second))"}}));
    UnregisterScriptTable(kSharedNames);
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"true|false|true"}));
}
}

namespace
{
// Garbage made once is swept while the script only yields: the collector
// keeps stepping after the allocation stops, instead of waiting for the
// heap to double. Kilobytes before and after.
TEST_F(ScriptTest, GarbageMadeOnceIsCollectedWhileTheScriptOnlyYields)
{
    ASSERT_TRUE(LoadScripts({{"main", R"(
local garbage = {}
for i = 1, 5000 do garbage[i] = { i } end
garbage = nil
Record(math.floor(collectgarbage("count")))
for pass = 1, 400 do Update() end
Record(math.floor(collectgarbage("count")))
while true do Update() end
)"}}));
    ASSERT_TRUE(StartScript("main"));
    RunPasses(410);
    ASSERT_EQ(records().size(), 2u);
    const int before = std::stoi(records()[0]), after = std::stoi(records()[1]);
    EXPECT_LT(after, before - 200) << before << " KB then " << after << " KB";
}
}
