// The input task's frame on a fake input system: key, mouse and wheel edges,
// the commands to the scripts and the calls on the interfaces.
#include <gtest/gtest.h>

#include <limits>

#include "InputTestFixture.h"
#include "input/KeyNames.h"

using Strings = std::vector<std::string>;

namespace
{
class InputTask : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        WriteFile("Actions.cfg", "fire;Fire;A;false\r\nnitro;Nitro;Space;false\r\nshoot;Shoot;1;true\r\n");
        input = std::make_unique<CNInput>(&system);
        ASSERT_TRUE(input->Start());
        Frame();  // the devices are acquired and read once; nothing is down yet
    }
    void TearDown() override
    {
        input.reset();
        InputTest::TearDown();
    }

    // One frame; what it posted and called.
    void Frame()
    {
        input->Update();
        commands = TakeCommands();
        calls = TakeInterfaceCalls();
    }
    void Press(int code)
    {
        system.SetKey(code, true);
        Frame();
    }
    void Release(int code)
    {
        system.SetKey(code, false);
        Frame();
    }

    FakeInputSystem system;
    std::unique_ptr<CNInput> input;
    Strings commands, calls;
};
}

TEST_F(InputTask, KeysPostTheirActionsAndTheFixedKeysTheirCommands)
{
    struct Case
    {
        const char* key;
        Strings pressCommands, pressCalls, releaseCommands, releaseCalls;
    } cases[] = {
        {"A", {"listener key_action fire,1"}, {}, {"main any_key ", "listener key_action fire,0"}, {}},
        {"Esc", {"listener standart_action escape,1"}, {}, {"main any_key ", "listener standart_action escape,0"}, {}},
        {"Backspace",
         {"listener standart_action backspace,1"},
         {},
         {"main any_key ", "listener standart_action backspace,0"},
         {}},
        {"Enter",
         {"listener standart_action enter,1"},
         {"PressFocused"},
         {"main any_key ", "listener standart_action enter,0"},
         {"ReleaseFocused"}},
        {"NumPad Enter",
         {"listener standart_action enter,1"},
         {"PressFocused"},
         {"main any_key ", "listener standart_action enter,0"},
         {"ReleaseFocused"}},
        {"Left", {"listener standart_action left,1"}, {"MenuLeft"}, {"main any_key ", "listener standart_action left,0"}, {}},
        {"NumPad 4",
         {"listener standart_action left,1"},
         {"MenuLeft"},
         {"main any_key ", "listener standart_action left,0"},
         {}},
        {"Right",
         {"listener standart_action right,1"},
         {"MenuRight"},
         {"main any_key ", "listener standart_action right,0"},
         {}},
        {"NumPad 6",
         {"listener standart_action right,1"},
         {"MenuRight"},
         {"main any_key ", "listener standart_action right,0"},
         {}},
        // Up steps the menus down and Down steps them up; neither posts a command.
        {"Up", {}, {"MenuDown"}, {"main any_key "}, {}},
        {"NumPad 8", {}, {"MenuDown"}, {"main any_key "}, {}},
        {"Down", {}, {"MenuUp"}, {"main any_key "}, {}},
        {"NumPad 2", {}, {"MenuUp"}, {"main any_key "}, {}},
        {"F5", {}, {}, {"main any_key "}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int code = FindKeyCode(c.key);
        ASSERT_GT(code, 0);
        Press(code);
        EXPECT_EQ(commands, c.pressCommands);
        EXPECT_EQ(calls, c.pressCalls);
        Frame();  // held: nothing more
        EXPECT_EQ(commands, Strings());
        EXPECT_EQ(calls, Strings());
        Release(code);
        EXPECT_EQ(commands, c.releaseCommands);
        EXPECT_EQ(calls, c.releaseCalls);
    }
}

TEST_F(InputTask, DisabledActionsSilenceOnlyTheBoundKeys)
{
    input->SetActionsEnabled(false);
    system.SetKey(FindKeyCode("Space"), true);
    system.SetKey(FindKeyCode("Esc"), true);
    Frame();
    EXPECT_EQ(commands, Strings({"listener standart_action escape,1"}));
    system.SetKey(FindKeyCode("Space"), false);
    system.SetKey(FindKeyCode("Esc"), false);
    Frame();
    // Two releases in one frame: one "any_key".
    EXPECT_EQ(commands, Strings({"main any_key ", "listener standart_action escape,0"}));

    input->SetActionsEnabled(true);
    Press(FindKeyCode("Space"));
    EXPECT_EQ(commands, Strings({"listener key_action nitro,1"}));
}

TEST_F(InputTask, KeyAssignmentReportsTheNextReleaseOnce)
{
    struct Case
    {
        int code;
        const char* reported;
    } cases[] = {
        {FindKeyCode("Space"), "ui key_assign Space,false"},
        {FindKeyCode("F1"), "ui key_assign F1,false"},
        // Codes past the named ones (the Windows keys, the menu key) have no name.
        {0xDB, "ui key_assign undefined key,false"},
        {0xDD, "ui key_assign undefined key,false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        input->SetKeyAssignment(true);
        Press(c.code);
        EXPECT_TRUE(input->IsKeyAssignment());
        Release(c.code);
        EXPECT_FALSE(input->IsKeyAssignment());
        EXPECT_NE(std::find(commands.begin(), commands.end(), c.reported), commands.end()) << ::testing::PrintToString(commands);
        Press(c.code);
        Release(c.code);
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const std::string& s) { return s.find("key_assign") != std::string::npos; }),
                  0);
    }

    // The release still acts as usual, and a key held while the mode starts is the one reported.
    Press(FindKeyCode("Space"));
    input->SetKeyAssignment(true);
    Release(FindKeyCode("Space"));
    EXPECT_EQ(commands, Strings({"main any_key ", "listener key_action nitro,0", "ui key_assign Space,false"}));
}

