#include "race/RaceStopHook.h"

namespace
{
RaceStopHook g_raceStopHook = nullptr;
}

void SetRaceStopHook(RaceStopHook hook) { g_raceStopHook = hook; }

RaceStopHook GetRaceStopHook() { return g_raceStopHook; }

void RunRaceStopHook()
{
    if (g_raceStopHook)
        g_raceStopHook();
}
