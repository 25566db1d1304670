// Whole-program runs of input: keys, clicks and the wheel replayed through
// the window-event pump reach the demo script as its actions.
#include <gtest/gtest.h>

#include "ProgramRun.h"

TEST(Input, TypedBoundKeysClicksAndTheWheelReachTheDemoScript)
{
    GameFolder game;  // the shipped Actions.cfg and main script
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS",
                                   "3:keydown:Space;5:keyup:Space;6:mousedown:right;7:mouseup:right;8:wheel:-1;"
                                   "9:keydown:LCtrl;9:keydown:Up;10:keyup:LCtrl;10:keyup:Up;12:keydown:Esc"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* expected[] = {
        "main: command key_action nitro,1",
        "main: command key_action nitro,0",
        "main: command any_key",
        "main: command key_action mouse1,0",
        "main: command key_action mouse1,1",
        "main: command key_action next_weapon,0",
        "main: command key_action fire,1",
        "main: command key_action accelerate,1",
        "main: command key_action fire,0",
        "main: command key_action accelerate,0",
    };
    ASSERT_EQ(run.FirstMissingInOrder(expected), "") << "missing or out of order\n" << run.log;
    // Esc types its character too, which ends the demo.
    EXPECT_TRUE(run.Said("main: command standart_action escape,1")) << run.log;
    EXPECT_TRUE(run.Said("main: Esc typed, leaving")) << run.log;
    EXPECT_FALSE(run.Said("time is up"));
}
