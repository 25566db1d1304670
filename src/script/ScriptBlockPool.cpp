#include "script/ScriptBlockPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// A slab's link to the one before, padded so that its blocks keep the C
// library's alignment.
constexpr size_t kSlabHeader = CPScriptBlockPool::kStep;
}

CPScriptBlockPool::~CPScriptBlockPool()
{
    while (m_slabs) {
        void* before = *static_cast<void**>(m_slabs);
        std::free(m_slabs);
        m_slabs = before;
    }
}

bool CPScriptBlockPool::Refill(size_t sizeClass)
{
    const size_t blockSize = (sizeClass + 1) * kStep;
    const size_t count = std::max(kFirstSlab, m_made[sizeClass] / 2);
    char* slab = static_cast<char*>(std::malloc(kSlabHeader + count * blockSize));
    if (!slab)
        return false;
    *reinterpret_cast<void**>(slab) = m_slabs;
    m_slabs = slab;
    // Linked so that the list hands the slab out from its start.
    void* first = m_free[sizeClass];
    for (size_t i = count; i-- > 0;) {
        void* block = slab + kSlabHeader + i * blockSize;
        *static_cast<void**>(block) = first;
        first = block;
    }
    m_free[sizeClass] = first;
    m_made[sizeClass] += count;
    return true;
}

void* CPScriptBlockPool::Take(size_t size)
{
    const size_t sizeClass = ClassOf(size);
    if (!m_free[sizeClass] && !Refill(sizeClass))
        return nullptr;
    void* block = m_free[sizeClass];
    m_free[sizeClass] = *static_cast<void**>(block);
    return block;
}

void CPScriptBlockPool::Give(void* block, size_t size)
{
    void*& first = m_free[ClassOf(size)];
    *static_cast<void**>(block) = first;
    first = block;
}

void* CPScriptBlockPool::Reallocate(void* block, size_t oldSize, size_t newSize)
{
    if (!block)
        oldSize = 0;
    if (newSize == 0) {
        if (IsSmall(oldSize))
            Give(block, oldSize);
        else
            std::free(block);
        return nullptr;
    }
    if (!IsSmall(oldSize) && !IsSmall(newSize))
        return std::realloc(block, newSize);
    if (IsSmall(oldSize) && IsSmall(newSize) && ClassOf(oldSize) == ClassOf(newSize))
        return block;
    void* moved = IsSmall(newSize) ? Take(newSize) : std::malloc(newSize);
    // A shrink never fails: a block bigger than asked for serves as well.
    if (!moved)
        return newSize < oldSize ? block : nullptr;
    if (block) {
        std::memcpy(moved, block, std::min(oldSize, newSize));
        Reallocate(block, oldSize, 0);
    }
    return moved;
}
