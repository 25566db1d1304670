#include "race/GameData.h"

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/TextReader.h"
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
    CPFileReader reader("Data\\strings.txt");
    if (FAILED(reader.Load())) {
        GetMessageLog()->Print(0, "GameData: \"Data\\strings.txt\" could not be read; the text table stays as it was\n");
        return;
    }
    CPTextReader text(reader.GetData(), static_cast<size_t>(reader.GetDataSize()));
    std::string line;
    while (text.ReadLine(line) || !text.IsAtEnd()) {
        if (line.empty())
            continue;
        CPTokenizer tokens(line, "~", true);
        std::string key, value;
        if (!tokens.NextToken(key))
            continue;
        tokens.NextToken(value);
        m_strings[key] = value;
        line.clear();
    }
}

const std::string& CPGameData::GetString(const std::string& key) { return m_strings[key]; }

CPGameData* GetGameData() { return g_gameData; }
