#include "physics/engine/Pool.h"

#include <cstdlib>

void* PhysicsHeapAllocator::Allocate(size_t bytes, int32_t /*flags*/)
{
    m_totalBytes += bytes;
    return std::malloc(bytes ? bytes : 1);
}

void* PhysicsHeapAllocator::AllocateZeroed(size_t bytes, int32_t /*flags*/)
{
    m_totalBytes += bytes;
    return std::calloc(bytes ? bytes : 1, 1);
}

void PhysicsHeapAllocator::Free(void* block) { std::free(block); }
