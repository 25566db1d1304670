#pragma once
// The program's own rand(): the classic 15-bit linear congruential
// generator, results 0..32767, seed 1 until seeded. The C library's rand()
// is never used, so sequences are the same on every platform.
#include <cstdint>

constexpr int RAND_MAXIMUM = 32767;

int Rand();
void SeedRand(unsigned int seed);

// The game reseeds from the millisecond clock where it wants play to vary
// (a level's load, a bonus drop). A seed given for the whole run (KOVRANT_SEED)
// is held: it seeds the generator once, and while it is held the clock
// reseeds leave the sequence alone, so a run with that seed repeats itself
// and another seed gives another run.
void HoldRandSeed(unsigned int seed);
void ReleaseRandSeed();
bool IsRandSeedHeld();
void SeedRandFromClock(uint32_t milliseconds);
