#include "platform/input/KeyCodes.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace
{
struct CodeRun
{
    int firstCode;
    std::initializer_list<SDL_Scancode> scancodes;  // for firstCode, firstCode + 1, ...
};

// The first scancode listed for a code is the one ScancodeFromKeyCode gives;
// a later run for the same code only adds a second key that reads as it.
const CodeRun kRuns[] = {
    {0x01, {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
            SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0, SDL_SCANCODE_MINUS,
            SDL_SCANCODE_EQUALS, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB, SDL_SCANCODE_Q, SDL_SCANCODE_W,
            SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I,
            SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
            SDL_SCANCODE_RETURN, SDL_SCANCODE_LCTRL, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D,
            SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
            SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE, SDL_SCANCODE_LSHIFT,
            SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V,
            SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD,
            SDL_SCANCODE_SLASH, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_LALT,
            SDL_SCANCODE_SPACE, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3,
            SDL_SCANCODE_F4, SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9,
            SDL_SCANCODE_F10, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_SCROLLLOCK}},
    // The ISO key beside Enter sits where the US backslash is.
    {0x2B, {SDL_SCANCODE_NONUSHASH}},
    {0x47, {SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_4,
            SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2,
            SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD}},
    {0x56, {SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_F11, SDL_SCANCODE_F12}},
    {0x64, {SDL_SCANCODE_F13, SDL_SCANCODE_F14, SDL_SCANCODE_F15}},
    {0x70, {SDL_SCANCODE_INTERNATIONAL2}},
    {0x73, {SDL_SCANCODE_INTERNATIONAL1}},
    {0x79, {SDL_SCANCODE_INTERNATIONAL4}},
    {0x7B, {SDL_SCANCODE_INTERNATIONAL5}},
    {0x7D, {SDL_SCANCODE_INTERNATIONAL3}},
    {0x8D, {SDL_SCANCODE_KP_EQUALS}},
    {0x9C, {SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_RCTRL}},
    {0xB3, {SDL_SCANCODE_KP_COMMA}},
    {0xB5, {SDL_SCANCODE_KP_DIVIDE}},
    {0xB7, {SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_RALT}},
    {0xC5, {SDL_SCANCODE_PAUSE}},
    {0xC7, {SDL_SCANCODE_HOME, SDL_SCANCODE_UP, SDL_SCANCODE_PAGEUP}},
    {0xCB, {SDL_SCANCODE_LEFT}},
    {0xCD, {SDL_SCANCODE_RIGHT}},
    {0xCF, {SDL_SCANCODE_END, SDL_SCANCODE_DOWN, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_INSERT,
            SDL_SCANCODE_DELETE}},
    {0xDB, {SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI, SDL_SCANCODE_APPLICATION}},
};

struct Tables
{
    std::array<uint8_t, SDL_NUM_SCANCODES> codeOfScancode{};
    std::array<uint16_t, kKeyCodeCount> scancodeOfCode{};
};

const Tables& GetTables()
{
    static const Tables tables = [] {
        Tables t;
        for (const CodeRun& run : kRuns) {
            int code = run.firstCode;
            for (SDL_Scancode scancode : run.scancodes) {
                t.codeOfScancode[scancode] = static_cast<uint8_t>(code);
                if (t.scancodeOfCode[code] == 0)
                    t.scancodeOfCode[code] = static_cast<uint16_t>(scancode);
                ++code;
            }
        }
        return t;
    }();
    return tables;
}
}

int KeyCodeFromScancode(int scancode)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return GetTables().codeOfScancode[scancode];
}

int ScancodeFromKeyCode(int code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return 0;
    return GetTables().scancodeOfCode[code];
}
