#pragma once
// The global timer: the task that measures wall-clock time once per kernel
// pass (it runs first, priority 10) and publishes it, scaled, as the frame
// time every later task of the pass reads.
#include <cstdint>
#include <string>

#include "core/Task.h"
#include "platform/system/Clock.h"

// Scaled seconds since the previous timer update; 0 while the application is inactive.
extern float g_DeltaTime;
// Sum of all scaled frame times since the first start.
extern double g_TotalTime;
// Factor applied to every frame time (scripts set it).
extern float g_TimeScale;
// Timer updates since the first start.
extern int32_t g_FrameCount;
// A per-frame work counter other subsystems raise; reset by every timer update.
extern int32_t g_PerFrameCount;

// Where the timer reads time. The platform clock serves the program; tests
// give a manual clock.
class IPTimeSource
{
public:
    virtual ~IPTimeSource() = default;
    // Ticks per second of the high-resolution counter; false when there is none.
    virtual bool QueryFrequency(int64_t& frequency) = 0;
    virtual int64_t QueryCounter() = 0;
    // The millisecond timer, used when there is no counter.
    virtual uint32_t GetMilliseconds() = 0;
};

// The platform's performance counter and millisecond timer.
IPTimeSource* GetPlatformTimeSource();

// A clock that advances by exactly 1/60 s each time the timer reads it, so
// that every frame lasts 1/60 s whatever the machine does (whole-game runs
// under KOVRANT_FIXED_FRAME=1 repeat byte for byte). Its millisecond timer
// follows the same ticks.
IPTimeSource* GetSteppedTimeSource();

// The millisecond clock the game reads where it needs wall time: the global
// timer's source while a timer exists, the platform's otherwise.
uint32_t GetTimerMilliseconds();

// The calendar time the game stamps on the files it writes (the save slots):
// the platform's local time, but under the stepped clock a fixed day
// (Saturday 1 January 2000, 00:00) advanced by the stepped milliseconds, so
// that repeated runs write the same bytes.
LocalTime GetTimerLocalTime();

class CPGlobalTimer : public IPTask
{
public:
    // source: not owned; null means the platform clock.
    explicit CPGlobalTimer(IPTimeSource* source = nullptr);
    ~CPGlobalTimer() override;

    bool Start() override;
    void Update() override;
    void OnResume() override;
    int32_t GetKind() const override { return 3; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPGlobalTimer"; }

    bool HasCounter() const { return m_hasCounter; }
    IPTimeSource* GetSource() const { return m_source; }

private:
    int64_t ReadNow();

    IPTimeSource* m_source;
    bool m_hasCounter = true;
    int64_t m_frequency = 0;
    int64_t m_lastReading = 0;
    bool m_startedOnce = false;
};

// The one timer, or null when none exists.
CPGlobalTimer* GetGlobalTimer();
