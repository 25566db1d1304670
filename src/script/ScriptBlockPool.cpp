#include "script/ScriptBlockPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CPScriptBlockPool::~CPScriptBlockPool()
{
    for (void* block : m_free)
        while (block) {
            void* next = *static_cast<void**>(block);
            std::free(block);
            block = next;
        }
}

void* CPScriptBlockPool::Take(size_t size)
{
    void*& first = m_free[ClassOf(size)];
    if (void* block = first) {
        first = *static_cast<void**>(block);
        return block;
    }
    return std::malloc((ClassOf(size) + 1) * kStep);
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
