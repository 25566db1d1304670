#pragma once
// The base of every kernel task: an object the kernel calls once per pass.
#include <cstdint>

#include "core/MMObject.h"
#include "core/SmartPtr.h"

class IPTask : public IPMMObject
{
public:
    static constexpr int32_t kDefaultPriority = 5000;

    IPTask() = default;
    // A task still held by the kernel takes itself out, so the kernel never
    // keeps a pointer to a destroyed task.
    ~IPTask() override;

    // False when already running; otherwise clears finished and sets running.
    virtual bool Start();
    virtual void OnSuspend() {}
    virtual void Update() = 0;
    virtual void OnResume() {}
    // Sets finished, clears running.
    virtual void Stop();
    virtual int32_t GetKind() const = 0;
    // A task that can be duplicated from a template returns a new, unstarted
    // copy; the base gives null.
    virtual CPSmartPtr<IPTask> Clone() const { return CPSmartPtr<IPTask>(); }

    bool IsRunning() const { return m_running; }
    bool IsFinished() const { return m_finished; }
    // Asks the kernel to stop and remove the task when its pass next reaches it.
    void SetFinished() { m_finished = true; }

    int32_t GetPriority() const { return m_priority; }
    void SetPriority(int32_t priority) { m_priority = priority; }

protected:
    bool m_running = false;
    bool m_finished = false;
    int32_t m_priority = kDefaultPriority;
};
