// The input devices over SDL: the key-code map, what the pump gathers from
// real and replayed events, and the typed text that reaches the window
// messages.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/input/InputDevice.h"
#include "platform/input/InputEvents.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/CodePage.h"
#include "platform/window/EventPump.h"
#include "platform/window/MessageQueue.h"

namespace
{
int LookUpTestKeyName(const std::string& name)
{
    if (name == "Space")
        return 0x39;
    if (name == ":")
        return 0x92;  // a name with no key on today's keyboards
    return -1;
}

class PlatformInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetInputState();
        ClearWindowMessages();
        InstallEventPump();
        ClearScriptedEvents();
        SetKeyNameLookup(LookUpTestKeyName);
        ASSERT_EQ(CreatePlatformInputSystem(nullptr, &system), S_OK);
        ASSERT_EQ(system->CreateKeyboard(&keyboard), S_OK);
        ASSERT_EQ(system->CreateMouse(&mouse), S_OK);
        ASSERT_EQ(keyboard->Acquire(), S_OK);
        ASSERT_EQ(mouse->Acquire(), S_OK);
    }
    void TearDown() override
    {
        keyboard.reset();
        mouse.reset();
        system.reset();
        ClearScriptedEvents();
        SetKeyNameLookup(nullptr);
        SetMessagePump(nullptr);
        ClearWindowMessages();
        ResetInputState();
    }

    std::vector<uint8_t> Keys()
    {
        std::vector<uint8_t> keys(kKeyboardStateSize, 0xFF);
        EXPECT_EQ(keyboard->GetDeviceState(kKeyboardStateSize, keys.data()), S_OK);
        return keys;
    }
    DIMOUSESTATE Mouse()
    {
        DIMOUSESTATE state;
        EXPECT_EQ(mouse->GetDeviceState(sizeof state, &state), S_OK);
        return state;
    }
    std::vector<WindowMessage> Messages()
    {
        std::vector<WindowMessage> out;
        WindowMessage message;
        while (PeekWindowMessage(message))
            out.push_back(message);
        return out;
    }

    std::unique_ptr<IPInputSystem> system;
    std::unique_ptr<IPInputDevice> keyboard, mouse;
};

SDL_Event WindowEvent(SDL_WindowEventID id)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    return event;
}
}

TEST(KeyCodeMap, EveryMappedKeyReadsBackAndNothingMapsToZero)
{
    struct Case
    {
        SDL_Scancode scancode;
        int code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_0, 0x0B},        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_A, 0x1E},         {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
        {SDL_SCANCODE_Z, 0x2C},         {SDL_SCANCODE_SLASH, 0x35},    {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_F12, 0x58},       {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_RALT, 0xB8},      {SDL_SCANCODE_UP, 0xC8},       {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_LGUI, 0xDB},      {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_F24, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCodeFromScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(ScancodeFromKeyCode(0x2B), SDL_SCANCODE_BACKSLASH);

    int mapped = 0;
    for (int code = 0; code < kKeyCodeCount; ++code) {
        int scancode = ScancodeFromKeyCode(code);
        if (scancode == 0)
            continue;
        ++mapped;
        EXPECT_EQ(KeyCodeFromScancode(scancode), code) << code;
    }
    EXPECT_EQ(ScancodeFromKeyCode(0), 0);
    EXPECT_EQ(mapped, 115);  // the 110 named keys a PC keyboard has, and five unnamed ones
    for (int bad : {-1, int(SDL_NUM_SCANCODES), std::numeric_limits<int>::max()})
        EXPECT_EQ(KeyCodeFromScancode(bad), 0);
    EXPECT_EQ(ScancodeFromKeyCode(256), 0);
}

TEST_F(PlatformInput, ReplayedEventsReachTheDevicesLikeRealOnes)
{
    ASSERT_TRUE(SetScriptedEvents("1:keydown:Space;1:keydown:0x1E;1:mousemove:5,-3;1:mousemove:2,1;"
                                  "1:mousedown:right;1:mousedown:x1;1:wheel:-2;2:keyup:Space;2:mouseup:right"));
    PumpWindowMessages();
    std::vector<uint8_t> keys = Keys();
    EXPECT_EQ(keys[0x39], 0x80);
    EXPECT_EQ(keys[0x1E], 0x80);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0x80), 2);
    DIMOUSESTATE state = Mouse();
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -2);
    EXPECT_EQ(state.lZ, -2 * WHEEL_DELTA);
    // SDL's right button is the game's button 1.
    const uint8_t held[4] = {0, 0x80, 0, 0x80};
    EXPECT_EQ(std::memcmp(state.rgbButtons, held, 4), 0);
    // Motion is counted from read to read; buttons stay as they are.
    state = Mouse();
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);

    PumpWindowMessages();
    EXPECT_EQ(Keys()[0x39], 0);
    EXPECT_EQ(Keys()[0x1E], 0x80);
    EXPECT_EQ(Mouse().rgbButtons[1], 0);
}

