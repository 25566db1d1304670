#include "core/TextFile.h"

#include "core/FileReader.h"
#include "core/TextReader.h"

bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines, bool scrambled)
{
    lines.clear();
    CPFileReader reader(path, scrambled);
    if (FAILED(reader.Load()))
        return false;
    lines = ReadTextLines(reader.GetData(), static_cast<size_t>(reader.GetDataSize()));
    return true;
}

std::vector<std::string> ReadTextLines(const char* data, size_t size)
{
    std::vector<std::string> lines;
    CPTextReader text(data, size);
    std::string line;
    while (text.ReadLine(line))
        lines.push_back(line);
    return lines;
}

std::vector<NumberedTextLine> ReadNumberedTextLines(const char* data, size_t size)
{
    std::vector<NumberedTextLine> lines;
    CPTextReader text(data, size);
    std::string line;
    while (!text.IsAtEnd()) {
        const bool got = text.ReadLine(line);
        // A last line without its line feed has not been counted yet.
        const bool unterminated = text.IsAtEnd() && size > 0 && data[size - 1] != '\n';
        if (got)
            lines.push_back({text.GetLineFeedCount() + (unterminated ? 1 : 0), line});
    }
    return lines;
}
