#include "ScriptTestFixture.h"

#include <cmath>
#include <new>

#include "core/GlobalTimer.h"
#include "script/ScriptObjects.h"

namespace
{
using Records = std::vector<std::string>;

class Thing : public IPMMObject
{
public:
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "Thing"; }
};

Thing* g_thing = nullptr;

int GetThing(lua_State* L)
{
    PushScriptObject(L, g_thing);
    return 1;
}

const luaL_Reg kThingTable[] = {{"GetThing", GetThing}, {nullptr, nullptr}};

class EngineFunctionsTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        RegisterScriptTable(kGameTableOrder, kThingTable);
    }
    void TearDown() override
    {
        UnregisterScriptTable(kThingTable);
        ScriptTest::TearDown();
    }

    // Runs a one-pass script and gives what it recorded.
    Records Run(const std::string& source)
    {
        records().clear();
        manager = std::make_unique<CPScriptManager>();
        EXPECT_TRUE(LoadScripts({{"t", source}}));
        EXPECT_TRUE(StartScript("t"));
        RunPasses(1);
        return records();
    }
};

TEST_F(EngineFunctionsTest, ObjectsRoundTripThroughTextWhileTheyLive)
{
    auto thing = std::make_unique<Thing>();
    g_thing = thing.get();
    const std::string serial = std::to_string(thing->GetSerial());
    EXPECT_EQ(Run("local o = GetThing() local s = PointerToString(o) "
                  "Record(s, StringToPointer(s) == o, PointerToString(nil), PointerToString(globalObject) ~= '0')"),
              (Records{serial + "|true|0|true"}));

    // Destroyed: the number and the old userdata both read as nothing.
    manager = std::make_unique<CPScriptManager>();
    records().clear();
    ASSERT_TRUE(LoadScripts({{"t", "local o = GetThing() Update() AddRef(o) Release(o) "
                                   "Record(tostring(StringToPointer('" + serial + "')), PointerToString(o))"}}));
    ASSERT_TRUE(StartScript("t"));
    Script("t")->Update();
    thing.reset();
    g_thing = nullptr;
    Script("t")->Update();
    EXPECT_EQ(records(), (Records{"nil|0"}));
}

TEST_F(EngineFunctionsTest, AValueKeptPastItsObjectNeverNamesTheObjectInItsMemory)
{
    // The successor is built in the very memory of the destroyed object, as an
    // allocator reusing the block would do.
    alignas(Thing) unsigned char memory[sizeof(Thing)];
    g_thing = new (memory) Thing;
    manager = std::make_unique<CPScriptManager>();
    records().clear();
    ASSERT_TRUE(LoadScripts({{"t", "local o = GetThing() Update() AddRef(o) "
                                   "Record(PointerToString(o), o == GetThing(), type(o))"}}));
    ASSERT_TRUE(StartScript("t"));
    Script("t")->Update();
    g_thing->~Thing();
    Thing* successor = new (memory) Thing;
    g_thing = successor;
    Script("t")->Update();
    EXPECT_EQ(records(), (Records{"0|false|userdata"}));
    EXPECT_EQ(successor->GetRefCount(), 0);
    successor->~Thing();
    g_thing = nullptr;
}

TEST_F(EngineFunctionsTest, TextThatNamesNoLiveObjectGivesNil)
{
    EXPECT_EQ(Run("for _, s in ipairs({'0', '-5', 'abc', '', '99999999', '999999999999999999999'}) do "
                  "Record(tostring(StringToPointer(s))) end"),
              (Records{"nil", "nil", "nil", "nil", "nil", "nil"}));
}

TEST_F(EngineFunctionsTest, ObjectArgumentsOfTheWrongKindReadAsNull)
{
    auto thing = std::make_unique<Thing>();
    g_thing = thing.get();
    // A Thing is no script: the queue functions treat it as none.
    EXPECT_EQ(Run("local o = GetThing() Record(SetNextCommand(o), select('#', GetCurrentCommand(o)), "
                  "SetNextCommand('text'), SetNextCommand(globalObject))"),
              (Records{"false|0|false|false"}));
    g_thing = nullptr;
}

TEST_F(EngineFunctionsTest, ToIntTruncatesAndSaturates)
{
    EXPECT_EQ(Run("Record(ToInt(-2.7), ToInt(2.7), ToInt(1e20), ToInt(-1e20), ToInt(0/0), ToInt(), ToInt('12.5'))"),
              (Records{"-2|2|2147483647|-2147483648|0|0|12"}));
}

TEST_F(EngineFunctionsTest, CheckStringReturnsTheTopArgumentOrRaises)
{
    EXPECT_EQ(Run("Record(CheckString('a'), CheckString(5), CheckString('a', 'b'), pcall(CheckString, {}), "
                  "(pcall(CheckString)))"),
              (Records{"a|5|b|false|false"}));
}

TEST_F(EngineFunctionsTest, SplitStringGivesEveryTokenEvenManyOrRaisesCleanly)
{
    EXPECT_EQ(Run("Record(SplitString('a b  c', ' '))"), (Records{"a|b||c"}));
    EXPECT_EQ(Run("Record(SplitString('x,\"y,z\"', ','))"), (Records{"x|y,z"}));

    const char* many = R"lua(
local parts = {}
for i = 1, 200 do parts[i] = 'p' .. i end
local text = table.concat(parts, ',')
local results = { SplitString(text, ',') }
Record(table.getn(results), results[1], results[200])
for i = 1, 20000 do parts[i] = 'q' end
local ok = pcall(SplitString, table.concat(parts, ',', 1, 20000), ',')
Record(ok)
)lua";
    EXPECT_EQ(Run(many), (Records{"200|p1|p200", "false"}));
    EXPECT_EQ(Run("local ok, m = pcall(SplitString, 'a') Record(ok, string.find(m, 'bad argument #2', 1, true) ~= nil)"),
              (Records{"false|true"}));
}

TEST_F(EngineFunctionsTest, EmptyQueueGivesNoCurrentCommand)
{
    EXPECT_EQ(Run("Record(SetNextCommand(globalObject), select('#', GetCurrentCommand(globalObject)), "
                  "select('#', GetCurrentParams(globalObject)))"),
              (Records{"false|0|0"}));
}

TEST_F(EngineFunctionsTest, DeltaTimeAndKillAllTasks)
{
    g_DeltaTime = 0.25f;
    manager = std::make_unique<CPScriptManager>();
    ASSERT_TRUE(LoadScripts({{"t", "Record(GetDeltaTime()) DumpObjects() KillAllTasks() Update() Record('not')"}}));
    ASSERT_TRUE(StartScript("t"));
    // No quit message: the kill ends the loop by itself.
    EXPECT_EQ(kernel->Run(), 0);
    EXPECT_EQ(records(), (Records{"0.25"}));
    EXPECT_EQ(kernel->GetRunningCount(), 0u);
    g_DeltaTime = 0.0f;
}
}
