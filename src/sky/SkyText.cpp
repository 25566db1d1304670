#include "sky/SkyText.h"

#include <cerrno>
#include <cstdlib>

#include "core/FileReader.h"
#include "core/TextReader.h"
#include "core/Tokenizer.h"

namespace
{
const std::string kEmpty;
}

int32_t CPSkyLine::Int(size_t index) const
{
    if (index >= m_values.size())
        return 0;
    const long long value = std::strtoll(m_values[index].c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

float CPSkyLine::Float(size_t index) const
{
    if (index >= m_values.size())
        return 0.0f;
    return float(std::strtod(m_values[index].c_str(), nullptr));
}

const std::string& CPSkyLine::Text(size_t index) const
{
    return index < m_values.size() ? m_values[index] : kEmpty;
}

void CPSkyText::LoadFromMemory(const char* data, size_t size)
{
    m_lines.clear();
    m_next = 0;
    CPTextReader reader(data, size);
    std::string line;
    while (!reader.IsAtEnd()) {
        // A section line "[]" comes back as false but still takes a line.
        if (!reader.ReadLine(line) && reader.IsAtEnd())
            break;
        std::vector<std::string> values;
        CPTokenizer tokens(line, " ", true);
        std::string token;
        bool label = true;
        while (tokens.NextToken(token)) {
            if (!label)
                values.push_back(token);
            label = false;
        }
        m_lines.push_back(std::move(values));
    }
}

CPSkyLine CPSkyText::Next()
{
    if (AtEnd())
        return CPSkyLine();
    return CPSkyLine(m_lines[m_next++]);
}

bool CPSkyFiles::Open(SkyFileKind, const std::string& name, CPSkyText& text) const
{
    CPFileReader reader("Data\\Clouds\\" + name);
    if (FAILED(reader.Load())) {
        text.LoadFromMemory(nullptr, 0);
        return false;
    }
    text.LoadFromMemory(reader.GetData(), size_t(reader.GetDataSize()));
    return true;
}

const CPSkyFiles& GetDataSkyFiles()
{
    static const CPSkyFiles files;
    return files;
}
