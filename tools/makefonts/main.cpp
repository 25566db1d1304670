// Makes the demo's bitmap fonts from the DejaVu fonts with FreeType:
//   makefonts GAME_FOLDER [TRUETYPE_FOLDER]
// For each font it writes the glyph page "Data\Textures\<font>.tga" (white
// glyphs whose alpha is their coverage, in rows of 16 cells) and the cell
// table "Data\Fonts\<font>.fnt", and it writes the font list
// "Data\Fonts\fonts.dat". The text fonts' 160 cells hold the printable
// characters of Windows-1251 the game shows: the ASCII ones except "^" (the
// text layout's line break), the 64 Cyrillic letters, and Yo and yo. The
// count-down's large font holds only what the count-down writes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileWriter.h"

namespace
{
constexpr int kColumns = 16;
// The layout draws every glyph this much wider than its advance; the list
// gives it to the game, and the cells leave room for it.
constexpr int kPad = 2;

struct FontSource
{
    const char* name;
    const char* file;
    int pixels;
    // The characters of its cells; null for the whole text set.
    const char* characters = nullptr;
};

// The menus' labels, their titles, the small print of the heads-up display,
// and the count-down's digits and "Go!" large in the middle of the screen.
const FontSource kFonts[] = {
    {"normal", "DejaVuSans.ttf", 18},
    {"big", "DejaVuSans-Bold.ttf", 30},
    {"small", "DejaVuSans.ttf", 13},
    {"count", "DejaVuSans-Bold.ttf", 120, " 0123456789Go!"},
};

std::vector<unsigned char> CellCharacters(const FontSource& source)
{
    std::vector<unsigned char> cells;
    if (source.characters) {
        for (const char* c = source.characters; *c; ++c)
            cells.push_back(static_cast<unsigned char>(*c));
        return cells;
    }
    for (int c = 32; c < 127; ++c)
        if (c != '^')
            cells.push_back(static_cast<unsigned char>(c));
    for (int c = 0xC0; c <= 0xFF; ++c)
        cells.push_back(static_cast<unsigned char>(c));
    cells.push_back(0xA8);
    cells.push_back(0xB8);
    return cells;
}

// The Unicode character of a Windows-1251 byte, or 0.
uint32_t CodePoint(iconv_t cd, unsigned char byte)
{
    char in[1] = {static_cast<char>(byte)};
    char* inPtr = in;
    size_t inLeft = 1;
    uint32_t out = 0;
    char* outPtr = reinterpret_cast<char*>(&out);
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 0)
        return 0;
    return out;
}

struct Glyph
{
    int advance = 0;
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

bool MakeFont(FT_Library library, const std::filesystem::path& truetype, const FontSource& source,
              const std::filesystem::path& game, iconv_t cd)
{
    FT_Face face = nullptr;
    const std::string file = (truetype / source.file).string();
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "makefonts: %s could not be opened\n", file.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(source.pixels));
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6) + 1;

    const std::vector<unsigned char> cells = CellCharacters(source);
    std::vector<Glyph> glyphs(cells.size());
    int widest = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const uint32_t code = CodePoint(cd, cells[i]);
        if (code == 0 || FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "makefonts: %s has no glyph for byte %d\n", source.file, cells[i]);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        Glyph& g = glyphs[i];
        g.advance = int(std::lround(slot->advance.x / 64.0));
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(slot->bitmap.width);
        g.rows = int(slot->bitmap.rows);
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage[size_t(y) * size_t(g.width) + size_t(x)] =
                    slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        widest = std::max({widest, g.advance, g.left + g.width});
    }
    FT_Done_Face(face);

    // A glyph is drawn one pixel in from its cell's left edge, so bearings
    // that reach left of the pen stay inside it.
    const int cellWidth = widest + kPad + 2;
    const int cellHeight = lineHeight;
    const int rows = int((cells.size() + kColumns - 1) / kColumns);
    const int pageWidth = cellWidth * kColumns, pageHeight = cellHeight * rows;
    std::vector<uint32_t> page(size_t(pageWidth) * size_t(pageHeight), 0x00FFFFFFu);
    std::string table = "width\t" + std::to_string(pageWidth) + "\nheight\t" + std::to_string(pageHeight) +
                        "\nx\t" + std::to_string(cellWidth) + "\ny\t" + std::to_string(cellHeight) + "\n";
    for (size_t i = 0; i < cells.size(); ++i) {
        const Glyph& g = glyphs[i];
        const int cellX = int(i % kColumns) * cellWidth, cellY = int(i / kColumns) * cellHeight;
        for (int y = 0; y < g.rows; ++y) {
            const int py = cellY + ascender - g.top + y;
            if (py < cellY || py >= cellY + cellHeight)
                continue;
            for (int x = 0; x < g.width; ++x) {
                const int px = cellX + 1 + g.left + x;
                if (px < cellX || px >= cellX + cellWidth)
                    continue;
                const uint32_t alpha = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
                page[size_t(py) * size_t(pageWidth) + size_t(px)] = alpha << 24 | 0x00FFFFFFu;
            }
        }
        const std::string character = cells[i] == ' ' ? std::string("space") : std::string(1, char(cells[i]));
        table += character + "\t" + std::to_string(g.advance) + "\n";
    }

    // RGBA bytes for the writer; uncompressed, so any reader takes it.
    std::vector<uint8_t> rgba(page.size() * 4);
    for (size_t i = 0; i < page.size(); ++i) {
        rgba[i * 4 + 0] = uint8_t(page[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(page[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(page[i]);
        rgba[i * 4 + 3] = uint8_t(page[i] >> 24);
    }
    stbi_write_tga_with_rle = 0;
    const std::string texture = (game / "Data" / "Textures" / (std::string(source.name) + ".tga")).string();
    if (!stbi_write_tga(texture.c_str(), pageWidth, pageHeight, 4, rgba.data())) {
        std::fprintf(stderr, "makefonts: %s could not be written\n", texture.c_str());
        return false;
    }
    CPFileWriter fnt((game / "Data" / "Fonts" / (std::string(source.name) + ".fnt")).string());
    fnt.Write(table.data(), table.size());
    if (FAILED(fnt.Save())) {
        std::fprintf(stderr, "makefonts: the table of %s could not be written\n", source.name);
        return false;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: makefonts GAME_FOLDER [TRUETYPE_FOLDER]\n");
        return 2;
    }
    const std::filesystem::path game(argv[1]);
    const std::filesystem::path truetype(argc == 3 ? argv[2] : "/usr/share/fonts/truetype/dejavu");
    std::error_code ec;
    std::filesystem::create_directories(game / "Data" / "Fonts", ec);
    std::filesystem::create_directories(game / "Data" / "Textures", ec);
    if (ec) {
        std::fprintf(stderr, "makefonts: %s: %s\n", game.c_str(), ec.message().c_str());
        return 1;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "makefonts: FreeType could not start\n");
        return 1;
    }
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "makefonts: no converter from Windows-1251\n");
        FT_Done_FreeType(library);
        return 1;
    }
    bool ok = true;
    std::string list;
    for (const FontSource& source : kFonts) {
        ok = MakeFont(library, truetype, source, game, cd) && ok;
        list += std::string(source.name) + "\t" + std::to_string(kPad) + "\t0\t0\n";
    }
    iconv_close(cd);
    FT_Done_FreeType(library);
    CPFileWriter fontsDat((game / "Data" / "Fonts" / "fonts.dat").string());
    fontsDat.Write(list.data(), list.size());
    if (FAILED(fontsDat.Save())) {
        std::fprintf(stderr, "makefonts: fonts.dat could not be written\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
