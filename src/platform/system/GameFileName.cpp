#include "platform/system/GameFileName.h"

#include "platform/system/CodePage.h"

namespace {

bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9 || (extra == 1 && c < 0xC2))
            return false;
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

bool HasHighBytes(const std::string& text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

std::string GameFormOfStoredName(const std::string& stored)
{
    if (!HasHighBytes(stored) || !IsValidUtf8(stored))
        return stored;
    return Utf8ToGameText(stored);
}

std::string StoredFormOfGameName(const std::string& game)
{
    if (!HasHighBytes(game) || IsValidUtf8(game))
        return game;
    return GameTextToUtf8(game);
}

std::string GameFormOfGameName(const std::string& game)
{
    if (!HasHighBytes(game) || !IsValidUtf8(game))
        return game;
    return Utf8ToGameText(game);
}

char FoldGameCase(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b - 'A' + 'a');
    if (b >= 0xC0 && b <= 0xDF) // А..Я
        return static_cast<char>(b + 0x20);
    switch (b) {
    case 0x80: return static_cast<char>(0x90); // Ђ
    case 0x81: return static_cast<char>(0x83); // Ѓ
    case 0x8A: return static_cast<char>(0x9A); // Љ
    case 0x8C: return static_cast<char>(0x9C); // Њ
    case 0x8D: return static_cast<char>(0x9D); // Ќ
    case 0x8E: return static_cast<char>(0x9E); // Ћ
    case 0x8F: return static_cast<char>(0x9F); // Џ
    case 0xA1: return static_cast<char>(0xA2); // Ў
    case 0xA3: return static_cast<char>(0xBC); // Ј
    case 0xA5: return static_cast<char>(0xB4); // Ґ
    case 0xA8: return static_cast<char>(0xB8); // Ё
    case 0xAA: return static_cast<char>(0xBA); // Є
    case 0xAF: return static_cast<char>(0xBF); // Ї
    case 0xB2: return static_cast<char>(0xB3); // І
    case 0xBD: return static_cast<char>(0xBE); // Ѕ
    default: return c;
    }
}
