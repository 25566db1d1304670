#include "interface/Font.h"

#include <cerrno>
#include <cstdlib>

#include "core/Tokenizer.h"
#include "interface/LayoutReader.h"

namespace
{
// A whole number with nothing after it; false otherwise.
bool ReadWholeNumber(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}
}

SPFont::SPFont(float pad, float spacing) : m_pad(pad), m_spacing(spacing) {}

bool SPFont::ReadHeaderValue(CPLayoutReader& reader, const char* key, int& value)
{
    std::string line;
    if (!reader.NextLine(line)) {
        reader.Report(std::string("the file ends before the \"") + key + "\" line");
        return false;
    }
    CPTokenizer fields(line, "\t", false);
    std::string name, number;
    fields.NextToken(name);
    fields.NextToken(number);
    if (name != key) {
        reader.Report(std::string("\"") + key + "\" expected, found \"" + line + "\"");
        return false;
    }
    // A size of 0 or less would divide the texture coordinates by nothing.
    if (!ReadWholeNumber(number, value) || value <= 0) {
        reader.Report(std::string("\"") + key + "\" needs a whole number greater than 0");
        return false;
    }
    return true;
}

bool SPFont::ReadTable(CPLayoutReader& reader)
{
    int pageWidth = 0, pageHeight = 0, cellWidth = 0, cellHeight = 0;
    if (!ReadHeaderValue(reader, "width", pageWidth) || !ReadHeaderValue(reader, "height", pageHeight) ||
        !ReadHeaderValue(reader, "x", cellWidth) || !ReadHeaderValue(reader, "y", cellHeight))
        return false;
    if (!(static_cast<float>(pageWidth) + m_pad > 0.0f)) {
        reader.Report("the pad of the font list makes the page no wider than nothing");
        return false;
    }
    m_lineHeight = static_cast<float>(cellHeight);

    std::string line;
    for (int cell = 0; cell < kCells && reader.NextLine(line); ++cell) {
        CPTokenizer fields(line, "\t", false);
        std::string character, width;
        fields.NextToken(character);
        const bool hasWidth = fields.NextToken(width);
        char* end = nullptr;
        const double value = hasWidth ? std::strtod(width.c_str(), &end) : 0.0;
        if (!hasWidth || end == width.c_str() || *end != '\0') {
            reader.Report("a cell line needs a character, a tab and a width; the cell stays empty");
            continue;
        }
        const unsigned char code =
            character == "space" ? ' ' : (character.empty() ? 0 : static_cast<unsigned char>(character[0]));
        SetCell(cell, code, static_cast<float>(value), pageWidth, pageHeight, cellWidth, cellHeight);
    }
    return true;
}

void SPFont::SetCell(int cell, unsigned char code, float width, int pageWidth, int pageHeight, int cellWidth,
                     int cellHeight)
{
    const int column = cell % kColumns, row = cell / kColumns;
    const float advance = width + m_spacing + m_pad;
    Glyph& glyph = m_glyphs[code];
    glyph.u0 = static_cast<float>(column) * (static_cast<float>(cellWidth) / static_cast<float>(pageWidth));
    glyph.u1 = glyph.u0 + advance / (static_cast<float>(pageWidth) + m_pad);
    glyph.v0 = static_cast<float>(row) * (static_cast<float>(cellHeight) / static_cast<float>(pageHeight));
    glyph.v1 = glyph.v0 + static_cast<float>(cellHeight) / static_cast<float>(pageHeight);
    m_advances[code] = advance;
}
