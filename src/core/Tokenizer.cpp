#include "core/Tokenizer.h"

#include "core/StringUtils.h"

CPTokenizer::CPTokenizer(const std::string& text, const std::string& delimiter, bool quotes)
    : m_text(text), m_delimiter(delimiter), m_quotes(quotes)
{
    while (!m_text.empty() && IsSpace(m_text.back()))
        m_text.remove_suffix(1);
    while (!m_text.empty() && IsSpace(m_text.front()))
        m_text.remove_prefix(1);
}

bool CPTokenizer::NextToken(std::string& out)
{
    out.clear();
    if (m_text.empty() || m_cursor >= m_text.size())
        return false;

    size_t matched = 0; // delimiter characters seen and held back
    bool inQuotes = false;
    auto flushHeld = [&] {
        if (matched > 0) {
            out.append(m_delimiter, 0, matched);
            matched = 0;
        }
    };

    while (m_cursor < m_text.size()) {
        char c = m_text[m_cursor++];
        if (m_quotes && c == '"') {
            if (!inQuotes) {
                flushHeld();
                inQuotes = true;
            } else if (m_cursor < m_text.size() && m_text[m_cursor] == '"') {
                out.push_back('"');
                ++m_cursor;
            } else {
                inQuotes = false;
            }
            continue;
        }
        if (inQuotes) {
            out.push_back(c);
            continue;
        }
        if (!m_delimiter.empty() && c == m_delimiter[matched]) {
            if (++matched == m_delimiter.size())
                break;
            continue;
        }
        // Not the delimiter after all: give back what was held. The character
        // itself is not tried as the start of a new delimiter.
        flushHeld();
        out.push_back(c);
    }
    // Delimiter characters held back when the text ends are dropped.

    if (out != " ")
        TrimString(out);
    return true;
}

std::vector<std::string> SplitTokens(const std::string& text, const std::string& delimiter, bool quotes)
{
    std::vector<std::string> tokens;
    CPTokenizer tokenizer(text, delimiter, quotes);
    std::string token;
    while (tokenizer.NextToken(token))
        tokens.push_back(token);
    return tokens;
}
