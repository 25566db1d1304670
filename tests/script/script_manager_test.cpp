#include "ScriptTestFixture.h"

#include "script/ScriptObjects.h"

namespace
{
using Records = std::vector<std::string>;

const char* const kCommandLoop = R"lua(
while true do
  while SetNextCommand(globalObject) do
    Record(GetCurrentCommand(globalObject), GetCurrentParams(globalObject))
  end
  Update()
end
)lua";

TEST_F(ScriptTest, ListLinesGiveNameKindAndSubscriptions)
{
    WriteScript("menu", "");
    WriteScript("lvl", "");
    WriteScript("sys", "");
    WriteScript("odd", "");
    WriteFile("Data/Scripts/list.dat",
              "// the scripts\r\n"
              "Menu t_interface Interface Action_Listener\r\n"
              "  LVL   t_level\r\n"
              "sys t_system interface\r\n"
              "odd T_LEVEL\r\n");
    EXPECT_TRUE(manager->LoadScriptList());
    struct Case
    {
        const char* name;
        int32_t kind;
    };
    for (const Case& c : {Case{"menu", 2}, Case{"lvl", 1}, Case{"sys", 3}, Case{"odd", 0}}) {
        ASSERT_NE(Script(c.name), nullptr) << c.name;
        EXPECT_EQ(Script(c.name)->GetKind(), c.kind) << c.name;
    }
    EXPECT_EQ(Script("Menu"), nullptr);
    EXPECT_EQ(manager->GetSubscribers("interface"), (std::vector<CPLuaScript*>{Script("menu"), Script("sys")}));
    EXPECT_EQ(manager->GetSubscribers("action_listener"), (std::vector<CPLuaScript*>{Script("menu")}));
    EXPECT_TRUE(LogHas("line 5", "'odd'"));
}

TEST_F(ScriptTest, MissingSourceSkipsOnlyThatScript)
{
    WriteScript("first", "");
    WriteScript("last", "");
    WriteFile("Data/Scripts/list.dat", "first t_system\nabsent t_system\nlast t_system\n");
    EXPECT_FALSE(manager->LoadScriptList());
    EXPECT_NE(Script("first"), nullptr);
    EXPECT_EQ(Script("absent"), nullptr);
    EXPECT_NE(Script("last"), nullptr);
    EXPECT_TRUE(LogHas("line 2", "'absent'"));
}

TEST_F(ScriptTest, MissingListGivesNoScripts)
{
    EXPECT_FALSE(manager->LoadScriptList());
    EXPECT_EQ(manager->GetScriptCount(), 0u);
    EXPECT_TRUE(LogHas("list.dat"));
}

TEST_F(ScriptTest, CommandsAreReadInTheOrderTheyWerePosted)
{
    ASSERT_TRUE(LoadScripts({{"main", kCommandLoop}}));
    ASSERT_TRUE(StartScript("main"));
    manager->PostToScript("main", "A", "1");
    manager->PostToScript("main", "B", "");
    manager->PostToScript("main", "C", "x,y");
    manager->PostToScript("MAIN", "lost", "");
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"A|1", "B", "C|x|y"}));
    EXPECT_EQ(Script("main")->GetQueueSize(), 0u);
}

TEST_F(ScriptTest, ParametersSplitAtCommasOutsideQuotes)
{
    struct Case
    {
        const char* params;
        std::vector<std::string> split;
    };
    const std::vector<Case> cases = {
        {"a,\"b,c\",d", {"a", "b,c", "d"}},
        {"", {}},
        {" 1 , two ,3", {"1", "two", "3"}},
        {"a,,b", {"a", "", "b"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandParams(c.params), c.split) << c.params;
    // Splitting into one reused list leaves nothing of the texts before.
    std::vector<std::string> reused;
    for (const Case& c : cases) {
        SplitCommandParams(c.params, reused);
        EXPECT_EQ(reused, c.split) << c.params;
    }
}

TEST_F(ScriptTest, PostsReachOnlyRunningScripts)
{
    WriteScript("on", kCommandLoop);
    WriteScript("off", kCommandLoop);
    WriteFile("Data/Scripts/list.dat", "on t_interface interface\noff t_interface interface\n");
    ASSERT_TRUE(manager->LoadScriptList());
    ASSERT_TRUE(StartScript("on"));
    manager->PostToSubscribers("interface", "key", "97");
    manager->PostToScript("off", "key", "98");
    manager->PostToObject(Script("off"), "key", "99");
    manager->PostToObject(CPSmartPtr<CPLuaScript>(), "key", "100");
    manager->PostToSubscribers("nobody", "key", "101");
    EXPECT_EQ(Script("on")->GetQueueSize(), 1u);
    EXPECT_EQ(Script("off")->GetQueueSize(), 0u);
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"key|97"}));
}

TEST_F(ScriptTest, CommandsTravelBetweenScripts)
{
    WriteScript("sender", R"lua(
SendCommandByName("receiver", "by_name", "1,2")
SendCommandByCategory("listeners", "by_category", "")
SendCommandByObject(StringToPointer(PointerToString(receiver)), "ignored", "")
SendCommandByObject(nil, "nothing", "")
Update()
)lua");
    WriteScript("receiver", kCommandLoop);
    WriteFile("Data/Scripts/list.dat", "sender t_system\nreceiver t_system listeners\n");
    ASSERT_TRUE(manager->LoadScriptList());
    ASSERT_TRUE(StartScript("sender", 1));
    ASSERT_TRUE(StartScript("receiver", 2));
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"by_name|1|2", "by_category"}));
}

