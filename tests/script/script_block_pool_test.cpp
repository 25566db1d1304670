#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/ScriptBlockPool.h"

namespace
{
// A freed small block comes back for the next request of its size class and
// for no other; contents survive every move between small and large blocks.
// (The sanitizer build checks that the pool frees what it keeps.)
TEST(ScriptBlockPool, ReusesFreedSmallBlocksAndKeepsContentsAcrossMoves)
{
    CPScriptBlockPool pool;
    void* a = pool.Reallocate(nullptr, 0, 40);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.Reallocate(a, 40, 44), a) << "same class: stays";
    pool.Reallocate(a, 44, 0);
    void* other = pool.Reallocate(nullptr, 0, 20);
    EXPECT_NE(other, a) << "another class";
    EXPECT_EQ(pool.Reallocate(nullptr, 0, 33), a) << "the freed block of its class";

    const std::string text = "kept through every move";
    std::memcpy(a, text.c_str(), text.size() + 1);
    struct Step
    {
        size_t from, to;
    };
    void* block = a;
    for (const Step& step : {Step{33, 100}, Step{100, 2000}, Step{2000, 5000}, Step{5000, 64}, Step{64, 40}}) {
        block = pool.Reallocate(block, step.from, step.to);
        ASSERT_NE(block, nullptr) << step.from << " to " << step.to;
        EXPECT_EQ(std::string(static_cast<const char*>(block)), text) << step.from << " to " << step.to;
    }
    pool.Reallocate(block, 40, 0);
    pool.Reallocate(other, 20, 0);
    EXPECT_EQ(pool.Reallocate(nullptr, 0, 0), nullptr);
}
// Blocks of a class come from slabs made half as large again as the class
// has had so far: every block is whole, aligned and apart from the others
// (each filled to its size and read back), and blocks given back serve
// again without a new slab.
TEST(ScriptBlockPool, GrowsItsSlabsByHalvesAndHandsEveryBlockOutWhole)
{
    CPScriptBlockPool pool;
    constexpr size_t kSize = 48;
    std::vector<void*> blocks;
    std::vector<size_t> made;
    for (int i = 0; i < 60; ++i) {
        void* block = pool.Reallocate(nullptr, 0, kSize);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % CPScriptBlockPool::kStep, 0u);
        std::memset(block, i + 1, kSize);
        blocks.push_back(block);
        if (made.empty() || made.back() != pool.GetMadeCount(kSize))
            made.push_back(pool.GetMadeCount(kSize));
    }
    EXPECT_EQ(made, (std::vector<size_t>{8, 16, 24, 36, 54, 81}));
    EXPECT_EQ(pool.GetMadeCount(20), 0u) << "another class has made none";
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t b = 0; b < kSize; ++b)
            ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[b], i + 1) << "block " << i << " overlaps another";

    for (size_t i = 0; i < blocks.size(); i += 2)
        pool.Reallocate(blocks[i], kSize, 0);
    for (size_t i = 0; i < blocks.size(); i += 2)
        blocks[i] = pool.Reallocate(nullptr, 0, kSize - 5);
    EXPECT_EQ(pool.GetMadeCount(kSize), 81u) << "given back blocks serve again";
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a block handed out twice";
    for (void* block : blocks)
        pool.Reallocate(block, kSize, 0);
}
}
