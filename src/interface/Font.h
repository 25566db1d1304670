#pragma once
// One bitmap font: a glyph page texture of 16 by 10 character cells and,
// per character code, the texture rectangle of its cell and its advance.
// The cell table comes from the font's ".fnt" file; pad and spacing from
// its line in "Data\Fonts\fonts.dat".
#include <cstdint>
#include <string>

#include "core/MMObject.h"
#include "core/SmartPtr.h"
#include "render/Material.h"

class CPLayoutReader;

class SPFont : public IPMMObject
{
public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 10;
    static constexpr int kCells = kColumns * kRows;

    struct Glyph
    {
        float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    };

    SPFont(float pad, float spacing);

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "SPFont"; }

    // Reads a ".fnt" table: the four header lines "width", "height", "x",
    // "y" (each a tab and a whole number greater than 0; the page size and
    // one cell's size in pixels), then up to 160 cell lines, row by row, of
    // a character (the word "space" for a blank), a tab and its width in
    // pixels. The cell lines carry no quoting: a double quote is a character
    // like any other. False, with the problem reported, when the header is
    // not right; the font is then unusable. A bad cell line is reported and
    // its cell left empty.
    bool ReadTable(CPLayoutReader& reader);

    const Glyph& GetGlyph(unsigned char code) const { return m_glyphs[code]; }
    float GetAdvance(unsigned char code) const { return m_advances[code]; }
    float GetLineHeight() const { return m_lineHeight; }
    float GetPad() const { return m_pad; }
    float GetSpacing() const { return m_spacing; }

    const CPSmartPtr<CPMaterial>& GetMaterial() const { return m_material; }
    void SetMaterial(const CPSmartPtr<CPMaterial>& material) { m_material = material; }

private:
    bool ReadHeaderValue(CPLayoutReader& reader, const char* key, int& value);
    void SetCell(int cell, unsigned char code, float width, int pageWidth, int pageHeight, int cellWidth,
                 int cellHeight);

    CPSmartPtr<CPMaterial> m_material;
    Glyph m_glyphs[256];
    float m_advances[256] = {};
    float m_lineHeight = 0.0f;
    float m_pad;
    float m_spacing;
};