TEST_F(ScriptTest, SendCommandByObjectReachesTheObjectsScript)
{
    ASSERT_TRUE(LoadScripts({{"sender", "SendCommandByObject(target, 'hello', 'a') Update()"},
                             {"receiver", kCommandLoop}}));
    // The script stands for the object here: a script is its own script.
    lua_State* L = Script("sender")->GetState();
    PushScriptObject(L, Script("receiver"));
    lua_setglobal(L, "target");
    ASSERT_TRUE(StartScript("sender", 1));
    ASSERT_TRUE(StartScript("receiver", 2));
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"hello|a"}));
}

TEST_F(ScriptTest, ScriptsWaitingAtUpdateHearReleaseAllBeforeTheyGo)
{
    // The loop has ended (the quit stopped every task); a script suspended at
    // Update() is resumed once more to read "release_all". One that ended,
    // failed or never started is not run again.
    ASSERT_TRUE(LoadScripts({{"listener", kCommandLoop},
                             {"ended", "Record('ended ran')"},
                             {"failed", "Update() error('boom')"},
                             {"idle", kCommandLoop}}));
    ASSERT_TRUE(StartScript("listener", 1));
    ASSERT_TRUE(StartScript("ended", 2));
    ASSERT_TRUE(StartScript("failed", 3));
    RunPasses(3);
    ASSERT_FALSE(Script("listener")->IsRunning());
    records().clear();
    manager.reset();
    EXPECT_EQ(records(), (Records{"release_all"}));
}

TEST_F(ScriptTest, ManagerEndPostsReleaseAllAndDeletesEveryScriptOnce)
{
    WriteScript("dup", "");
    WriteFile("Data/Scripts/list.dat", "dup t_system events\ndup t_system events\n");
    ASSERT_TRUE(manager->LoadScriptList());
    EXPECT_EQ(manager->GetScriptCount(), 1u);
    std::vector<CPLuaScript*> both = manager->GetSubscribers("events");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NE(both[0], both[1]);
    ASSERT_TRUE(StartScript("dup"));
    const size_t liveBefore = ObjectRegistry::LiveCount();
    manager.reset();  // leak or double delete would show under the sanitizers
    EXPECT_EQ(ObjectRegistry::LiveCount(), liveBefore - 2);
    EXPECT_EQ(kernel->GetRunningCount(), 0u);
}
}

namespace
{
TEST_F(ScriptTest, LongParameterListsReachTheScriptWhole)
{
    ASSERT_TRUE(LoadScripts({{"main", "while true do while SetNextCommand(globalObject) do "
                                      "local p = { GetCurrentParams(globalObject) } Record(table.getn(p), p[300]) "
                                      "end Update() end"}}));
    ASSERT_TRUE(StartScript("main"));
    std::string params;
    for (int i = 1; i <= 300; ++i)
        params += (i > 1 ? "," : "") + std::to_string(i);
    manager->PostToScript("main", "many", params);
    RunPasses(1);
    EXPECT_EQ(records(), (std::vector<std::string>{"300|300"}));
}
}

namespace
{
// A script that is sent more than it reads keeps at most its queue's bound;
// a command too long to split is dropped before it is split. Each drop is
// one line naming the script that was sent it, once; the script still reads
// what its queue kept.
TEST_F(ScriptTest, CommandsPastTheBoundsOfAQueueAreDroppedWithOneLine)
{
    ASSERT_TRUE(LoadScripts({{"main", "while true do Update() while SetNextCommand(globalObject) do "
                                      "Record(GetCurrentCommand(globalObject)) end end"}}));
    ASSERT_TRUE(StartScript("main"));
    const size_t bound = CPScriptCommandQueue::kMaxCommands;
    for (size_t i = 0; i < bound + 10; ++i)
        manager->PostToScript("main", "c" + std::to_string(i), "");
    manager->PostToScript("main", "long", std::string(CPScriptManager::kMaxCommandText, ','));
    manager->PostToSubscribers("nobody", "long", std::string(CPScriptManager::kMaxCommandText, ','));
    EXPECT_EQ(Script("main")->GetQueueSize(), bound);
    size_t lines = 0;
    for (const std::string& line : log)
        lines += line.find("Script 'main': commands sent to it are dropped") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(LogHas("Script 'main'", "its queue holds 4096 commands"));
    RunPasses(2);
    ASSERT_EQ(records().size(), bound);
    EXPECT_EQ(records().front(), "c0");
    EXPECT_EQ(records().back(), "c" + std::to_string(bound - 1));
    EXPECT_EQ(Script("main")->GetQueueSize(), 0u);
}

TEST_F(ScriptTest, ACommandTooLongToSplitIsDroppedBeforeItIsSplit)
{
    ASSERT_TRUE(LoadScripts({{"main", kCommandLoop}}));
    ASSERT_TRUE(StartScript("main"));
    const std::string commas(CPScriptManager::kMaxCommandText, ',');
    manager->PostToScript("main", "long", commas);
    manager->PostToObject(Script("main"), "long", commas);
    manager->PostToScript("main", "fits", commas.substr(0, CPScriptManager::kMaxCommandText - 4));
    EXPECT_EQ(Script("main")->GetQueueSize(), 1u);
    EXPECT_TRUE(LogHas("Script 'main': commands sent to it are dropped: one of 65540 characters is longer than 65536"));
}
}
