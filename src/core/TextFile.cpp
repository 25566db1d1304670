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
