#pragma once
// The game's text is single-byte Windows-1251; the window system speaks
// UTF-8. Conversions happen only at those edges.
#include <string>

// Characters with no single-byte form become '?'.
std::string Utf8ToGameText(const std::string& utf8);
std::string GameTextToUtf8(const std::string& text);
