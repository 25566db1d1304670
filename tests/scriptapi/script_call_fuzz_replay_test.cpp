// Replays the corpus of the script argument fuzz target: each seed whole,
// cut short at evenly spaced points and with single bytes flipped, through
// every built game function. Under the sanitizers this catches reads out of
// bounds and use of dead objects; the fuzzer's rule catches functions that
// raise errors they must not.
#include "ScriptApiHarness.h"
#include "ScriptCallFuzzer.h"

#include "FuzzSeeds.h"

namespace
{
using Bytes = std::vector<uint8_t>;


using ScriptCallFuzzReplayTest = ScriptApiTest;

TEST_F(ScriptCallFuzzReplayTest, SeedsTheirCutsAndFlipsBreakNoRule)
{
    world.reset();
    ScriptCallFuzzer fuzzer;
    const auto seeds = LoadFuzzSeeds(std::filesystem::path(KOVRANT_TEST_DATA) / "fuzz_seeds");
    ASSERT_FALSE(seeds.empty());
    constexpr size_t kVariants = 24;
    for (const auto& [name, seed] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fuzzer.Run(seed.data(), seed.size()), "");
        for (size_t i = 1; i <= kVariants; ++i) {
            const size_t at = seed.size() * i / (kVariants + 1);
            Bytes cut(seed.begin(), seed.begin() + at);
            EXPECT_EQ(fuzzer.Run(cut.data(), cut.size()), "") << "cut at " << at;
            Bytes flipped = seed;
            flipped[at] ^= uint8_t(0x5a + i);
            EXPECT_EQ(fuzzer.Run(flipped.data(), flipped.size()), "") << "flip at " << at;
        }
    }
}
}
