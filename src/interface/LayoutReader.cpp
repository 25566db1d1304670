#include "interface/LayoutReader.h"

#include <cstdlib>

#include "core/MessageLog.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "core/Tokenizer.h"

CPLayoutReader::CPLayoutReader(const char* text, size_t length, const std::string& fileName)
    : m_reader(text, length), m_fileName(fileName), m_endsWithLineFeed(length > 0 && text[length - 1] == '\n')
{
}

bool CPLayoutReader::NextLine(std::string& line)
{
    // A section line reads as false although lines follow it; such a line
    // means nothing here and is passed over.
    while (!m_reader.ReadLine(line)) {
        if (m_reader.IsAtEnd())
            return false;
    }
    // A line ends with its line feed, except a last line without one.
    m_lineNumber = m_reader.GetLineFeedCount() + (m_reader.IsAtEnd() && !m_endsWithLineFeed ? 1 : 0);
    return true;
}

void CPLayoutReader::Report(const std::string& problem) const
{
    GetMessageLog()->Print(0, "Interface: \"%s\" line %d: %s\n", m_fileName.c_str(), m_lineNumber, problem.c_str());
}

LayoutLine::LayoutLine(const std::string& line)
{
    CPTokenizer fields(line, " ", true);
    std::string all;
    fields.NextToken(name);
    // The values are the next token that is not empty (a doubled blank is
    // one); what follows a further blank is not read.
    while (all.empty() && fields.NextToken(all)) {
    }
    CPTokenizer parts(all, ",", true);
    std::string value;
    while (parts.NextToken(value))
        values.push_back(value);
}

const std::string& LayoutLine::Text(size_t index) const
{
    static const std::string none;
    return index < values.size() ? values[index] : none;
}

float LayoutLine::Number(size_t index) const
{
    return index < values.size() ? static_cast<float>(std::atof(values[index].c_str())) : 0.0f;
}

int LayoutLine::Integer(size_t index) const
{
    return index < values.size() ? std::atoi(values[index].c_str()) : 0;
}

bool LayoutLine::HasNumbers(size_t first, size_t count) const
{
    for (size_t i = first; i < first + count; ++i) {
        if (i >= values.size() || values[i].empty())
            return false;
        char* end = nullptr;
        std::strtod(values[i].c_str(), &end);
        if (end == values[i].c_str() || *end != '\0')
            return false;
    }
    return true;
}

void ApplyLayoutWord(const std::string& word, float& x, float& y)
{
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    if (word == "center") {
        x = x - 512.0f + w / 2.0f;
        y = y - 384.0f + h / 2.0f;
    } else if (word == "ld") {
        y = y - 768.0f + h;
    } else if (word == "ru") {
        x = x - 1024.0f + w;
    } else if (word == "rd") {
        x = x - 1024.0f + w;
        y = y - 768.0f + h;
    } else if (word == "cd") {
        x = x - 512.0f + w / 2.0f;
        y = y - 768.0f + h;
    } else if (word == "cu") {
        x = x - 512.0f + w / 2.0f;
    }
}
