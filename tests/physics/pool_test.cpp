// Record pools built on first use: order of takes, in-use checks and clean-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "physics/engine/Pool.h"

namespace
{
// Hands out blocks full of garbage, so nothing may rely on fresh memory
// being zero unless it asked for zeroed memory.
class GarbageAllocator final : public PhysicsAllocator
{
public:
    void* Allocate(size_t bytes, int32_t) override
    {
        void* block = std::malloc(bytes ? bytes : 1);
        std::memset(block, 0xAB, bytes);
        ++blocks;
        return block;
    }
    void Free(void* block) override
    {
        --blocks;
        std::free(block);
    }
    int blocks = 0;
};

int g_built = 0;
int g_destroyed = 0;

struct Counted
{
    Counted() { ++g_built; }
    ~Counted() { ++g_destroyed; }
    int value = 7;
};

std::vector<std::string> g_reports;
void Report(void*, const char* message) { g_reports.emplace_back(message); }
}  // namespace

TEST(PhysicsPool, TakesInOrderReusesGivenBackFirstAndBuildsOnlyWhatIsTaken)
{
    GarbageAllocator allocator;
    g_built = g_destroyed = 0;
    g_reports.clear();
    {
        Pool<Counted> pool;
        ASSERT_TRUE(pool.Init(&allocator, 4, "pool empty", PoolReporter{&Report, nullptr}));
        EXPECT_EQ(g_built, 0);
        EXPECT_EQ(pool.Capacity(), 4);
        EXPECT_EQ(pool.At(0), nullptr);

        Counted* a = pool.Take();
        Counted* b = pool.Take();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(pool.IndexOf(a), 0);
        EXPECT_EQ(pool.IndexOf(b), 1);
        EXPECT_EQ(a->value, 7);
        EXPECT_EQ(pool.At(1), b);
        EXPECT_EQ(pool.At(2), nullptr);

        // A record never taken is the pool's but not in use: giving it is refused.
        Counted* unused = b + 1;
        EXPECT_TRUE(pool.Owns(unused));
        EXPECT_FALSE(pool.IsInUse(unused));
        EXPECT_FALSE(pool.Give(unused));
        EXPECT_EQ(pool.UsedCount(), 2);

        // Given-back records come again last first, before the unused ones.
        a->value = 1;
        EXPECT_TRUE(pool.Give(b));
        EXPECT_TRUE(pool.Give(a));
        EXPECT_FALSE(pool.Give(a));
        EXPECT_EQ(pool.Take(), a);
        EXPECT_EQ(a->value, 7);
        EXPECT_EQ(pool.Take(), b);
        Counted* c = pool.Take();
        Counted* d = pool.Take();
        EXPECT_EQ(pool.IndexOf(c), 2);
        EXPECT_EQ(pool.IndexOf(d), 3);
        EXPECT_TRUE(pool.IsInUse(d));
        EXPECT_TRUE(g_reports.empty());
        EXPECT_EQ(pool.Take(), nullptr);
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0], "pool empty");
        EXPECT_EQ(g_built, 6);
        EXPECT_EQ(g_destroyed, 2);
    }
    // Each record built is destroyed once, and the block goes back.
    EXPECT_EQ(g_destroyed, g_built);
    EXPECT_EQ(allocator.blocks, 0);
}

TEST(PhysicsPool, ZeroedBlocksFromAnyAllocator)
{
    GarbageAllocator allocator;
    const size_t bytes = 4096 + 3;
    unsigned char* block = static_cast<unsigned char*>(allocator.AllocateZeroed(bytes, 0));
    ASSERT_NE(block, nullptr);
    size_t nonzero = 0;
    for (size_t i = 0; i < bytes; ++i)
        nonzero += block[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    allocator.Free(block);

    PhysicsHeapAllocator heap;
    block = static_cast<unsigned char*>(heap.AllocateZeroed(bytes, 0));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < bytes; ++i)
        nonzero += block[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(heap.GetTotalBytes(), bytes);
    heap.Free(block);
}
