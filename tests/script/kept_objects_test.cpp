// What the host keeps for a script: the memory held for what it made counts
// against its memory cap until it is given back, even after the state is
// gone; models count with their levels of detail; each bound is one line
// naming the script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MMObject.h"
#include "core/MemoryAccount.h"
#include "core/MessageLog.h"
#include "script/ScriptKeptObjects.h"
#include "script/ScriptSandbox.h"
#include "script/ScriptTotals.h"

namespace
{
class Made : public IPMMObject
{
public:
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "Made"; }
};

class KeptObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { log.push_back(text); });
        m_limit = SetScriptMemoryLimit(size_t(4) << 20);
        L = NewSandboxedState("k");
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override
    {
        CloseSandboxedState(L);
        SetScriptMemoryLimit(m_limit);
        GetMessageLog()->SetListener(nullptr);
        GetMessageLog()->SetEchoToStderr(true);
    }
    size_t Lines(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& line : log)
            count += line.find(text) != std::string::npos;
        return count;
    }

    lua_State* L = nullptr;
    std::vector<std::string> log;

private:
    size_t m_limit = 0;
};
} // namespace

TEST_F(KeptObjectsTest, HeldMemoryCountsAgainstTheScriptsCapUntilItIsGivenBack)
{
    const size_t left = GetScriptMemoryLeft(L);
    const uint64_t total = GetScriptKeptBytesTotal();
    CPHeldMemory held;
    {
        CPScriptMemoryScope scope(L, "Make", false);
        ASSERT_TRUE(held.Charge(3000000));
    }
    EXPECT_EQ(GetScriptMemoryLeft(L), left - 3000000);
    EXPECT_EQ(GetScriptKeptObjects(L)->GetHeldBytes(), 3000000u);
    EXPECT_EQ(GetScriptKeptBytesTotal(), total + 3000000);
    // The script's own allocations find the room taken.
    luaL_openlibs(L);
    EXPECT_NE(luaL_dostring(L, "local s = string.rep('x', 800000)"), 0);

    // Past what is left: refused, one line naming the script and the call.
    const size_t leftNow = GetScriptMemoryLeft(L);
    for (int i = 0; i < 3; ++i) {
        CPHeldMemory more;
        CPScriptMemoryScope scope(L, "Make", false);
        EXPECT_FALSE(more.Charge(left));
        EXPECT_TRUE(scope.WasRefused());
    }
    EXPECT_EQ(Lines("Script 'k': Make: the game would keep 4 MiB more for the script, past its memory (it holds 3 MiB"), 1u)
        << testing::PrintToString(log);
    EXPECT_EQ(GetScriptMemoryLeft(L), leftNow) << "nothing held for what was refused";

    held.Clear();
    EXPECT_EQ(GetScriptKeptObjects(L)->GetHeldBytes(), 0u);
    EXPECT_EQ(GetScriptKeptBytesTotal(), total);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(luaL_dostring(L, "local s = string.rep('x', 800000)"), 0) << "the room is back";
}

TEST_F(KeptObjectsTest, WhatOutlivesTheStateGivesItsBytesBackToTheAccountAlone)
{
    const uint64_t total = GetScriptKeptBytesTotal();
    CPHeldMemory model, text;
    {
        CPScriptMemoryScope scope(L, "Make", true);
        ASSERT_TRUE(model.Charge(5000));
        ASSERT_TRUE(HoldCachedMemory(700));
    }
    {
        CPScriptMemoryScope scope(L, "Write", false);
        ASSERT_TRUE(text.Charge(300));
    }
    EXPECT_EQ(GetScriptKeptBytesTotal(), total + 6000);
    const uint64_t closed = GetClosedScriptsKeptBytes();
    // The interface and the model outlive the script; giving their bytes
    // back then must not reach the closed state (the sanitizers would see it).
    // Once the state is gone, the memory of all scripts still counts them.
    CloseSandboxedState(L);
    L = nullptr;
    EXPECT_EQ(GetScriptKeptBytesTotal(), total + 6000);
    EXPECT_EQ(GetClosedScriptsKeptBytes(), closed + 6000);
    EXPECT_GE(GetScriptTotal(ScriptTotal::Memory), closed + 6000);
    model.Clear();
    EXPECT_EQ(GetScriptKeptBytesTotal(), total + 1000);
    EXPECT_EQ(GetClosedScriptsKeptBytes(), closed + 1000);
    text.Clear();
    EXPECT_EQ(GetScriptKeptBytesTotal(), total + 700) << "what went to the caches stays held";
    EXPECT_EQ(GetClosedScriptsKeptBytes(), closed + 700);
}

TEST_F(KeptObjectsTest, ModelsCountWithTheirLevelsOfDetailAndGoneOnesNoLonger)
{
    auto big = std::make_unique<Made>();
    ASSERT_TRUE(AdmitScriptObjects(L, ScriptKept::Models, 1000, "LoadRenderObject"));
    KeepScriptObject(L, ScriptKept::Models, big->GetSerial(), 1000);
    Made small;
    ASSERT_TRUE(AdmitScriptObject(L, ScriptKept::Models, "Clone"));
    KeepScriptObject(L, ScriptKept::Models, small.GetSerial());
    EXPECT_FALSE(AdmitScriptObjects(L, ScriptKept::Models, 24, "LoadRenderObject"));
    EXPECT_EQ(Lines("Script 'k': LoadRenderObject: a script keeps at most 1024 models and clones (levels of detail "
                    "included); no more are made"),
              1u)
        << testing::PrintToString(log);
    EXPECT_TRUE(AdmitScriptObjects(L, ScriptKept::Models, 23, "LoadRenderObject"));
    // The tree of a thousand went: its models no longer count.
    big.reset();
    EXPECT_TRUE(AdmitScriptObjects(L, ScriptKept::Models, 1023, "LoadRenderObject"));
    EXPECT_FALSE(AdmitScriptObjects(L, ScriptKept::Models, 1024, "LoadRenderObject"));
    EXPECT_FALSE(AdmitScriptObjects(L, ScriptKept::Models, 1025, "LoadRenderObject")) << "more than a script keeps";
    EXPECT_EQ(Lines("a script keeps at most 1024 models"), 1u) << "logged once";

    // A state made otherwise has no bounds and no account.
    lua_State* plain = luaL_newstate();
    EXPECT_TRUE(AdmitScriptObjects(plain, ScriptKept::Models, 5000, "LoadRenderObject"));
    CPHeldMemory held;
    {
        CPScriptMemoryScope scope(plain, "Make", true);
        EXPECT_TRUE(held.Charge(uint64_t(1) << 40));
    }
    EXPECT_EQ(held.GetBytes(), 0u);
    lua_close(plain);
}
