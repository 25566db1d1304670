#include "core/GlobalTimer.h"

#include <ctime>

#include "platform/system/Clock.h"

float g_DeltaTime = 0.0f;
double g_TotalTime = 0.0;
float g_TimeScale = 1.0f;
int32_t g_FrameCount = 0;
int32_t g_PerFrameCount = 0;

namespace
{
CPGlobalTimer* g_globalTimer = nullptr;

class PlatformTimeSource : public IPTimeSource
{
public:
    bool QueryFrequency(int64_t& frequency) override { return QueryPerformanceFrequency(&frequency); }
    int64_t QueryCounter() override
    {
        // The platform counter is monotonic across processors, so no pinning
        // to one processor is needed around the read.
        int64_t count = 0;
        QueryPerformanceCounter(&count);
        return count;
    }
    uint32_t GetMilliseconds() override { return timeGetTime(); }
};

class SteppedTimeSource : public IPTimeSource
{
public:
    static constexpr int64_t kTicksPerSecond = 60;

    bool QueryFrequency(int64_t& frequency) override
    {
        frequency = kTicksPerSecond;
        return true;
    }
    // Every reading is one tick later than the one before: the timer reads
    // once per update (and once at Start and at a resume).
    int64_t QueryCounter() override { return ++m_ticks; }
    uint32_t GetMilliseconds() override { return static_cast<uint32_t>(m_ticks * 1000 / kTicksPerSecond); }

private:
    int64_t m_ticks = 0;
};
}

IPTimeSource* GetSteppedTimeSource()
{
    static SteppedTimeSource source;
    return &source;
}

uint32_t GetTimerMilliseconds()
{
    if (CPGlobalTimer* timer = GetGlobalTimer())
        return timer->GetSource()->GetMilliseconds();
    return GetPlatformTimeSource()->GetMilliseconds();
}

LocalTime GetTimerLocalTime()
{
    CPGlobalTimer* timer = GetGlobalTimer();
    if (!timer || timer->GetSource() != GetSteppedTimeSource())
        return GetLocalTime();
    const uint32_t milliseconds = timer->GetSource()->GetMilliseconds();
    constexpr std::time_t kFixedDay = 946684800; // 2000-01-01 00:00:00 UTC
    const std::time_t seconds = kFixedDay + std::time_t(milliseconds / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return ToLocalTime(parts, int(milliseconds % 1000));
}

IPTimeSource* GetPlatformTimeSource()
{
    static PlatformTimeSource source;
    return &source;
}

CPGlobalTimer* GetGlobalTimer() { return g_globalTimer; }

CPGlobalTimer::CPGlobalTimer(IPTimeSource* source) : m_source(source ? source : GetPlatformTimeSource())
{
    g_globalTimer = this;
}

CPGlobalTimer::~CPGlobalTimer()
{
    if (g_globalTimer == this)
        g_globalTimer = nullptr;
}

bool CPGlobalTimer::Start()
{
    if (!m_startedOnce) {
        g_FrameCount = 0;
        g_PerFrameCount = 0;
        g_TotalTime = 0.0;
        m_startedOnce = true;
    }
    int64_t frequency = 0;
    if (m_source->QueryFrequency(frequency) && frequency > 0) {
        m_hasCounter = true;
        m_frequency = frequency;
        m_lastReading = m_source->QueryCounter();
    } else {
        m_hasCounter = false;
        m_lastReading = static_cast<int64_t>(m_source->GetMilliseconds());
    }
    g_DeltaTime = 0.0f;
    return IPTask::Start();
}

int64_t CPGlobalTimer::ReadNow()
{
    return m_hasCounter ? m_source->QueryCounter() : static_cast<int64_t>(m_source->GetMilliseconds());
}

void CPGlobalTimer::Update()
{
    g_PerFrameCount = 0;
    ++g_FrameCount;

    const int64_t reading = ReadNow();
    float frameTime;
    if (m_hasCounter) {
        frameTime = static_cast<float>(static_cast<long double>(reading - m_lastReading) /
                                       static_cast<long double>(m_frequency));
    } else {
        // Modular difference, so the wrap of the 32-bit millisecond timer
        // gives the true small step instead of a jump of weeks.
        const uint32_t elapsed = static_cast<uint32_t>(reading) - static_cast<uint32_t>(m_lastReading);
        frameTime = static_cast<float>(elapsed) * 0.001f;
    }
    m_lastReading = reading;

    frameTime *= g_TimeScale;
    g_DeltaTime = frameTime;
    g_TotalTime += static_cast<double>(frameTime);
}

void CPGlobalTimer::OnResume() { m_lastReading = ReadNow(); }
