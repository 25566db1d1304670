#include "core/Kernel.h"

#include <chrono>
#include <thread>

#include "core/AppState.h"
#include "core/GlobalTimer.h"
#include "core/StatRegistry.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageQueue.h"

namespace
{
CPKernel* g_kernel = nullptr;

// The performance counter in nanoseconds (its frequency is read once).
int64_t NowNanoseconds()
{
    static const int64_t frequency = [] {
        int64_t f = 0;
        return QueryPerformanceFrequency(&f) && f > 0 ? f : int64_t(1000000000);
    }();
    int64_t count = 0;
    QueryPerformanceCounter(&count);
    return frequency == 1000000000 ? count : int64_t(double(count) * 1e9 / double(frequency));
}
}

CPKernel* GetKernel() { return g_kernel; }

namespace
{
IPKernelObserver* g_observerForNewKernels = nullptr;
}

void SetKernelObserverForNewKernels(IPKernelObserver* observer) { g_observerForNewKernels = observer; }

IPTask::~IPTask()
{
    if (g_kernel)
        g_kernel->RemoveTask(this);
}

bool IPTask::Start()
{
    if (m_running)
        return false;
    m_finished = false;
    m_running = true;
    return true;
}

void IPTask::Stop()
{
    m_finished = true;
    m_running = false;
}

CPKernel::CPKernel() : m_observer(g_observerForNewKernels) { g_kernel = this; }

CPKernel::~CPKernel()
{
    m_running.clear();
    m_suspended.clear();
    if (g_kernel == this)
        g_kernel = nullptr;
}

void CPKernel::InsertByPriority(IPTask* task)
{
    auto it = m_running.begin();
    while (it != m_running.end() && (*it)->GetPriority() <= task->GetPriority())
        ++it;
    m_running.insert(it, CPSmartPtr<IPTask>(task));
}

bool CPKernel::AddTask(const CPSmartPtr<IPTask>& task)
{
    if (!task || !task->Start())
        return false;
    // A task stopped and started again before the kernel took it out is
    // still listed: it keeps its place, so it never runs twice in a pass.
    for (auto& entry : m_running)
        if (entry.Get() == task.Get())
            return true;
    InsertByPriority(task.Get());
    return true;
}

CPKernel::TaskList::iterator CPKernel::EraseRunning(TaskList::iterator it)
{
    if (m_inPass && it == m_cursor) {
        m_cursor = m_running.erase(it);
        m_cursorMoved = true;
        return m_cursor;
    }
    return m_running.erase(it);
}

void CPKernel::SuspendTask(const CPSmartPtr<IPTask>& task)
{
    if (!task || !IsTaskRunning(task.Get()))
        return;
    task->OnSuspend();
    for (auto it = m_running.begin(); it != m_running.end();)
        it = it->Get() == task.Get() ? EraseRunning(it) : std::next(it);
    m_suspended.push_back(task);
}

void CPKernel::ResumeTask(const CPSmartPtr<IPTask>& task)
{
    if (!task || !IsTaskSuspended(task.Get()))
        return;
    task->OnResume();
    m_suspended.remove_if([&](const CPSmartPtr<IPTask>& entry) { return entry.Get() == task.Get(); });
    InsertByPriority(task.Get());
}

void CPKernel::KillAllTasks()
{
    for (auto& entry : m_running)
        entry->SetFinished();
}

void CPKernel::RemoveTask(const IPTask* task)
{
    for (auto it = m_running.begin(); it != m_running.end();)
        it = it->Get() == task ? EraseRunning(it) : std::next(it);
    m_suspended.remove_if([&](const CPSmartPtr<IPTask>& entry) { return entry.Get() == task; });
}

bool CPKernel::IsTaskRunning(const IPTask* task) const
{
    for (auto& entry : m_running)
        if (entry.Get() == task)
            return true;
    return false;
}

bool CPKernel::IsTaskSuspended(const IPTask* task) const
{
    for (auto& entry : m_suspended)
        if (entry.Get() == task)
            return true;
    return false;
}

std::vector<IPTask*> CPKernel::GetRunningTasks() const
{
    std::vector<IPTask*> tasks;
    for (auto& entry : m_running)
        tasks.push_back(entry.Get());
    return tasks;
}

void CPKernel::AddLoopEndHook(std::function<void()> hook)
{
    if (hook)
        m_loopEndHooks.push_back(std::move(hook));
}

void CPKernel::RunTaskPass()
{
    // A pass started from inside a pass (a task running the loop itself) would
    // lose the outer cursor; refuse it.
    if (m_inPass)
        return;
    m_inPass = true;
    ++m_passCount;
    m_cursor = m_running.begin();
    while (m_cursor != m_running.end()) {
        IPTask* task = m_cursor->Get();
        m_cursorMoved = false;
        if (!task->IsFinished()) {
            if (m_observer)
                UpdateObserved(task);
            else
                task->Update();
            if (!m_cursorMoved)
                ++m_cursor;
        } else {
            task->Stop();
            if (!m_cursorMoved)
                EraseRunning(m_cursor);
        }
    }
    m_inPass = false;
}

void CPKernel::UpdateObserved(IPTask* task)
{
    // The observer may be taken away by the task itself.
    IPKernelObserver* observer = m_observer;
    observer->TaskStarting(*task);
    const int64_t begin = NowNanoseconds();
    task->Update();
    const int64_t took = NowNanoseconds() - begin;
    if (m_observer == observer)
        observer->TaskEnded(took);
}

int CPKernel::Run()
{
    bool quit = false;
    for (;;) {
        if (m_running.empty() && quit)
            break;
        const int64_t turnBegin = m_observer ? NowNanoseconds() : 0;

        GetStatRegistry()->ResetCounters();

        if (!quit) {
            PumpWindowMessages();
            WindowMessage message;
            if (PeekWindowMessage(message)) {
                if (message.message == WM_QUIT) {
                    KillAllTasks();
                    quit = true;
                    if (m_running.empty())
                        break;
                    RunTaskPass();
                }
                DispatchWindowMessage(message);
            }
        }

        if (g_AppActive) {
            if (m_running.empty())
                break;
            RunTaskPass();
        } else {
            g_DeltaTime = 0.0f;
            // Nothing runs while inactive; don't spin the processor polling.
            if (m_inactiveWaitMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_inactiveWaitMs));
        }

        DeletePendingObjects();
        if (m_observer)
            m_observer->TurnEnded(turnBegin ? NowNanoseconds() - turnBegin : 0);
    }

    for (auto& hook : m_loopEndHooks)
        hook();
    return 0;
}
