#include "input/KeyNames.h"

#include <array>

namespace
{
struct NamedRange
{
    int first;
    std::initializer_list<const char*> names;
};

const std::array<std::string, kKeyNameCount>& Table()
{
    static const std::array<std::string, kKeyNameCount> table = [] {
        std::array<std::string, kKeyNameCount> t;
        t.fill("undefined key");
        const NamedRange ranges[] = {
            {0x01, {"Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace"}},
            {0x0F, {"Tab", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter"}},
            {0x1D, {"LCtrl", "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "LShift"}},
            {0x2B, {"\\", "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "RShift", "*", "LAlt"}},
            {0x39, {"Space", "CapsLock", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "NumLock",
                    "ScrollLock"}},
            {0x47, {"NumPad 7", "NumPad 8", "NumPad 9", "NumPad -", "NumPad 4", "NumPad 5", "NumPad 6", "NumPad +",
                    "NumPad 1", "NumPad 2", "NumPad 3", "NumPad 0", "NumPad ."}},
            {0x57, {"F11", "F12"}},
            {0x64, {"F13", "F14", "F15"}},
            {0x70, {"Kana"}},
            {0x79, {"Convert"}},
            {0x7B, {"NoConvert"}},
            {0x7D, {"Yen"}},
            {0x8D, {"Numpad ="}},
            {0x90, {"CircumFlex", "@", ":", "_", "Kanji", "Stop", "Ax", "Unlabeled"}},
            {0x9C, {"NumPad Enter", "RCtrl"}},
            {0xB3, {"Numpad ,"}},
            {0xB5, {"Numpad /"}},
            {0xB7, {"SysRq", "RAlt"}},
            {0xC5, {"Pause"}},
            {0xC7, {"Home", "Up", "PgUp"}},
            {0xCB, {"Left"}},
            {0xCD, {"Right"}},
            {0xCF, {"End", "Down", "PgDn", "Ins", "Del"}},
        };
        for (const auto& range : ranges) {
            int code = range.first;
            for (const char* name : range.names)
                t[code++] = name;
        }
        return t;
    }();
    return table;
}
}

const std::string& GetKeyName(int scanCode)
{
    static const std::string undefined = "undefined key";
    if (scanCode < 0 || scanCode >= kKeyNameCount)
        return undefined;
    return Table()[scanCode];
}

int FindKeyCode(const std::string& name)
{
    const auto& table = Table();
    for (int i = 0; i < kKeyNameCount; ++i)
        if (table[i] == name)
            return i;
    return -1;
}
