#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MessageLog.h"
#include "core/StatRegistry.h"

namespace
{
struct Report
{
    int level;
    std::string text;
};

class MessageLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int level, const std::string& text) { reports.push_back({level, text}); });
    }
    void TearDown() override
    {
        GetMessageLog()->SetListener({});
        GetMessageLog()->SetEchoToStderr(true);
    }
    std::vector<Report> reports;
};

TEST_F(MessageLogTest, FormatsReportsOfAnyLength)
{
    const std::string longText(5000, 'x');
    GetMessageLog()->Print(2, "%s=%d %s", "a", 7, longText.c_str());
    GetMessageLog()->Print(0, "%s", "");
    GetMessageLog()->Print(1, nullptr);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].level, 2);
    EXPECT_EQ(reports[0].text, "a=7 " + longText);
    EXPECT_EQ(reports[1].text, "");
}

TEST_F(MessageLogTest, DeviceErrorReportHasTheFixedShape)
{
    DXError("Render\\PRender", 42, "E_FAIL", "it broke");
    DXError(nullptr, 1, nullptr, nullptr);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "DXError if Render\\PRender on line 42\nE_FAIL\nit broke\n");
    EXPECT_EQ(reports[1].text, "DXError if  on line 1\n\n\n");
}

// A debug report reaches the listener always, standard error only when the
// debug trace is asked for.
TEST_F(MessageLogTest, DebugReportsReachTheTerminalOnlyWhenAsked)
{
    GetMessageLog()->SetEchoToStderr(true);
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        GetMessageLog()->SetEchoDebugToStderr(asked);
        testing::internal::CaptureStderr();
        GetMessageLog()->Print(kLogDebug, "key %d", 42);
        GetMessageLog()->Print(0, "kept");
        const std::string terminal = testing::internal::GetCapturedStderr();
        EXPECT_EQ(terminal, asked ? "key 42\nkept\n" : "kept\n");
    }
    GetMessageLog()->SetEchoDebugToStderr(false);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].level, kLogDebug);
    EXPECT_EQ(reports[0].text, "key 42");
}

TEST(StatRegistry, ResetZeroesEveryCounterAndLeavesTotals)
{
    CPStatRegistry* registry = GetStatRegistry();
    ASSERT_EQ(registry, GetStatRegistry());
    registry->ResetCounters(); // nothing to do while empty, or whatever others left

    CPStatRegistry::Entry& a = registry->GetEntry("stat_test_a");
    CPStatRegistry::Entry& b = registry->GetEntry("stat_test_b");
    a.counters[0] = 5;
    a.counters[1] = -3;
    b.counters[1] = 9;
    registry->totals[2] = 11;
    EXPECT_EQ(registry->FindEntry("stat_test_a"), &a);
    EXPECT_EQ(registry->FindEntry("stat_test_missing"), nullptr);

    const size_t count = registry->GetEntryCount();
    registry->ResetCounters();
    EXPECT_EQ(registry->GetEntryCount(), count);
    EXPECT_EQ(a.counters[0], 0);
    EXPECT_EQ(a.counters[1], 0);
    EXPECT_EQ(b.counters[1], 0);
    EXPECT_EQ(registry->totals[2], 11);
    registry->totals[2] = 0;
}
}
