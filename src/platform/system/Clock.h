#pragma once
// Time sources: a monotonic high-resolution counter with its frequency (in
// the shape of the performance-counter calls), a monotonic millisecond timer
// and the local calendar time.
#include <cstdint>

// Counter ticks and ticks per second; both always succeed here.
bool QueryPerformanceCounter(int64_t* count);
bool QueryPerformanceFrequency(int64_t* frequency);

// Milliseconds on a monotonic clock; wraps around after about 49 days.
uint32_t timeGetTime();

struct LocalTime
{
    int year = 0;         // e.g. 2024
    int month = 0;        // 1..12
    int dayOfWeek = 0;    // 0 = Sunday
    int day = 0;          // 1..31
    int hour = 0;         // 0..23
    int minute = 0;       // 0..59
    int second = 0;       // 0..60
    int milliseconds = 0; // 0..999
};

LocalTime GetLocalTime();
// The fields of a broken-down calendar time (from localtime_r or gmtime_r).
LocalTime ToLocalTime(const struct tm& parts, int milliseconds);
