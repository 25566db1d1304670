#pragma once
// A time source for the global timer that moves only when a test moves it:
// a 1000-tick-a-second counter (switchable off, so the millisecond timer
// serves) and a millisecond timer of its own.
#include <cstdint>

#include "core/GlobalTimer.h"

class ManualClock : public IPTimeSource
{
public:
    bool QueryFrequency(int64_t& frequency) override
    {
        frequency = 1000;
        return hasCounter;
    }
    int64_t QueryCounter() override { return ticks; }
    uint32_t GetMilliseconds() override { return milliseconds; }

    bool hasCounter = true;
    int64_t ticks = 5000;
    uint32_t milliseconds = 0;
};