TEST_F(PlatformInput, ReplayedKeysTypeTheControlCharactersAndUnknownKeysAreDropped)
{
    ASSERT_TRUE(SetScriptedEvents("1:keydown:0x01;1:keydown:0x0E;1:keydown:0x1C;1:keydown:0x9C;1:keydown:0x0F;"
                                  "1:keydown:0x39;1:keydown::;1:keydown:Hyperspace"));
    PumpWindowMessages();
    std::vector<WPARAM> chars;
    for (const WindowMessage& message : Messages())
        if (message.message == WM_CHAR)
            chars.push_back(message.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{27, 8, 13, 13, 9}));
    std::vector<uint8_t> keys = Keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0x80), 6);
    EXPECT_EQ(keys[0x92], 0);
}

TEST_F(PlatformInput, MalformedItemsAreRefusedAndTheRestKept)
{
    const char* bad[] = {"1:mousemove:5",  "1:mousemove:5,x", "1:mousedown:side", "1:mouseup:",
                         "1:wheel:up",     "1:keydown:",      "1:keyup",          "0:wheel:1"};
    for (const char* item : bad) {
        SCOPED_TRACE(item);
        EXPECT_FALSE(SetScriptedEvents(std::string(item) + ";1:wheel:1"));
        PumpWindowMessages();
        EXPECT_EQ(Mouse().lZ, WHEEL_DELTA);
        ClearScriptedEvents();
        InstallEventPump();
    }
}

TEST_F(PlatformInput, MotionSumsSaturateInsteadOfOverflowing)
{
    ASSERT_TRUE(SetScriptedEvents("1:mousemove:2147483647,-2147483648;1:mousemove:2147483647,-2147483648;"
                                  "1:wheel:2147483647"));
    PumpWindowMessages();
    DIMOUSESTATE state = Mouse();
    EXPECT_EQ(state.lX, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(state.lY, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(state.lZ, std::numeric_limits<int32_t>::max());
}

TEST_F(PlatformInput, StateOnlyWhileFocusedAndAcquired)
{
    ASSERT_TRUE(SetScriptedEvents("1:keydown:Space;1:mousedown:left;1:mousemove:4,4"));
    PumpWindowMessages();
    FeedInputEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(Keys()[0x39], 0);
    EXPECT_EQ(Mouse().rgbButtons[0], 0);
    FeedInputEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(Keys()[0x39], 0) << "a key let go while away is not down on return";

    uint8_t keys[kKeyboardStateSize];
    DIMOUSESTATE state;
    keyboard->Unacquire();
    mouse->Unacquire();
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(mouse->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
    EXPECT_EQ(mouse->GetDeviceState(12, &state), E_INVALIDARG);
    // Motion made while the mouse was let go is not handed out later.
    ASSERT_TRUE(SetScriptedEvents("2:mousemove:9,9"));
    PumpWindowMessages();
    mouse->Acquire();
    EXPECT_EQ(Mouse().lX, 0);
}

TEST_F(PlatformInput, PolledEventsFeedTheDevicesAndTypedTextKeepsTheCodePage)
{
    SDL_Event key;
    std::memset(&key, 0, sizeof key);
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_LCTRL;
    ASSERT_EQ(SDL_PushEvent(&key), 1);

    SDL_Event text;
    std::memset(&text, 0, sizeof text);
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "a\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80" "b");  // a, zhe, euro, an emoji, b
    ASSERT_EQ(SDL_PushEvent(&text), 1);

    PumpWindowMessages();
    EXPECT_EQ(Keys()[0x1D], 0x80);
    std::vector<WPARAM> chars;
    for (const WindowMessage& message : Messages())
        if (message.message == WM_CHAR)
            chars.push_back(message.wParam);
    // The emoji has no byte in the code page: it is left out, not typed as '?'.
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0xE6, 0x88, 'b'}));
}

TEST(TypedText, CharactersOutsideTheCodePageAreLeftOut)
{
    struct Case
    {
        const char* utf8;
        const char* typed;
    } cases[] = {
        {"abc", "abc"},
        {"\xD0\x81\xD1\x91", "\xA8\xB8"},    // Yo and yo
        {"\xE4\xB8\xAD", ""},                // a Chinese character
        {"x\xFFy", "xy"},                    // a broken sequence
        {"\xD0", ""},                        // cut short
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedUtf8ToGameText(c.utf8), c.typed) << c.utf8;
    // Text that is not typed (a file name, a title) keeps a mark where something was.
    EXPECT_EQ(Utf8ToGameText("x\xE4\xB8\xADy"), "x?y");
}
