#include "AllocationCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define KOVRANT_COUNT_ALLOCATIONS 0
#else
#define KOVRANT_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local bool t_counting = false;
thread_local int t_bucket = 0;
// Written only by the counting thread.
uint64_t g_counts[allocations::kBuckets] = {};

bool g_tracing = false;

void Trace()
{
    t_counting = false;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    const char line[] = "allocation:\n";
    (void)!write(2, line, sizeof line - 1);
    backtrace_symbols_fd(frames, depth, 2);
    t_counting = true;
}

inline void Note()
{
    if (t_counting) {
        ++g_counts[t_bucket];
        if (g_tracing)
            Trace();
    }
}
}

namespace allocations
{
bool Available() { return KOVRANT_COUNT_ALLOCATIONS != 0; }
void SetCounting(bool on) { t_counting = on; }
bool IsCounting() { return t_counting; }
void SetBucket(int bucket) { t_bucket = bucket >= 0 && bucket < kBuckets ? bucket : 0; }
void SetTracing(bool on)
{
    static const bool wanted = std::getenv("KOVRANT_BENCH_TRACE_ALLOCATIONS") != nullptr;
    g_tracing = on && wanted;
}
uint64_t Count(int bucket) { return bucket >= 0 && bucket < kBuckets ? g_counts[bucket] : 0; }
void Reset()
{
    for (uint64_t& count : g_counts)
        count = 0;
}
}

#if KOVRANT_COUNT_ALLOCATIONS
// glibc's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size)
{
    Note();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    Note();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    Note();
    return __libc_realloc(pointer, size);
}

void free(void* pointer) { __libc_free(pointer); }

void* memalign(size_t alignment, size_t size)
{
    Note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    Note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    Note();
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}
}
#endif
