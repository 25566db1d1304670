// The kernel's observer: every task update of a pass is announced before it
// runs and timed after it, every turn of the loop is timed, and a task that
// goes or takes the observer away in its own update leaves nothing dangling.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/Kernel.h"
#include "core/KernelPasses.h"
#include "platform/window/MessageQueue.h"

namespace
{
class NamedTask : public IPTask
{
public:
    NamedTask(std::string name, int32_t priority, std::function<void()> work = {})
        : m_name(std::move(name)), m_work(std::move(work))
    {
        SetPriority(priority);
    }
    void Update() override
    {
        if (m_work)
            m_work();
    }
    int32_t GetKind() const override { return 0; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return m_name; }

private:
    std::string m_name;
    std::function<void()> m_work;
};

class SelfDeletingTask : public IPTask
{
public:
    explicit SelfDeletingTask(int32_t priority) { SetPriority(priority); }
    void Update() override { delete this; }
    int32_t GetKind() const override { return 0; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "leaving"; }
};

struct Watch : IPKernelObserver
{
    void TaskStarting(IPTask& task) override
    {
        events.push_back("start " + task.GetClassName());
        open = true;
    }
    void TaskEnded(int64_t nanoseconds) override
    {
        events.push_back("end");
        EXPECT_TRUE(open) << "an end without its start";
        open = false;
        taskTimes.push_back(nanoseconds);
    }
    void TurnEnded(int64_t nanoseconds) override
    {
        events.push_back("turn");
        turnTimes.push_back(nanoseconds);
    }
    std::vector<std::string> events;
    std::vector<int64_t> taskTimes, turnTimes;
    bool open = false;
};

void Spin(std::chrono::microseconds length)
{
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
    }
}

class KernelObserverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearWindowMessages();
        g_AppActive = 1;
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
    }
    void TearDown() override
    {
        kernel.reset();
        SetMessagePump(nullptr);
        ClearWindowMessages();
    }
    std::unique_ptr<CPKernel> kernel;
};
}

TEST_F(KernelObserverTest, EachUpdateIsAnnouncedAndTimedInPassOrderAndEachTurnIsTimed)
{
    NamedTask slow("slow", 20, [] { Spin(std::chrono::microseconds(2000)); });
    NamedTask quick("quick", 10);
    ASSERT_TRUE(kernel->AddTask(CPSmartPtr<IPTask>(&slow)));
    ASSERT_TRUE(kernel->AddTask(CPSmartPtr<IPTask>(&quick)));
    Watch watch;
    kernel->SetObserver(&watch);
    RunKernelPasses(*kernel, 2);

    // Two turns; the quit's turn stops both tasks without updates and ends
    // the loop.
    const std::vector<std::string> expected = {"start quick", "end", "start slow", "end", "turn",
                                               "start quick", "end", "start slow", "end", "turn"};
    EXPECT_EQ(watch.events, expected);
    ASSERT_EQ(watch.taskTimes.size(), 4u);
    EXPECT_GE(watch.taskTimes[1], 2000000);
    EXPECT_GE(watch.taskTimes[3], 2000000);
    ASSERT_EQ(watch.turnTimes.size(), 2u);
    EXPECT_GE(watch.turnTimes[0], watch.taskTimes[0] + watch.taskTimes[1]);
}

TEST_F(KernelObserverTest, ATaskThatGoesOrSwitchesTheWatchOffInItsUpdateLeavesNothingDangling)
{
    Watch watch;
    // Deletes itself in its update: its end still comes, without the task.
    auto* leaving = new SelfDeletingTask(10);
    NamedTask unhook("unhook", 30, [this] { kernel->SetObserver(nullptr); });
    NamedTask after("after", 40);
    for (IPTask* task : std::vector<IPTask*>{leaving, &unhook, &after})
        ASSERT_TRUE(kernel->AddTask(CPSmartPtr<IPTask>(task)));
    kernel->SetObserver(&watch);
    RunKernelPasses(*kernel, 1);

    // "unhook" switched the watch off during its own update, so its end and
    // everything after it go unseen.
    const std::vector<std::string> expected = {"start leaving", "end", "start unhook"};
    EXPECT_EQ(watch.events, expected);
    EXPECT_EQ(kernel->GetObserver(), nullptr);
    EXPECT_EQ(kernel->GetRunningCount(), 0u);
}

TEST_F(KernelObserverTest, AKernelMadeAfterTheObserverIsSetForNewKernelsStartsWithIt)
{
    EXPECT_EQ(kernel->GetObserver(), nullptr) << "none was set when the fixture made its kernel";
    Watch watch;
    SetKernelObserverForNewKernels(&watch);
    kernel.reset();
    kernel = std::make_unique<CPKernel>();
    SetKernelObserverForNewKernels(nullptr);
    EXPECT_EQ(kernel->GetObserver(), &watch);
    NamedTask task("task", 10);
    ASSERT_TRUE(kernel->AddTask(CPSmartPtr<IPTask>(&task)));
    RunKernelPasses(*kernel, 1);
    EXPECT_EQ(watch.events, (std::vector<std::string>{"start task", "end", "turn"}));
}
