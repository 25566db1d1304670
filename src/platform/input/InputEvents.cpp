#include "platform/input/InputEvents.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <limits>

#include "platform/input/KeyCodes.h"

namespace
{
struct Gathered
{
    uint8_t keys[kKeyboardStateSize] = {};
    uint8_t buttons[4] = {};
    int32_t dx = 0, dy = 0, wheel = 0;
    bool focused = true;
};

Gathered g_input;

// Sums that saturate: a flood of motion events never overflows.
void AddSaturated(int32_t& sum, int64_t value)
{
    int64_t total = static_cast<int64_t>(sum) + value;
    if (total > std::numeric_limits<int32_t>::max())
        total = std::numeric_limits<int32_t>::max();
    if (total < std::numeric_limits<int32_t>::min())
        total = std::numeric_limits<int32_t>::min();
    sum = static_cast<int32_t>(total);
}

// SDL numbers the buttons left 1, middle 2, right 3, then the side buttons;
// the game counts left 0, right 1, middle 2, fourth 3.
int ButtonIndex(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

void ReleaseEverything()
{
    std::memset(g_input.keys, 0, sizeof g_input.keys);
    std::memset(g_input.buttons, 0, sizeof g_input.buttons);
}
}

void FeedInputEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (int code = KeyCodeFromScancode(event.key.keysym.scancode))
            g_input.keys[code] = event.type == SDL_KEYDOWN ? 0x80 : 0;
        break;
    case SDL_MOUSEMOTION:
        AddSaturated(g_input.dx, event.motion.xrel);
        AddSaturated(g_input.dy, event.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int index = ButtonIndex(event.button.button);
        if (index >= 0)
            g_input.buttons[index] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        break;
    }
    case SDL_MOUSEWHEEL: {
        int64_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -int64_t(event.wheel.y) : event.wheel.y;
        AddSaturated(g_input.wheel, notches * WHEEL_DELTA);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            g_input.focused = false;
            ReleaseEverything();
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            g_input.focused = true;
        }
        break;
    default:
        break;
    }
}

void ReadKeyboardState(uint8_t state[kKeyboardStateSize])
{
    if (g_input.focused)
        std::memcpy(state, g_input.keys, kKeyboardStateSize);
    else
        std::memset(state, 0, kKeyboardStateSize);
}

void TakeMouseState(DIMOUSESTATE& state)
{
    state.lX = g_input.dx;
    state.lY = g_input.dy;
    state.lZ = g_input.wheel;
    std::memcpy(state.rgbButtons, g_input.buttons, sizeof state.rgbButtons);
    DiscardMouseMotion();
}

void DiscardMouseMotion() { g_input.dx = g_input.dy = g_input.wheel = 0; }

void ResetInputState() { g_input = Gathered(); }
