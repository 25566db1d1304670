#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
}
