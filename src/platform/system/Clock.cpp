#include "platform/system/Clock.h"

#include <ctime>

namespace {
int64_t MonotonicNanoseconds()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
} // namespace

bool QueryPerformanceCounter(int64_t* count)
{
    if (!count)
        return false;
    *count = MonotonicNanoseconds();
    return true;
}

bool QueryPerformanceFrequency(int64_t* frequency)
{
    if (!frequency)
        return false;
    *frequency = 1000000000;
    return true;
}

uint32_t timeGetTime() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000); }

LocalTime GetLocalTime()
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &parts);
    return ToLocalTime(parts, static_cast<int>(now.tv_nsec / 1000000));
}

LocalTime ToLocalTime(const std::tm& parts, int milliseconds)
{
    LocalTime result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.dayOfWeek = parts.tm_wday;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    result.milliseconds = milliseconds;
    return result;
}
