#include "core/Random.h"

namespace {
uint32_t g_next = 1;
bool g_held = false;
}

int Rand()
{
    g_next = g_next * 1103515245u + 12345u;
    return static_cast<int>((g_next / 65536u) % 32768u);
}

void SeedRand(unsigned int seed) { g_next = seed; }

void HoldRandSeed(unsigned int seed)
{
    g_next = seed;
    g_held = true;
}

void ReleaseRandSeed() { g_held = false; }

bool IsRandSeedHeld() { return g_held; }

void SeedRandFromClock(uint32_t milliseconds)
{
    if (!g_held)
        g_next = milliseconds;
}
