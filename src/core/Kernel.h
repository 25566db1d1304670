#pragma once
// The task kernel: one list of tasks ordered by priority, called once per
// pass of the main loop, and the window-message pump of that loop (at most
// one message per pass).
#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "core/SmartPtr.h"
#include "core/Task.h"

// Watches the loop at work: a benchmark installs one to time each task's
// update by name and each turn of the loop. Without one, a pass costs a
// test of a pointer per task and nothing more.
class IPKernelObserver
{
public:
    virtual ~IPKernelObserver() = default;
    // Just before the task's Update; the task may be read here.
    virtual void TaskStarting(IPTask& task) = 0;
    // Just after that Update, with the nanoseconds it took. The task may
    // have gone during its Update, so it is not handed again.
    virtual void TaskEnded(int64_t nanoseconds) = 0;
    // After each turn of the loop (the window messages, the task pass and
    // the deferred deletes), with the nanoseconds the whole turn took.
    virtual void TurnEnded(int64_t nanoseconds) = 0;
};

class CPKernel
{
public:
    CPKernel();
    virtual ~CPKernel();

    CPKernel(const CPKernel&) = delete;
    CPKernel& operator=(const CPKernel&) = delete;

    // Starts the task and inserts it before the first task of strictly greater
    // priority. False (nothing changed) for null or when Start refuses.
    bool AddTask(const CPSmartPtr<IPTask>& task);
    // The main loop; returns 0 when it ends.
    int Run();
    // Moves a running task to the suspended list (OnSuspend first).
    void SuspendTask(const CPSmartPtr<IPTask>& task);
    // Moves a suspended task back into the running list by priority (OnResume
    // first; Start is not called).
    void ResumeTask(const CPSmartPtr<IPTask>& task);
    // Marks every running task finished; suspended tasks are left alone.
    void KillAllTasks();
    // Takes every entry of the task out of both lists without calling Stop.
    void RemoveTask(const IPTask* task);

    bool IsTaskRunning(const IPTask* task) const;
    bool IsTaskSuspended(const IPTask* task) const;
    size_t GetRunningCount() const { return m_running.size(); }
    size_t GetSuspendedCount() const { return m_suspended.size(); }
    // The running list in pass order.
    std::vector<IPTask*> GetRunningTasks() const;
    // Whether a task pass is under way, and how many have begun: what runs
    // in one pass (the scripts' resumptions) can be told from the next.
    bool IsInPass() const { return m_inPass; }
    uint64_t GetPassCount() const { return m_passCount; }

    void SetMainWindow(void* window) { m_mainWindow = window; }
    void* GetMainWindow() const { return m_mainWindow; }
    void SetInstance(void* instance) { m_instance = instance; }
    void* GetInstance() const { return m_instance; }

    // Work done once the loop has ended (the application registers the
    // materials' item-list clear and the settings' release here).
    void AddLoopEndHook(std::function<void()> hook);
    // How long an inactive pass waits before polling again, in milliseconds.
    void SetInactiveWait(int milliseconds) { m_inactiveWaitMs = milliseconds; }
    // Not owned; null (the default) switches the watching off.
    void SetObserver(IPKernelObserver* observer) { m_observer = observer; }
    IPKernelObserver* GetObserver() const { return m_observer; }

private:
    using TaskList = std::list<CPSmartPtr<IPTask>>;

    void RunTaskPass();
    // One task's Update, timed for the observer.
    void UpdateObserved(IPTask* task);
    void InsertByPriority(IPTask* task);
    // Erases an entry of the running list, keeping a pass in progress on track.
    TaskList::iterator EraseRunning(TaskList::iterator it);

    TaskList m_running;
    TaskList m_suspended;
    std::vector<std::function<void()>> m_loopEndHooks;
    void* m_mainWindow = nullptr;
    void* m_instance = nullptr;
    int m_inactiveWaitMs = 10;
    IPKernelObserver* m_observer = nullptr;

    bool m_inPass = false;
    uint64_t m_passCount = 0;
    TaskList::iterator m_cursor;
    bool m_cursorMoved = false;
};

// The one kernel, or null when none exists.
CPKernel* GetKernel();

// The observer every kernel made from now on starts with (null: none). A
// benchmark that runs the whole program sets it before the program makes
// its kernel.
void SetKernelObserverForNewKernels(IPKernelObserver* observer);
