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

// The code page's letters and digits, as the window system's single-byte
// letter-or-digit test answers for it (Cyrillic letters included,
// punctuation and symbols not). Built once from the C library's character
// classes through iconv.
bool IsGameLetterOrDigit(unsigned char byte);
// The upper-case letter of the code page for a byte, or the byte itself
// when it has none (digits, symbols, upper-case letters).
unsigned char GameCharToUpper(unsigned char byte);
