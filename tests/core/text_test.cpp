#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/StringUtils.h"
#include "core/TextReader.h"
#include "core/Tokenizer.h"

namespace
{
struct Line
{
    std::string text;
    int plain;
    bool operator==(const Line& other) const { return text == other.text && plain == other.plain; }
};

std::ostream& operator<<(std::ostream& out, const Line& line) { return out << '"' << line.text << "\"/" << line.plain; }

std::vector<Line> ReadAll(const std::string& text)
{
    CPTextReader reader(text.data(), text.size());
    std::vector<Line> lines;
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back({line, reader.IsPlainLine()});
    return lines;
}

struct ReaderCase
{
    const char* name;
    std::string text;
    std::vector<Line> expected;
};

class TextReaderComments : public testing::TestWithParam<ReaderCase>
{
};

TEST_P(TextReaderComments, YieldsTheExpectedLines) { EXPECT_EQ(ReadAll(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    CommentRules, TextReaderComments,
    testing::Values(
        ReaderCase{"MixedSixLines", "a\r\n\r\n// remark\r\nb // remark\r\n[sec]\r\n\r\n", {{"a", 1}, {"sec", 0}}},
        ReaderCase{"SlashesAnywhereDropTheLine", "x = http://host\nkeep\n  //\n", {{"keep", 1}}},
        ReaderCase{"BlockDropsEveryLineThroughItsEnd",
                   "a\nb /* start\nc\nd\nend */ e\nf\n", {{"a", 1}, {"f", 1}}},
        ReaderCase{"OneLineBlock", "a\n/* x */\nb\n", {{"a", 1}, {"b", 1}}},
        ReaderCase{"BlockOpenedOnALineWithSlashes", "a\n/* // note\nhidden\n*/\nb\n", {{"a", 1}, {"b", 1}}},
        ReaderCase{"UnclosedBlockRunsToTheEnd", "a\n/*\nb\nc", {{"a", 1}}},
        ReaderCase{"ZeroByteEndsALine", std::string("a\0b\nc", 5), {{"a", 1}, {"b", 1}, {"c", 1}}},
        ReaderCase{"NoFinalLineFeedAndTrimming", " \t one \r\n two ", {{"one", 1}, {"two", 1}}},
        ReaderCase{"BracketsOnlyWhenBothEnds", "[a\nb]\n[ c ]\n", {{"[a", 1}, {"b]", 1}, {" c ", 0}}},
        ReaderCase{"EmptyText", "", {}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

TEST(TextReader, EmptySectionReturnsFalseButReadingCanGoOn)
{
    const std::string text = "a\n[]\nb\n";
    CPTextReader reader(text.data(), text.size());
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_EQ(line, "");
    EXPECT_EQ(reader.IsPlainLine(), 0);
    EXPECT_FALSE(reader.IsAtEnd());
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "b");
    EXPECT_EQ(reader.GetLineFeedCount(), 3);
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(TextReader, NullTextReadsAsEmpty)
{
    CPTextReader reader(nullptr, 10);
    std::string line = "old";
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_EQ(line, "");
}

std::vector<std::string> Tokens(const std::string& text, const std::string& delimiter, bool quotes)
{
    CPTokenizer tokenizer(text, delimiter, quotes);
    std::vector<std::string> tokens;
    std::string token;
    while (tokenizer.NextToken(token))
        tokens.push_back(token);
    EXPECT_EQ(token, "");
    return tokens;
}

struct TokenCase
{
    const char* name;
    std::string text;
    std::string delimiter;
    bool quotes;
    std::vector<std::string> expected;
};

class TokenizerCases : public testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenizerCases, SplitsAsExpected)
{
    const TokenCase& c = GetParam();
    EXPECT_EQ(Tokens(c.text, c.delimiter, c.quotes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, TokenizerCases,
    testing::Values(
        TokenCase{"KeyValue", "key~value", "~", false, {"key", "value"}},
        TokenCase{"TwoDelimitersGiveAnEmptyToken", "a,,b", ",", false, {"a", "", "b"}},
        TokenCase{"TrailingDelimiterGivesNoExtraToken", "a,", ",", false, {"a"}},
        TokenCase{"LeadingDelimiter", ",a", ",", false, {"", "a"}},
        TokenCase{"TokensAreTrimmed", "  a ;\tb  ; c", ";", false, {"a", "b", "c"}},
        TokenCase{"OneBlankTokenIsKept", "a, ,b", ",", false, {"a", " ", "b"}},
        TokenCase{"TwoCharacterDelimiter", "a:b::c", "::", false, {"a:b", "c"}},
        TokenCase{"HeldBackPartOfDelimiterDroppedAtEnd", "a::b:", "::", false, {"a", "b"}},
        TokenCase{"EmptyText", "   ", ",", false, {}},
        TokenCase{"QuotesIgnoredWhenOff", "\"a b\" c", " ", false, {"\"a", "b\"", "c"}},
        TokenCase{"QuotedBlankStaysOneToken", "\"a b\" c", " ", true, {"a b", "c"}},
        TokenCase{"DoubledQuoteGivesOneQuote", "\"say \"\"hi\"\"\",x", ",", true, {"say \"hi\"", "x"}},
        TokenCase{"CommaInsideQuotesDoesNotSplit", "1,\"a,b\",2", ",", true, {"1", "a,b", "2"}},
        TokenCase{"UnclosedQuoteRunsToTheEnd", "a,\"b,c", ",", true, {"a", "b,c"}},
        TokenCase{"EmptyDelimiterGivesTheWholeText", "a,b", "", false, {"a,b"}}),
    [](const testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

TEST(StringUtils, TrimAndSpaceClassesTouchOnlyTheFourSpaces)
{
    std::string text = "\t\r\n x\vy \n\r\t";
    TrimString(text);
    EXPECT_EQ(text, "x\vy");
    std::string blanks = " \t\r\n";
    TrimString(blanks);
    EXPECT_EQ(blanks, "");
    EXPECT_FALSE(IsSpace('\v'));
    EXPECT_FALSE(IsSpace('\f'));
    EXPECT_FALSE(IsSpace('\0'));
}

TEST(StringUtils, NumberClassesCheckCharactersOnly)
{
    struct Case
    {
        const char* text;
        bool real, integer;
    } cases[] = {
        {"", true, true},      {"123", true, true},   {"--1-", true, true}, {".-.5.", true, false},
        {"1.5", true, false}, {"1e5", false, false}, {"+1", false, false}, {" 1", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRealNumber(c.text), c.real) << c.text;
        EXPECT_EQ(IsInteger(c.text), c.integer) << c.text;
    }
}

TEST(StringUtils, CaseConversionKeepsHighBytes)
{
    std::string text = "AbC\xC0\xE0-1";
    ToLowerCase(text);
    EXPECT_EQ(text, "abc\xC0\xE0-1");
    ToUpperCase(text);
    EXPECT_EQ(text, "ABC\xC0\xE0-1");
}

TEST(StringUtils, ClampedInverseTrigonometry)
{
    EXPECT_EQ(ClampedAcos(1.0000001f), 0.0f);
    EXPECT_FLOAT_EQ(ClampedAsin(-2.0f), -static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(ClampedAcos(-7.0f), static_cast<float>(M_PI));
    EXPECT_FLOAT_EQ(ClampedAsin(0.5f), static_cast<float>(std::asin(0.5)));
}

TEST(StringUtils, RayPlaneDistance)
{
    const VECTOR3 origin(0, 0, 5);
    EXPECT_FLOAT_EQ(RayPlaneDistance(origin, VECTOR3(0, 0, -1), 0, 0, 1, 0), 5.0f);
    EXPECT_FLOAT_EQ(RayPlaneDistance(origin, VECTOR3(0, 0, 1), 0, 0, 1, 0), -1.0f);
    EXPECT_FLOAT_EQ(RayPlaneDistance(origin, VECTOR3(1, 0, 0), 0, 0, 1, 0), -1.0f); // parallel
    // Not unit length: the result is the ray parameter, here half the distance.
    EXPECT_FLOAT_EQ(RayPlaneDistance(origin, VECTOR3(0, 0, -2), 0, 0, 1, -1), 2.0f);
}

TEST(StringUtils, PointInTriangleInEachDominantPlane)
{
    struct Case
    {
        const char* name;
        VECTOR3 a, b, c, point;
        bool inside;
    } cases[] = {
        {"xy inside", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 9}, true},
        {"xy outside", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {3, 3, 0}, false},
        {"xy below", {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, -1, 0}, false},
        {"xz inside", {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {1, 7, 1}, true},
        {"xz outside", {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {-1, 0, 1}, false},
        {"yz inside", {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, {5, 1, 1}, true},
        {"yz outside", {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, {0, 3, 3}, false},
        {"tilted inside", {0, 0, 0}, {4, 0, 1}, {0, 4, 1}, {1, 1, 0.5f}, true},
        {"degenerate", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInTriangle(c.point, c.a, c.b, c.c), c.inside) << c.name;
}
}
