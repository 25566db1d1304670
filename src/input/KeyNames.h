#pragma once
// Names of the keyboard keys by scan code (0x00..0xD3), as "Actions.cfg"
// writes them. Unnamed codes read "undefined key".
#include <string>

constexpr int kKeyNameCount = 212;

const std::string& GetKeyName(int scanCode);
// The first scan code whose name equals name exactly, or -1.
int FindKeyCode(const std::string& name);
