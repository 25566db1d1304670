// The code page's letter-or-digit test and its upper case, as the edit
// boxes use them.
#include <gtest/gtest.h>

#include "platform/system/CodePage.h"

TEST(CodePage, LettersAndDigitsAreThoseOfWindows1251)
{
    struct Case {
        unsigned char byte;
        bool letterOrDigit;
        unsigned char upper;
    } cases[] = {
        {'a', true, 'A'},   {'Z', true, 'Z'},   {'7', true, '7'},
        {0xE0, true, 0xC0}, // a -> A (Cyrillic)
        {0xFF, true, 0xDF}, // ya -> YA
        {0xC8, true, 0xC8}, // I stays
        {0xB8, true, 0xA8}, // yo -> YO
        {0xA2, true, 0xA1}, // short u -> short U
        {0xBF, true, 0xAF}, // yi -> YI
        {0x83, true, 0x81}, // gje -> GJE
        {' ', false, ' '},  {'.', false, '.'},  {'_', false, '_'},  {'!', false, '!'},
        {0xAB, false, 0xAB}, // left guillemet
        {0xB9, false, 0xB9}, // numero sign
        {0x96, false, 0x96}, // en dash
        {0x98, false, 0x98}, // unassigned
        {0, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsGameLetterOrDigit(c.byte), c.letterOrDigit) << int(c.byte);
        EXPECT_EQ(GameCharToUpper(c.byte), c.upper) << int(c.byte);
    }
    int cyrillic = 0;
    for (int b = 0xC0; b <= 0xFF; ++b)
        cyrillic += IsGameLetterOrDigit(static_cast<unsigned char>(b));
    EXPECT_EQ(cyrillic, 64);
}
