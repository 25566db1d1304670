// The input task on the SDL devices, fed through the real event pump with
// replayed events, headless.
#include <gtest/gtest.h>

#include "InputTestFixture.h"
#include "input/KeyNames.h"
#include "platform/input/InputEvents.h"
#include "platform/input/KeyCodes.h"
#include "platform/window/EventPump.h"
#include "platform/window/MessageQueue.h"

using Strings = std::vector<std::string>;

namespace
{
class InputOnThePump : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        ResetInputState();
        InstallEventPump();
        ClearScriptedEvents();
    }
    void TearDown() override
    {
        ClearScriptedEvents();
        SetMessagePump(nullptr);
        ClearWindowMessages();
        ResetInputState();
        InputTest::TearDown();
    }
    // One kernel pass as far as input goes: the pump, then the task.
    Strings Pass(CNInput& input)
    {
        PumpWindowMessages();
        input.Update();
        Strings out = TakeCommands();
        for (const std::string& call : TakeInterfaceCalls())
            out.push_back("interfaces " + call);
        return out;
    }
};
}

TEST_F(InputOnThePump, TypedKeysClicksAndTheWheelBecomeCommands)
{
    WriteFile("Actions.cfg", "nitro;Nitro;Space;false\r\n");
    ASSERT_TRUE(SetScriptedEvents("1:keydown:Space;2:keyup:Space;3:mousemove:30,40;3:mousedown:right;"
                                  "4:mouseup:right;5:wheel:1;6:keydown:Space;6:keyup:Space"));
    CNInput input;
    ASSERT_TRUE(input.Start());
    EXPECT_EQ(Pass(input), Strings({"listener key_action nitro,1"}));
    EXPECT_EQ(Pass(input), Strings({"main any_key ", "listener key_action nitro,0"}));
    EXPECT_EQ(Pass(input), Strings({"listener key_action mouse1,0", "interfaces MouseDown 1 30 40",
                                    "interfaces MouseMove 30 40"}));
    EXPECT_EQ(Pass(input), Strings({"listener key_action mouse1,1", "interfaces MouseUp 1 30 40"}));
    EXPECT_EQ(Pass(input), Strings({"listener key_action prev_weapon,0"}));
    // Down and up within one pass: the key never reads down.
    EXPECT_EQ(Pass(input), Strings());
}

TEST(KeyNamesOnTheKeyboard, EveryNamedKeyButThePc98OnesCanBeTyped)
{
    for (int code = 1; code < kKeyNameCount; ++code) {
        bool named = GetKeyName(code) != "undefined key";
        bool pc98 = code >= 0x90 && code <= 0x97;
        // The ISO key beside left Shift and the Japanese one beside right Shift have no name.
        bool unnamedIsoKey = code == 0x56 || code == 0x73;
        EXPECT_EQ(ScancodeFromKeyCode(code) != 0, (named && !pc98) || unnamedIsoKey)
            << std::hex << code << " " << GetKeyName(code);
    }
}
