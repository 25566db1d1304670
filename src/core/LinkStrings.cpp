#include "core/LinkStrings.h"

#include <vector>

#include "core/TextFile.h"
#include "core/Tokenizer.h"

bool ReadLinkStrings(const std::string& path, CPLinkStrings& links)
{
    static const char kScheme[] = "http://";
    links.fill(kScheme);
    std::vector<std::string> lines;
    if (!ReadTextFileLines(path, lines, true))
        return false;
    for (size_t i = 0; i < links.size() && i < lines.size(); ++i) {
        CPTokenizer tokens(lines[i], " ", true);
        std::string first;
        if (tokens.NextToken(first))
            links[i] = kScheme + first;
    }
    return true;
}
