#pragma once
// Keyboard key codes as the game counts them: one byte per key, in the
// numbering the key names and "Actions.cfg" use, and their mapping to SDL's
// scancodes. Both are positional (they name a place on the keyboard, not a
// letter), so the keyboard layout does not matter. Nothing maps to code 0,
// where "undefined key" bindings live.
#include <cstdint>

constexpr int kKeyCodeCount = 256;

// The codes the input task treats specially.
constexpr uint8_t DIK_ESCAPE = 0x01;
constexpr uint8_t DIK_BACK = 0x0E;
constexpr uint8_t DIK_RETURN = 0x1C;
constexpr uint8_t DIK_NUMPAD8 = 0x48;
constexpr uint8_t DIK_NUMPAD4 = 0x4B;
constexpr uint8_t DIK_NUMPAD6 = 0x4D;
constexpr uint8_t DIK_NUMPAD2 = 0x50;
constexpr uint8_t DIK_NUMPADENTER = 0x9C;
constexpr uint8_t DIK_UP = 0xC8;
constexpr uint8_t DIK_LEFT = 0xCB;
constexpr uint8_t DIK_RIGHT = 0xCD;
constexpr uint8_t DIK_DOWN = 0xD0;

// The key code of an SDL scancode; 0 when the key has none (or the value is
// no scancode at all).
int KeyCodeFromScancode(int scancode);
// The SDL scancode of a key code; 0 (SDL's "unknown") when no key has it.
int ScancodeFromKeyCode(int code);
