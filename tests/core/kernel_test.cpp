#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/KernelPasses.h"
#include "core/ObjUpdater.h"
#include "core/StatRegistry.h"
#include "platform/window/MessageQueue.h"

namespace
{
using Log = std::vector<std::string>;

class RecordingTask : public IPTask
{
public:
    RecordingTask(std::string name, int32_t priority, Log* log) : m_name(std::move(name)), m_log(log)
    {
        SetPriority(priority);
    }
    bool Start() override
    {
        ++starts;
        return IPTask::Start();
    }
    void Update() override
    {
        ++updates;
        m_log->push_back(m_name);
        if (onUpdate)
            onUpdate();
    }
    void Stop() override
    {
        ++stops;
        m_log->push_back("stop " + m_name);
        IPTask::Stop();
    }
    void OnSuspend() override { ++suspends; }
    void OnResume() override { ++resumes; }
    int32_t GetKind() const override { return 0; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "RecordingTask"; }

    int starts = 0, updates = 0, stops = 0, suspends = 0, resumes = 0;
    std::function<void()> onUpdate;

private:
    std::string m_name;
    Log* m_log;
};

class KernelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearWindowMessages();
        g_AppActive = 1;
        g_DeltaTime = 0.0f;
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
    }
    void TearDown() override
    {
        kernel.reset();
        tasks.clear();
        SetMessagePump(nullptr);
        SetWindowProcedure(nullptr);
        ClearWindowMessages();
        g_AppActive = 1;
    }

    RecordingTask* Make(const std::string& name, int32_t priority)
    {
        tasks.push_back(std::make_unique<RecordingTask>(name, priority, &log));
        return tasks.back().get();
    }

    // Runs the loop for the given number of task passes, then quits.
    int RunPasses(int passes) { return RunKernelPasses(*kernel, passes); }

    Log log;
    std::vector<std::unique_ptr<RecordingTask>> tasks;
    std::unique_ptr<CPKernel> kernel;
};

TEST_F(KernelTest, PassOrderIsByPriorityWithTiesInArrivalOrder)
{
    struct Case
    {
        std::vector<std::pair<std::string, int32_t>> added;
        Log order;
    };
    const std::vector<Case> cases = {
        {{{"a", 10}, {"b", 10}, {"c", 5}}, {"c", "a", "b"}},
        {{{"a", 10}, {"b", 20}, {"c", 10}, {"d", 10}}, {"a", "c", "d", "b"}},
        {{{"a", -3}, {"b", 0}, {"c", -3}}, {"a", "c", "b"}},
    };
    for (const Case& c : cases) {
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
        log.clear();
        for (auto& [name, priority] : c.added)
            ASSERT_TRUE(kernel->AddTask(Make(name, priority)));
        EXPECT_EQ(RunPasses(1), 0);
        Log expected = c.order;
        for (auto& name : c.order)
            expected.push_back("stop " + name);
        EXPECT_EQ(log, expected);
    }
}

TEST_F(KernelTest, AddingARunningTaskOrNullIsRefused)
{
    RecordingTask* task = Make("a", 10);
    EXPECT_TRUE(kernel->AddTask(task));
    EXPECT_FALSE(kernel->AddTask(task));
    EXPECT_FALSE(kernel->AddTask(CPSmartPtr<IPTask>()));
    EXPECT_EQ(kernel->GetRunningCount(), 1u);
    EXPECT_EQ(task->starts, 2);
}

TEST_F(KernelTest, QuitStopsEveryRunningTaskExactlyOnceInThatPass)
{
    RecordingTask* late = Make("late", 100);
    RecordingTask* early = Make("early", 1);
    RecordingTask* suspended = Make("suspended", 50);
    RecordingTask* selfStopping = Make("self", 60);
    selfStopping->onUpdate = [selfStopping] { selfStopping->SetFinished(); };
    for (RecordingTask* t : {late, early, suspended, selfStopping})
        ASSERT_TRUE(kernel->AddTask(t));
    kernel->SuspendTask(suspended);

    std::vector<uint32_t> dispatched;
    SetWindowProcedure([&](const WindowMessage& m) {
        dispatched.push_back(m.message);
        return LRESULT(0);
    });
    EXPECT_EQ(RunPasses(2), 0);

    // Pass 1 updates all; pass 2 removes the self-finished task; the quit pass stops the rest.
    EXPECT_EQ(log, (Log{"early", "self", "late", "early", "stop self", "late", "stop early", "stop late"}));
    EXPECT_EQ(early->stops, 1);
    EXPECT_EQ(late->stops, 1);
    EXPECT_EQ(selfStopping->stops, 1);
    EXPECT_EQ(suspended->stops, 0);
    EXPECT_EQ(suspended->updates, 0);
    EXPECT_EQ(kernel->GetRunningCount(), 0u);
    EXPECT_TRUE(kernel->IsTaskSuspended(suspended));
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{WM_QUIT}));
}

