#pragma once
// Counts the heap allocations (malloc, calloc, realloc, the aligned forms
// and, through them, operator new) the counting thread makes while counting
// is on, by bucket. The program's own allocator calls are replaced for the
// whole process, so the counts cover the game, its libraries and Lua. Under
// the sanitizers, which bring their own allocator, nothing is counted.
#include <cstddef>
#include <cstdint>

namespace allocations
{
constexpr int kBuckets = 64;

// False in a sanitizer build: the counts then stay 0.
bool Available();
// Counting on or off for the calling thread; other threads are never counted.
void SetCounting(bool on);
bool IsCounting();
// The bucket the next allocations of the counting thread go to (0..kBuckets-1).
void SetBucket(int bucket);
// With KOVRANT_BENCH_TRACE_ALLOCATIONS in the environment, while tracing is
// on each counted allocation also writes its call stack to stderr.
void SetTracing(bool on);
uint64_t Count(int bucket);
void Reset();

// Counting off for the calling thread while the object lives.
class Pause
{
public:
    Pause() : m_was(IsCounting()) { SetCounting(false); }
    ~Pause() { SetCounting(m_was); }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

private:
    bool m_was;
};
}