TEST_F(InputTask, CursorMovesByTheSensitivityAndStaysOnTheScreen)
{
    struct Case
    {
        float sensitivity;
        std::vector<std::pair<int, int>> moves;  // raw counts, one frame each
        float x, y;
    } cases[] = {
        {0.0f, {{-5, -5}}, 0, 0},                  // at the corner, leftward and upward stay at 0
        {0.0f, {{10, 20}, {-10, -20}}, 0, 0},      // ending exactly on 0 from the right gives 0
        {0.0f, {{5000, 5000}}, 639, 479},          // held at the last pixel
        {0.0f, {{5000, 5000}, {10, 10}}, 639, 479},
        {1.0f, {{7, 3}}, 14, 6},                   // twice the raw distance
        {0.5f, {{3, 1}}, 4.5f, 1.5f},              // fractions are kept
        {-1.0f, {{100, 100}}, 0, 0},               // no movement at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensitivity);
        input = std::make_unique<CNInput>(&system);
        ASSERT_TRUE(input->Start());
        mouse = c.sensitivity;
        for (auto [dx, dy] : c.moves) {
            system.Mouse().lX = dx;
            system.Mouse().lY = dy;
            Frame();
        }
        EXPECT_FLOAT_EQ(input->GetCursorX(), c.x);
        EXPECT_FLOAT_EQ(input->GetCursorY(), c.y);
    }
}

TEST_F(InputTask, OnlyARealMoveReachesTheInterfacesAndThePositionTruncates)
{
    mouse = 0.3f;
    system.Mouse().lX = 9;
    system.Mouse().lY = 1;
    Frame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("MouseMove 11.7 1.3", 0), 0u) << calls[0];
    int32_t x = -1, y = -1;
    input->GetMousePos(&x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 1);

    system.Mouse().lX = -3;  // back again: a move too
    Frame();
    EXPECT_EQ(calls.size(), 1u);
    Frame();  // no movement: no call
    EXPECT_EQ(calls, Strings());

    // A screen as wide as the int range and a huge sensitivity: the position still reads.
    screenWidth = std::numeric_limits<int32_t>::max();
    mouse = 1e30f;
    system.Mouse().lX = 1;
    Frame();
    input->GetMousePos(&x, &y);
    EXPECT_EQ(x, std::numeric_limits<int32_t>::max());
}

