// The program speaks English on its terminal and in its log: no string or
// character literal in src/ holds a byte outside ASCII, written out or as an
// escape (text in the game's code page belongs in the data, where the
// scripts and the text table keep it). Comments may hold any text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Where each literal that holds a byte above 127 starts, as "line N".
// Understands line and block comments, escapes, character literals and raw
// strings (R"delimiter( ... )delimiter").
std::vector<int> LinesOfNonAsciiLiterals(const std::string& text)
{
    std::vector<int> found;
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    auto high = [](unsigned char c) { return c >= 0x80; };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
                line += text[i] == '\n';
                ++i;
            }
            i += 2;
        } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            const size_t open = text.find('(', i + 2);
            if (open == std::string::npos)
                break;
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            const size_t stop = end == std::string::npos ? n : end + close.size();
            const int start = line;
            bool bad = false;
            for (size_t k = i; k < stop; ++k) {
                bad = bad || high(static_cast<unsigned char>(text[k]));
                line += text[k] == '\n';
            }
            if (bad)
                found.push_back(start);
            i = stop;
        } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
            // A quote after a hex digit is a digit separator (0xFF'FF), not a literal.
            const char quote = c;
            const int start = line;
            bool bad = false;
            ++i;
            while (i < n && text[i] != quote && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n) {
                    const char e = text[i + 1];
                    if (e == 'x') {
                        size_t k = i + 2;
                        unsigned long value = 0;
                        while (k < n && std::isxdigit(static_cast<unsigned char>(text[k])))
                            value = value * 16 + std::stoul(std::string(1, text[k++]), nullptr, 16);
                        bad = bad || value >= 0x80;
                        i = k;
                        continue;
                    }
                    if (e >= '0' && e <= '7') {
                        size_t k = i + 1;
                        unsigned long value = 0;
                        for (int digits = 0; digits < 3 && k < n && text[k] >= '0' && text[k] <= '7'; ++digits)
                            value = value * 8 + unsigned(text[k++] - '0');
                        bad = bad || value >= 0x80;
                        i = k;
                        continue;
                    }
                    i += 2;
                    continue;
                }
                bad = bad || high(static_cast<unsigned char>(text[i]));
                ++i;
            }
            ++i;
            if (bad)
                found.push_back(start);
        } else {
            ++i;
        }
    }
    return found;
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

TEST(MessageText, TheScannerFindsEveryKindOfLiteralOutsideAscii)
{
    const struct
    {
        const char* source;
        std::vector<int> lines;
    } cases[] = {
        {"Print(\"ready\\n\");\n// \xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE\n", {}},
        {"/* \xC3\xA9\n */ int x = 0xFF'FF; char c = 'a';", {}},
        {"a;\nPrint(\"\xD0\x93\xD0\xBE\");", {2}},
        {"Print(\"\\xC8\\xED\");\nPrint(\"\\x41\");", {1}},
        {"Print(\"\\310\");\nPrint(\"\\101\\n\");", {1}},
        {"x;\nconst char* s = R\"(\n\xC3\xA9)\";\n", {2}},
        {"char c = '\xE9';", {1}},
        {"Print(\"a \\\" \xE9\");", {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinesOfNonAsciiLiterals(c.source), c.lines) << c.source;
}

TEST(MessageText, NoLiteralOfTheProgramHoldsTextOutsideAscii)
{
    const std::filesystem::path source = KOVRANT_SOURCE_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(source)) << source;
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        ++files;
        for (int line : LinesOfNonAsciiLiterals(Read(entry.path())))
            ADD_FAILURE() << entry.path().string() << ":" << line << ": a literal outside ASCII";
    }
    EXPECT_GT(files, 100u);
}
