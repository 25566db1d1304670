#pragma once
// The bitmap fonts of the interface, by name. First form: it reads the font
// list; the glyph tables and pages come with the interface subsystem.
#include <string>
#include <vector>

class CPFontManager
{
public:
    CPFontManager();
    virtual ~CPFontManager();

    // Reads every font listed in "Data\Fonts\fonts.dat".
    void LoadFonts();
    const std::vector<std::string>& GetFontNames() const { return m_fontNames; }

private:
    std::vector<std::string> m_fontNames;
};

CPFontManager* GetFontManager();