TEST_F(InputTask, MouseButtonsPressWithZeroAndReleaseWithOne)
{
    system.Mouse().lX = 10;
    system.Mouse().lY = 20;
    Frame();
    struct Case
    {
        int button;
        Strings pressCommands, releaseCommands;
    } cases[] = {
        {0, {}, {}},  // the left button only talks to the interfaces
        {1, {"listener key_action mouse1,0"}, {"listener key_action mouse1,1"}},
        {2, {"listener key_action mouse2,0"}, {"listener key_action mouse2,1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        system.Mouse().rgbButtons[c.button] = 0x80;
        Frame();
        EXPECT_EQ(commands, c.pressCommands);
        EXPECT_EQ(calls, Strings({"MouseDown " + std::to_string(c.button) + " 10 20"}));
        Frame();
        EXPECT_EQ(calls, Strings());
        system.Mouse().rgbButtons[c.button] = 0;
        Frame();
        EXPECT_EQ(commands, c.releaseCommands);
        EXPECT_EQ(calls, Strings({"MouseUp " + std::to_string(c.button) + " 10 20"}));
    }
    // The fourth button is read but means nothing.
    system.Mouse().rgbButtons[3] = 0x80;
    Frame();
    EXPECT_EQ(commands, Strings());
    EXPECT_EQ(calls, Strings());
}

TEST_F(InputTask, TheWheelPostsOneWeaponStepPerFrame)
{
    struct Case
    {
        int32_t wheel;
        Strings expected;
    } cases[] = {
        {WHEEL_DELTA, {"listener key_action prev_weapon,0"}},
        {5 * WHEEL_DELTA, {"listener key_action prev_weapon,0"}},
        {-WHEEL_DELTA, {"listener key_action next_weapon,0"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        system.Mouse().lZ = c.wheel;
        Frame();
        EXPECT_EQ(commands, c.expected) << c.wheel;
    }
}

TEST_F(InputTask, AFailedMouseReadSkipsTheMouseButNotTheKeyboard)
{
    for (HRESULT failure : {DIERR_INPUTLOST, E_FAIL}) {
        SCOPED_TRACE(failure);
        system.Mouse().rgbButtons[1] = 0x80;
        Frame();
        ASSERT_EQ(commands, Strings({"listener key_action mouse1,0"}));

        // The button is still held, the mouse moved, the wheel turned, a key went down.
        int acquiresBefore = system.mouse.acquires;
        system.mouse.readResult = failure;
        system.Mouse().lX = 50;
        system.Mouse().lZ = WHEEL_DELTA;
        system.SetKey(FindKeyCode("A"), true);
        Frame();
        EXPECT_EQ(commands, Strings({"listener key_action fire,1"}));
        EXPECT_EQ(calls, Strings());
        EXPECT_EQ(input->GetCursorX(), 0.0f);
        // A lost mouse is acquired again in the same frame.
        EXPECT_EQ(system.mouse.acquires - acquiresBefore, failure == DIERR_INPUTLOST ? 2 : 1);

        system.mouse.readResult = S_OK;
        system.SetKey(FindKeyCode("A"), false);
        Frame();
        EXPECT_EQ(commands, Strings({"main any_key ", "listener key_action prev_weapon,0", "listener key_action fire,0"}));
        EXPECT_EQ(input->GetCursorX(), 50.0f);
        system.Mouse().rgbButtons[1] = 0;
        system.Mouse().lX = -50;
        Frame();
        EXPECT_EQ(commands, Strings({"listener key_action mouse1,1"}));
    }
}

TEST_F(InputTask, ALostKeyboardIsAcquiredAgainAndChangesNothingThatFrame)
{
    system.SetKey(FindKeyCode("A"), true);
    Frame();
    int acquiresBefore = system.keyboard.acquires;
    system.keyboard.readResult = DIERR_INPUTLOST;
    system.SetKey(FindKeyCode("A"), false);
    Frame();
    EXPECT_EQ(commands, Strings());
    EXPECT_EQ(system.keyboard.acquires - acquiresBefore, 2);
    system.keyboard.readResult = S_OK;
    Frame();
    EXPECT_EQ(commands, Strings({"main any_key ", "listener key_action fire,0"}));
}

TEST_F(InputTask, TheControllerIsPolledAndTriedOncePerFrame)
{
    system.hasController = true;
    system.controller.acquireResult = DIERR_INPUTLOST;  // lost for good
    input = std::make_unique<CNInput>(&system);
    ASSERT_TRUE(input->Start());
    for (int frame = 1; frame <= 3; ++frame) {
        Frame();
        EXPECT_EQ(system.controller.acquires, frame);
        EXPECT_EQ(system.controller.polls, frame);
    }
}

TEST_F(InputTask, WhileInactiveTheDevicesAreLetGo)
{
    g_AppActive = 0;
    system.Mouse().lZ = WHEEL_DELTA;
    system.SetKey(FindKeyCode("A"), true);
    Frame();
    EXPECT_FALSE(system.mouse.acquired);
    EXPECT_FALSE(system.keyboard.acquired);
    EXPECT_EQ(commands, Strings());
    g_AppActive = 1;
    Frame();
    EXPECT_TRUE(system.keyboard.acquired);
    EXPECT_EQ(commands, Strings({"listener key_action prev_weapon,0", "listener key_action fire,1"}));
}

TEST_F(InputTask, StartNeedsKeyboardAndMouseButNeitherBindingsNorController)
{
    // Without "Actions.cfg" the task starts unbound, and says so.
    std::filesystem::remove("Actions.cfg");
    CNInput unbound(&system);
    EXPECT_TRUE(unbound.Start());
    EXPECT_NE(log.find("Actions.cfg"), std::string::npos);
    EXPECT_FALSE(unbound.Start()) << "already running";

    system.keyboardResult = E_FAIL;
    CNInput noKeyboard(&system);
    log.clear();
    EXPECT_FALSE(noKeyboard.Start());
    EXPECT_NE(log.find("DXError if Input\\NInput"), std::string::npos) << log;
}