TEST_F(KernelTest, EveryPassStartsWithZeroedStatistics)
{
    RecordingTask* task = Make("a", 10);
    ASSERT_TRUE(kernel->AddTask(task));
    std::vector<int32_t> seen;
    task->onUpdate = [&] {
        CPStatRegistry::Entry& entry = GetStatRegistry()->GetEntry("kernel_test");
        seen.push_back(entry.counters[0] + entry.counters[1]);
        entry.counters[0] = 3;
        entry.counters[1] = 4;
    };
    RunPasses(2);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0}));
}

TEST_F(KernelTest, LoopEndsAtOnceWithoutTasks)
{
    int hooks = 0;
    kernel->AddLoopEndHook([&] { ++hooks; });
    EXPECT_EQ(kernel->Run(), 0);
    EXPECT_EQ(hooks, 1);

    // Inactive: the loop waits for messages; a quit with no tasks ends it without a pass.
    g_AppActive = 0;
    PostWindowMessage(WM_CHAR, 'a');
    PostQuitMessage(0);
    PostWindowMessage(WM_CHAR, 'b');
    EXPECT_EQ(kernel->Run(), 0);
    EXPECT_EQ(GetWindowMessageCount(), 1u);
    EXPECT_EQ(hooks, 2);
}

TEST_F(KernelTest, InactiveApplicationRunsNoTaskAndZeroesTheFrameTime)
{
    RecordingTask* task = Make("a", 10);
    ASSERT_TRUE(kernel->AddTask(task));
    float deltaSeenByTask = -1.0f;
    task->onUpdate = [&] {
        deltaSeenByTask = g_DeltaTime;
        PostQuitMessage(0);
    };

    g_AppActive = 0;
    g_DeltaTime = 0.25f;
    std::vector<std::pair<uint32_t, int>> dispatched;  // message, updates so far
    SetWindowProcedure([&](const WindowMessage& m) {
        dispatched.push_back({m.message, task->updates});
        if (m.message == WM_ACTIVATE && m.wParam != WA_INACTIVE)
            g_AppActive = 1;
        return LRESULT(0);
    });
    PostWindowMessage(WM_CHAR, 'x');
    PostWindowMessage(WM_SIZE, SIZE_MINIMIZED);
    PostWindowMessage(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_EQ(kernel->Run(), 0);

    // One message per pass, nothing run before the activation, and the frame
    // time the first pass saw was the zero written while inactive.
    ASSERT_EQ(dispatched.size(), 4u);
    EXPECT_EQ(dispatched[0], (std::pair<uint32_t, int>{WM_CHAR, 0}));
    EXPECT_EQ(dispatched[1], (std::pair<uint32_t, int>{WM_SIZE, 0}));
    EXPECT_EQ(dispatched[2], (std::pair<uint32_t, int>{WM_ACTIVATE, 0}));
    EXPECT_EQ(dispatched[3].first, WM_QUIT);
    EXPECT_EQ(deltaSeenByTask, 0.0f);
    EXPECT_EQ(task->updates, 1);
    EXPECT_EQ(task->stops, 1);
}

TEST_F(KernelTest, MessagesAreTakenOnePerPass)
{
    RecordingTask* task = Make("a", 10);
    ASSERT_TRUE(kernel->AddTask(task));
    std::vector<size_t> left;
    task->onUpdate = [&] {
        left.push_back(GetWindowMessageCount());
        if (left.size() == 4)
            PostQuitMessage(0);
    };
    for (int i = 0; i < 3; ++i)
        PostWindowMessage(WM_CHAR, 'a' + i);
    kernel->Run();
    EXPECT_EQ(left, (std::vector<size_t>{2, 1, 0, 0}));
}

TEST_F(KernelTest, FinishedTaskInFrontIsRemovedInTheSamePassOthersRun)
{
    RecordingTask* done = Make("done", 1);
    RecordingTask* live = Make("live", 2);
    ASSERT_TRUE(kernel->AddTask(done));
    ASSERT_TRUE(kernel->AddTask(live));
    done->SetFinished();
    live->onUpdate = [&] { EXPECT_FALSE(kernel->IsTaskRunning(done)); };
    RunPasses(1);
    EXPECT_EQ(done->updates, 0);
    EXPECT_EQ(done->stops, 1);
    EXPECT_EQ(live->updates, 1);
}

TEST_F(KernelTest, TaskAddedDuringAPassRunsByWhereItLands)
{
    RecordingTask* adder = Make("adder", 10);
    RecordingTask* after = Make("after", 20);
    RecordingTask* before = Make("before", 5);
    ASSERT_TRUE(kernel->AddTask(adder));
    adder->onUpdate = [&] {
        if (adder->updates == 1) {
            kernel->AddTask(after);
            kernel->AddTask(before);
        }
    };
    RunPasses(2);
    EXPECT_EQ(log, (Log{"adder", "after", "before", "adder", "after", "stop before", "stop adder", "stop after"}));
}

TEST_F(KernelTest, SuspendAndResumeMoveATaskWithoutRestartingIt)
{
    RecordingTask* a = Make("a", 10);
    RecordingTask* b = Make("b", 20);
    RecordingTask* c = Make("c", 30);
    for (RecordingTask* t : {a, b, c})
        ASSERT_TRUE(kernel->AddTask(t));

    kernel->SuspendTask(b);
    kernel->SuspendTask(b);  // not running any more: nothing happens
    EXPECT_EQ(b->suspends, 1);
    EXPECT_EQ(kernel->GetRunningTasks(), (std::vector<IPTask*>{a, c}));

    kernel->ResumeTask(a);  // not suspended: nothing happens
    EXPECT_EQ(a->resumes, 0);
    kernel->ResumeTask(b);
    EXPECT_EQ(b->resumes, 1);
    EXPECT_EQ(b->starts, 1);
    EXPECT_TRUE(b->IsRunning());
    EXPECT_EQ(kernel->GetRunningTasks(), (std::vector<IPTask*>{a, b, c}));
    EXPECT_EQ(kernel->GetSuspendedCount(), 0u);
}

TEST_F(KernelTest, StoppedTaskCanBeAddedAgain)
{
    RecordingTask* task = Make("a", 10);
    ASSERT_TRUE(kernel->AddTask(task));
    RunPasses(1);
    EXPECT_FALSE(task->IsRunning());
    EXPECT_TRUE(kernel->AddTask(task));
    EXPECT_FALSE(task->IsFinished());
}

TEST_F(KernelTest, TaskStoppedAndAddedAgainInOnePassIsListedOnce)
{
    RecordingTask* driver = Make("driver", 1);
    RecordingTask* task = Make("task", 10);
    ASSERT_TRUE(kernel->AddTask(driver));
    ASSERT_TRUE(kernel->AddTask(task));
    driver->onUpdate = [&] {
        if (driver->updates == 1) {
            task->Stop();
            EXPECT_TRUE(kernel->AddTask(task));
        } else {
            EXPECT_EQ(kernel->GetRunningTasks(), (std::vector<IPTask*>{driver, task}));
        }
    };
    RunPasses(2);
    EXPECT_EQ(task->updates, 2);
}

TEST_F(KernelTest, DestroyedTaskLeavesTheKernel)
{
    RecordingTask* doomed = Make("doomed", 5);
    RecordingTask* killer = Make("killer", 1);
    RecordingTask* suspended = Make("suspended", 9);
    for (RecordingTask* t : {doomed, killer, suspended})
        ASSERT_TRUE(kernel->AddTask(t));
    kernel->SuspendTask(suspended);
    killer->onUpdate = [&] {
        if (killer->updates == 1)
            tasks[0].reset();  // deletes "doomed" in the middle of the pass
    };
    tasks[2].reset();
    EXPECT_EQ(kernel->GetSuspendedCount(), 0u);
    RunPasses(2);
    EXPECT_EQ(log, (Log{"killer", "killer", "stop killer"}));
}

class Owner
{
public:
    void Tick() { ++ticks; }
    int ticks = 0;
};

TEST_F(KernelTest, ObjUpdaterForwardsUpdateToItsOwner)
{
    Owner owner;
    CPObjUpdater updater(&owner, &Owner::Tick);
    updater.SetPriority(500);
    EXPECT_EQ(updater.GetKind(), 0);
    EXPECT_EQ(updater.GetClassName(), "CPObjUpdater");
    EXPECT_TRUE(updater.Clone().IsNull());
    ASSERT_TRUE(kernel->AddTask(&updater));
    RunPasses(3);
    EXPECT_EQ(owner.ticks, 3);
}
// What the kernel's observer saw: the tasks announced, and in order the
// announcements ("start"), the timed ends ("end") and the turns ("turn").
struct Watch : IPKernelObserver
{
    void TaskStarting(IPTask& task) override
    {
        events.push_back("start");
        started.push_back(&task);
        EXPECT_FALSE(open) << "a start inside another task's update";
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
    Log events;
    std::vector<IPTask*> started;
    std::vector<int64_t> taskTimes, turnTimes;
    bool open = false;
};

void Spin(std::chrono::microseconds length)
{
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
    }
}

class SelfDeletingTask : public IPTask
{
public:
    void Update() override { delete this; }
    int32_t GetKind() const override { return 0; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "SelfDeletingTask"; }
};

TEST_F(KernelTest, TheObserverSeesEveryUpdateAnnouncedAndTimedInPassOrderAndEveryTurnTimed)
{
    EXPECT_EQ(kernel->GetObserver(), nullptr);
    RecordingTask* slow = Make("slow", 20);
    RecordingTask* quick = Make("quick", 10);
    slow->onUpdate = [] { Spin(std::chrono::microseconds(2000)); };
    ASSERT_TRUE(kernel->AddTask(slow));
    ASSERT_TRUE(kernel->AddTask(quick));
    Watch watch;
    kernel->SetObserver(&watch);
    RunPasses(2);

    // Two turns; the quit's turn stops both tasks without updates and ends the loop.
    EXPECT_EQ(watch.events, (Log{"start", "end", "start", "end", "turn", "start", "end", "start", "end", "turn"}));
    EXPECT_EQ(watch.started, (std::vector<IPTask*>{quick, slow, quick, slow}));
    ASSERT_EQ(watch.taskTimes.size(), 4u);
    EXPECT_GE(watch.taskTimes[1], 2000000);
    EXPECT_GE(watch.taskTimes[3], 2000000);
    ASSERT_EQ(watch.turnTimes.size(), 2u);
    EXPECT_GE(watch.turnTimes[0], watch.taskTimes[0] + watch.taskTimes[1]);
}

TEST_F(KernelTest, ATaskThatGoesOrSwitchesTheObserverOffInItsUpdateLeavesNothingDangling)
{
    Watch watch;
    // Deletes itself in its update: its end still comes, without the task.
    auto* leaving = new SelfDeletingTask();
    leaving->SetPriority(10);
    RecordingTask* unhook = Make("unhook", 30);
    unhook->onUpdate = [this] { kernel->SetObserver(nullptr); };
    RecordingTask* after = Make("after", 40);
    for (IPTask* task : std::vector<IPTask*>{leaving, unhook, after})
        ASSERT_TRUE(kernel->AddTask(task));
    kernel->SetObserver(&watch);
    RunPasses(1);

    // "unhook" switched the observer off during its own update, so its end
    // and everything after it go unseen; "after" still ran.
    EXPECT_EQ(watch.events, (Log{"start", "end", "start"}));
    EXPECT_EQ(watch.started.back(), unhook);
    EXPECT_EQ(after->updates, 1);
    EXPECT_EQ(kernel->GetRunningCount(), 0u);
}

TEST_F(KernelTest, AKernelMadeAfterTheObserverForNewKernelsIsSetStartsWithIt)
{
    Watch watch;
    SetKernelObserverForNewKernels(&watch);
    kernel.reset();
    kernel = std::make_unique<CPKernel>();
    kernel->SetInactiveWait(0);
    SetKernelObserverForNewKernels(nullptr);
    EXPECT_EQ(kernel->GetObserver(), &watch);
    RecordingTask* task = Make("task", 10);
    ASSERT_TRUE(kernel->AddTask(task));
    RunPasses(1);
    EXPECT_EQ(watch.events, (Log{"start", "end", "turn"}));
}
}
