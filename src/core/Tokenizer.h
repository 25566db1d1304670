#pragma once
// Splits a line at a delimiter string (one or more characters). With quote
// handling on, double-quoted parts are kept whole, without their quotes, and
// a doubled quote inside them stands for one quote character.
#include <string>
#include <string_view>
#include <vector>

class CPTokenizer
{
public:
    // The text is read in place, trimmed at both ends, so the tokenizer
    // copies nothing; it must outlive the tokenizer (a temporary will not do).
    CPTokenizer(const std::string& text, const std::string& delimiter, bool quotes = false);
    CPTokenizer(std::string&& text, const std::string& delimiter, bool quotes = false) = delete;
    virtual ~CPTokenizer() = default;

    // The next token, trimmed unless it is exactly one blank. False when the
    // text is empty or used up. Two delimiters in a row give an empty token;
    // a delimiter at the very end gives no extra token.
    bool NextToken(std::string& out);

private:
    std::string_view m_text;
    std::string m_delimiter;
    size_t m_cursor = 0;
    bool m_quotes;
};

// Every token of the text, in order (the tokenizer's rules).
std::vector<std::string> SplitTokens(const std::string& text, const std::string& delimiter, bool quotes = false);
