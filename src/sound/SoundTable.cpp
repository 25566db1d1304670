#include "sound/SoundTable.h"

#include "core/StringUtils.h"
#include "core/TextReader.h"
#include "core/Tokenizer.h"

std::vector<SoundTableLine> ParseSoundTable(const char* text, size_t size)
{
    std::vector<SoundTableLine> lines;
    if (!text)
        return lines;
    CPTextReader reader(text, size);
    std::string line;
    while (reader.ReadLine(line) || !reader.IsAtEnd()) {
        if (line.empty() || !reader.IsPlainLine())
            continue;  // a section line names no sound
        CPTokenizer tokens(line, ";", true);
        SoundTableLine entry;
        std::string mode;
        tokens.NextToken(entry.name);
        tokens.NextToken(entry.file);
        tokens.NextToken(mode);
        ToLowerCase(mode);
        entry.mode = mode == "3d" ? 1 : 0;
        lines.push_back(std::move(entry));
    }
    return lines;
}
