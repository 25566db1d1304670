// Whole-program runs of input: keys, clicks and the wheel replayed through
// the window-event pump reach the demo script as its actions.
#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace
{
const char* const kKeysClicksAndTheWheel = "3:keydown:Space;5:keyup:Space;6:mousedown:right;7:mouseup:right;8:wheel:-1;"
                                           "9:keydown:LCtrl;9:keydown:Up;10:keyup:LCtrl;10:keyup:Up;12:keydown:Esc";
}

// The main script traces every key it is sent at the log's debug level.
TEST(Input, TypedBoundKeysClicksAndTheWheelReachTheDemoScript)
{
    GameFolder game;  // the shipped Actions.cfg and main script
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", kKeysClicksAndTheWheel}, {"KOVRANT_LOG_DEBUG", "1"}});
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

// A player's terminal is not buried under the keys they press: without the
// debug trace asked for, no key event reaches standard error.
TEST(Input, KeyEventsStayOffTheTerminalUnlessTheDebugTraceIsAsked)
{
    GameFolder game;
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", kKeysClicksAndTheWheel}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("main: Esc typed, leaving")) << run.log;
    for (const char* event : {"key_action", "standart_action", "any_key", "command key"}) {
        EXPECT_FALSE(run.Said(event)) << event << "\n" << run.log;
    }
}
