#pragma once
// A script state's allocator underneath its cap: small blocks, in steps of
// 16 bytes, go back to a free list of their size when freed and are handed
// out again from it, so a script that keeps making and dropping strings and
// tables allocates nothing once its lists hold as many as it uses at once.
// An empty list is refilled with a slab of blocks of its size, half as many
// as the size has had so far (at least kFirstSlab), so a script whose use
// creeps up takes new room seldom and reaches its most in a few steps.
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

    // Small blocks of the size's class made so far (free or in use).
    size_t GetMadeCount(size_t size) const { return IsSmall(size) ? m_made[ClassOf(size)] : 0; }

    static constexpr size_t kStep = 16;
    static constexpr size_t kLargest = 512;
    static constexpr size_t kFirstSlab = 8;

private:
    static constexpr size_t kClasses = kLargest / kStep;
    static bool IsSmall(size_t size) { return size > 0 && size <= kLargest; }
    static size_t ClassOf(size_t size) { return (size - 1) / kStep; }
    void* Take(size_t size);
    void Give(void* block, size_t size);
    // A slab for the class onto its free list; false when memory runs out.
    bool Refill(size_t sizeClass);

    // Each free block's first word points to the next free block of its class.
    std::array<void*, kClasses> m_free{};
    std::array<size_t, kClasses> m_made{};
    // The slabs, each one's first word pointing to the one made before it.
    void* m_slabs = nullptr;
};
