#include "interface/FontManager.h"

#include "core/MessageLog.h"
#include "core/TextFile.h"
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
    std::vector<std::string> lines;
    if (!ReadTextFileLines("Data\\Fonts\\fonts.dat", lines)) {
        GetMessageLog()->Print(0, "Fonts: \"Data\\Fonts\\fonts.dat\" could not be read; no font is loaded\n");
        return;
    }
    for (const std::string& line : lines) {
        CPTokenizer tokens(line, "\t", true);
        std::string name;
        if (tokens.NextToken(name) && !name.empty())
            m_fontNames.push_back(name);
    }
}

CPFontManager* GetFontManager() { return g_fontManager; }
