#pragma once
// The program's own rand(): the classic 15-bit linear congruential
// generator, results 0..32767, seed 1 until seeded. The C library's rand()
// is never used, so sequences are the same on every platform.
constexpr int RAND_MAXIMUM = 32767;

int Rand();
void SeedRand(unsigned int seed);
