#include "interface/FontManager.h"

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/TextReader.h"
#include "core/Tokenizer.h"

namespace
{
CPFontManager* g_fontManager = nullptr;
}

CPFontManager::CPFontManager() { g_fontManager = this; }

CPFontManager::~CPFontManager()
{
    if (g_fontManager == this)
        g_fontManager = nullptr;
}

void CPFontManager::LoadFonts()
{
    m_fontNames.clear();
    CPFileReader reader("Data\\Fonts\\fonts.dat");
    if (FAILED(reader.Load())) {
        GetMessageLog()->Print(0, "Fonts: \"Data\\Fonts\\fonts.dat\" could not be read; no font is loaded\n");
        return;
    }
    CPTextReader text(reader.GetData(), static_cast<size_t>(reader.GetDataSize()));
    std::string line;
    while (text.ReadLine(line) || !text.IsAtEnd()) {
        if (line.empty())
            continue;
        CPTokenizer tokens(line, "\t", true);
        std::string name;
        if (tokens.NextToken(name) && !name.empty())
            m_fontNames.push_back(name);
        line.clear();
    }
}

CPFontManager* GetFontManager() { return g_fontManager; }
