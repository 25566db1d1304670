#pragma once
// The game's text is single-byte Windows-1251; the window system speaks
// UTF-8. Conversions happen only at those edges.
#include <string>

// Characters with no single-byte form become '?'.
std::string Utf8ToGameText(const std::string& utf8);
// Typed text: characters with no single-byte form (and broken sequences) are
// left out, so a key never types a byte that stands for something else.
std::string TypedUtf8ToGameText(const std::string& utf8);
std::string GameTextToUtf8(const std::string& text);
