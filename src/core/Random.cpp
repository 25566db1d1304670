#include "core/Random.h"

#include <cstdint>

namespace {
uint32_t g_next = 1;
}

int Rand()
{
    g_next = g_next * 1103515245u + 12345u;
    return static_cast<int>((g_next / 65536u) % 32768u);
}

void SeedRand(unsigned int seed) { g_next = seed; }
