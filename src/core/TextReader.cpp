#include "core/TextReader.h"

#include "core/StringUtils.h"

CPTextReader::CPTextReader(const char* text, size_t length) : m_text(text), m_length(text ? length : 0) {}

void CPTextReader::CollectRawLine()
{
    while (m_position < m_length) {
        char c = m_text[m_position++];
        if (c == '\0')
            return;
        if (c == '\n') {
            ++m_lineFeeds;
            return;
        }
        m_line.push_back(c);
    }
}

bool CPTextReader::ReadLine(std::string& out)
{
    m_line.clear();
    for (;;) {
        CollectRawLine();
        // The markers are looked for in the raw line, so a line that both
        // opens a block and holds "//" still opens the block.
        bool lineComment = m_line.find("//") != std::string::npos;
        bool opensBlock = m_line.find("/*") != std::string::npos;
        bool closesBlock = m_line.find("*/") != std::string::npos;
        if (lineComment)
            m_line.clear();
        if (opensBlock)
            m_inBlockComment = true;
        if (closesBlock) {
            m_inBlockComment = false;
            m_line.clear();
        }
        if (m_inBlockComment)
            m_line.clear();
        TrimString(m_line);
        if (!m_line.empty() || m_position >= m_length)
            break;
    }

    if (m_line.size() >= 2 && m_line.front() == '[' && m_line.back() == ']') {
        m_line = m_line.substr(1, m_line.size() - 2);
        m_plainLine = 0;
    } else {
        m_plainLine = 1;
    }
    out = m_line;
    return !out.empty();
}
