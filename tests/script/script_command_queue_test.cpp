#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "script/ScriptCommandQueue.h"

namespace
{
ScriptCommand Numbered(int n)
{
    ScriptCommand command{"c" + std::to_string(n), {}};
    // Every third command has parameters, so slots are reused by commands
    // with fewer of them.
    for (int i = 0; i < n % 3 * 2; ++i)
        command.params.push_back(std::to_string(n) + "." + std::to_string(i));
    return command;
}

// Against a deque: commands come out oldest first through growth and
// wrap-around, with exactly their own parameters, and the oldest keeps its
// address while newer ones arrive (a script reads it while others post).
TEST(ScriptCommandQueue, GivesCommandsInOrderWhileGrowingAndReusingSlots)
{
    CPScriptCommandQueue queue;
    std::deque<ScriptCommand> expected;
    int next = 0;
    for (int round = 0; round < 40; ++round) {
        const int pushes = round % 7 + 1, pops = (round * 5) % 6;
        const ScriptCommand* oldest = queue.Empty() ? nullptr : &queue.Back();
        for (int i = 0; i < pushes; ++i) {
            queue.PushFront(Numbered(next));
            expected.push_front(Numbered(next++));
        }
        if (oldest) {
            EXPECT_EQ(oldest, &queue.Back()) << "round " << round;
        }
        for (int i = 0; i < pops && !expected.empty(); ++i) {
            ASSERT_FALSE(queue.Empty());
            EXPECT_EQ(queue.Back().name, expected.back().name);
            EXPECT_EQ(queue.Back().params, expected.back().params) << expected.back().name;
            queue.PopBack();
            expected.pop_back();
        }
        ASSERT_EQ(queue.Size(), expected.size());
    }
    while (!expected.empty()) {
        EXPECT_EQ(queue.Back().name, expected.back().name);
        EXPECT_EQ(queue.Back().params, expected.back().params);
        queue.PopBack();
        expected.pop_back();
    }
    EXPECT_TRUE(queue.Empty());
}

// What a queue holds is bounded by count and by bytes; a refused command
// leaves the queue as it was, and once read a large command gives its room
// back, so a queue that once held one keeps no more than its small ones.
TEST(ScriptCommandQueue, RefusesCommandsPastItsBoundsAndGivesLargeRoomBack)
{
    CPScriptCommandQueue queue;
    const ScriptCommand small{"tick", {"1"}};
    size_t accepted = 0;
    while (queue.PushFront(small))
        ++accepted;
    EXPECT_EQ(accepted, CPScriptCommandQueue::kMaxCommands);
    EXPECT_EQ(queue.Size(), CPScriptCommandQueue::kMaxCommands);
    EXPECT_EQ(queue.Bytes(), accepted * CPScriptCommandQueue::Cost(small));
    while (!queue.Empty())
        queue.PopBack();
    EXPECT_EQ(queue.Bytes(), 0u);

    const ScriptCommand large{"flood", std::vector<std::string>(8, std::string(300000, 'x'))};
    accepted = 0;
    while (queue.PushFront(large))
        ++accepted;
    EXPECT_EQ(accepted, CPScriptCommandQueue::kMaxBytes / CPScriptCommandQueue::Cost(large));
    EXPECT_LE(queue.Bytes(), CPScriptCommandQueue::kMaxBytes);
    const ScriptCommand whole{"huge", {std::string(CPScriptCommandQueue::kMaxBytes, 'y')}};
    while (!queue.Empty())
        queue.PopBack();
    EXPECT_FALSE(queue.PushFront(whole)) << "one command past the bound is refused on its own";
    EXPECT_TRUE(queue.Empty());

    // A small command in the slot a large one used finds none of its room.
    ASSERT_TRUE(queue.PushFront(small));
    EXPECT_LT(queue.Back().params.front().capacity(), CPScriptCommandQueue::kKeptRoom);
    EXPECT_LT(queue.Back().params.capacity(), 8u);
    queue.PopBack();
    // The same large commands fit again as before.
    size_t again = 0;
    while (queue.PushFront(large))
        ++again;
    EXPECT_EQ(again, accepted);
}
}
