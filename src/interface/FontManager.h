#pragma once
// The bitmap fonts of the interface by name, loaded once at start-up from
// the list "Data\Fonts\fonts.dat", and the layout of a text into one
// textured quad per character in a text object's render object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SmartPtr.h"
#include "interface/Font.h"

class CPGameObject;
class CPRenderObject;

class CPFontManager
{
public:
    // The pass key of a font's material is this plus the font's offset.
    static constexpr int kFontPassKey = 201;
    // The most characters one text lays out: four vertices each must stay
    // within 16-bit indices.
    static constexpr size_t kMaxGlyphs = 16384;

    CPFontManager();
    virtual ~CPFontManager();
    CPFontManager(const CPFontManager&) = delete;
    CPFontManager& operator=(const CPFontManager&) = delete;

    // Reads every font of "Data\Fonts\fonts.dat": one line per font, tab
    // separated: name, pad (2.0 when absent), pass offset, spacing. A font
    // whose ".fnt" file is missing or has a bad header is reported and
    // skipped; the fonts after it still load. A later line of the same name
    // replaces the font.
    void LoadFonts();
    // Reads one font from the bytes of its ".fnt" file (fileName names it
    // in reports) and keeps it under the name; false when it is refused.
    bool AddFont(const std::string& name, const char* data, size_t size, const std::string& fileName, float pad,
                 int passOffset, float spacing);

    // The font of that name, or null.
    const SPFont* GetFont(const std::string& name) const;
    // The font names in the order of "fonts.dat" (each once).
    const std::vector<std::string>& GetFontNames() const { return m_fontNames; }

    // Lays the text out in the object's render object from (x, y), in
    // screen pixels: one quad per character, "^" starting a new line. The
    // arrays are emptied first. Null (nothing laid out) when the object is
    // not of kind 0, has no render object, or the font is unknown. What the
    // object keeps for the text is charged to the memory account in force
    // first (core/MemoryAccount.h, the object holds it); refused, the old
    // text stays as it was and null is returned.
    CPSmartPtr<CPRenderObject> LayoutText(CPGameObject* textObject, float x, float y, const std::string& fontName,
                                          const std::string& text) const;
    // What a text object keeps for that many characters laid out: a quad of
    // vertices (with their world copy) and its indices for each, and the
    // character in the text stored beside it.
    static uint64_t HeldBytesOfText(size_t glyphs);

private:
    std::unordered_map<std::string, std::unique_ptr<SPFont>> m_fonts;
    std::vector<std::string> m_fontNames;
};

CPFontManager* GetFontManager();

// LayoutText through the font manager; without one every font is unknown.
CPSmartPtr<CPRenderObject> LayoutText(CPGameObject* textObject, float x, float y, const std::string& fontName,
                                      const std::string& text);
