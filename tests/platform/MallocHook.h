#pragma once
// Watches the test program's allocations through the address sanitizer's
// allocation hook (the test build has it). Each call site installs its own
// hook once; false where the sanitizer is not there, so the caller skips.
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
