#pragma once
// Watches the test program's allocations through the address sanitizer's
// allocation hook (the test build has it). Each call site installs its own
// hook once; false where the sanitizer is not there, so the caller skips.
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

inline bool InstallMallocHook(void (*onMalloc)(const volatile void*, size_t))
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_install_malloc_and_free_hooks(onMalloc, [](const volatile void*) {}) != 0;
#else
    (void)onMalloc;
    return false;
#endif
}

// Counts the allocations made between Start and Stop, on any thread. One
// counter for the program, since the hook is installed once.
class AllocationCounter
{
public:
    // False where the sanitizer is not there: the caller skips.
    static bool Available()
    {
        static const bool installed = InstallMallocHook(OnMalloc);
        return installed;
    }
    static void Start()
    {
        Count().store(0);
        Counting().store(true);
    }
    // The allocations since Start.
    static int Stop()
    {
        Counting().store(false);
        return Count().load();
    }

private:
    static std::atomic<bool>& Counting()
    {
        static std::atomic<bool> counting{false};
        return counting;
    }
    static std::atomic<int>& Count()
    {
        static std::atomic<int> count{0};
        return count;
    }
    static void OnMalloc(const volatile void*, size_t)
    {
        if (Counting().load(std::memory_order_relaxed))
            Count().fetch_add(1, std::memory_order_relaxed);
    }
};
