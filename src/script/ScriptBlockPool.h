#pragma once
// A script state's allocator underneath its cap: small blocks, in steps of
// 16 bytes, go back to a free list of their size when freed and are handed
// out again from it, so a script that keeps making and dropping strings and
// tables allocates nothing once its lists hold as many as it uses at once.
// Larger blocks go to the C library. Sizes are the caller's: a block is
// always freed or resized with the size it was last given.
#include <array>
#include <cstddef>

class CPScriptBlockPool
{
public:
    CPScriptBlockPool() = default;
    CPScriptBlockPool(const CPScriptBlockPool&) = delete;
    CPScriptBlockPool& operator=(const CPScriptBlockPool&) = delete;
    ~CPScriptBlockPool();

    // Lua's allocator contract: a new block when block is null, the block
    // resized (contents kept up to the smaller size) otherwise, freed when
    // newSize is 0 (null returned). Null when memory runs out for a growth,
    // the block then left as it was; a shrink always succeeds.
    void* Reallocate(void* block, size_t oldSize, size_t newSize);

    static constexpr size_t kStep = 16;
    static constexpr size_t kLargest = 512;

private:
    static bool IsSmall(size_t size) { return size > 0 && size <= kLargest; }
    static size_t ClassOf(size_t size) { return (size - 1) / kStep; }
    void* Take(size_t size);
    void Give(void* block, size_t size);

    // Each free block's first word points to the next free block of its class.
    std::array<void*, kLargest / kStep> m_free{};
};
