#include "platform/system/CodePage.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <cstring>

namespace
{
// Unicode code points of bytes 0x80..0xBF in Windows-1251 (0 = unassigned).
// Bytes 0xC0..0xFF are U+0410..U+044F in order.
const uint16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

uint32_t CodePointOf(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    return kHighHalf[byte - 0x80];
}

// The byte of a code point, or -1 when the code page has none.
int ByteOf(uint32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return 0xC0 + static_cast<int>(cp - 0x0410);
    for (int i = 0; i < 64; ++i)
        if (kHighHalf[i] == cp && cp != 0)
            return 0x80 + i;
    return -1;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// missing: what stands for a character (or a broken sequence) that has no
// byte; 0 leaves it out.
std::string ConvertUtf8(const std::string& utf8, char missing)
{
    auto putMissing = [missing](std::string& out) {
        if (missing)
            out += missing;
    };
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = 0;
        size_t extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            putMissing(out);
            ++i;
            continue;
        }
        bool valid = true;
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        if (!valid) {
            putMissing(out);
            ++i;
            continue;
        }
        int byte = ByteOf(cp);
        if (byte >= 0)
            out += static_cast<char>(byte);
        else
            putMissing(out);
        i += extra + 1;
    }
    return out;
}
}

std::string Utf8ToGameText(const std::string& utf8) { return ConvertUtf8(utf8, '?'); }

std::string TypedUtf8ToGameText(const std::string& utf8) { return ConvertUtf8(utf8, 0); }

std::string GameTextToUtf8(const std::string& text)
{
    std::string out;
    for (char c : text) {
        uint32_t cp = CodePointOf(static_cast<unsigned char>(c));
        AppendUtf8(out, cp ? cp : '?');
    }
    return out;
}

namespace
{
// One entry per byte of the code page: its letter-or-digit class and its
// upper-case byte. The code points come from iconv and the classes from the
// C library in its UTF-8 locale, so no table of letters is kept by hand.
struct CharacterClasses
{
    bool letterOrDigit[256] = {};
    unsigned char upper[256] = {};

    CharacterClasses()
    {
        for (int b = 0; b < 256; ++b)
            upper[b] = static_cast<unsigned char>(b);
        iconv_t toWide = iconv_open("WCHAR_T", "CP1251");
        iconv_t toByte = iconv_open("CP1251", "WCHAR_T");
        locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (toWide == reinterpret_cast<iconv_t>(-1) || toByte == reinterpret_cast<iconv_t>(-1) || !utf8) {
            // Without the converters only the plain Latin letters and digits count.
            for (int b = 0; b < 128; ++b) {
                letterOrDigit[b] = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
                if (b >= 'a' && b <= 'z')
                    upper[b] = static_cast<unsigned char>(b - 'a' + 'A');
            }
        } else {
            for (int b = 1; b < 256; ++b) {
                wchar_t wide = 0;
                if (!ToWide(toWide, static_cast<char>(b), wide))
                    continue;  // a byte the code page leaves unassigned
                letterOrDigit[b] = iswalnum_l(static_cast<wint_t>(wide), utf8) != 0;
                const wchar_t capital = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(wide), utf8));
                char byte = 0;
                if (capital != wide && ToByte(toByte, capital, byte))
                    upper[b] = static_cast<unsigned char>(byte);
            }
        }
        if (utf8)
            freelocale(utf8);
        if (toWide != reinterpret_cast<iconv_t>(-1))
            iconv_close(toWide);
        if (toByte != reinterpret_cast<iconv_t>(-1))
            iconv_close(toByte);
    }

    static bool ToWide(iconv_t cd, char byte, wchar_t& wide)
    {
        char in[1] = {byte};
        char* inPtr = in;
        size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(&wide);
        size_t outLeft = sizeof wide;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
               outLeft == 0;
    }

    static bool ToByte(iconv_t cd, wchar_t wide, char& byte)
    {
        char* inPtr = reinterpret_cast<char*>(&wide);
        size_t inLeft = sizeof wide;
        char out[4] = {};
        char* outPtr = out;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != sizeof out - 1)
            return false;
        byte = out[0];
        return true;
    }
};

const CharacterClasses& Classes()
{
    static const CharacterClasses classes;
    return classes;
}
}

bool IsGameLetterOrDigit(unsigned char byte) { return Classes().letterOrDigit[byte]; }

unsigned char GameCharToUpper(unsigned char byte) { return Classes().upper[byte]; }
