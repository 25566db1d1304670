#include "race/GameData.h"

#include <vector>

#include "core/MessageLog.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"

namespace
{
CPGameData* g_gameData = nullptr;
}

CPGameData::CPGameData() { g_gameData = this; }

CPGameData::~CPGameData()
{
    if (g_gameData == this)
        g_gameData = nullptr;
}

void CPGameData::LoadStrings()
{
    std::vector<std::string> lines;
    if (!ReadTextFileLines("Data\\strings.txt", lines)) {
        GetMessageLog()->Print(0, "GameData: \"Data\\strings.txt\" could not be read; the text table stays as it was\n");
        return;
    }
    for (const std::string& line : lines) {
        CPTokenizer tokens(line, "~", true);
        std::string key, value;
        if (!tokens.NextToken(key))
            continue;
        tokens.NextToken(value);
        m_strings[key] = value;
    }
}

const std::string& CPGameData::GetString(const std::string& key) { return m_strings[key]; }

CPGameData* GetGameData() { return g_gameData; }
