#include "HudAtlas.h"

#include <cmath>

#include "TextureFile.h"

namespace maketextures
{

namespace
{

constexpr int kAtlas = 512;
constexpr int kCell = 64;
constexpr int kColumns = kAtlas / kCell;

// A glyph is drawn from rectangles, discs and rings on the cell's 64-texel grid.
struct Shape {
    enum Kind { Rect, Disc, Ring } kind;
    float a, b, c, d; // rect: x0, y0, x1, y1; disc, ring: centre x, y, radius, ring width
};

Shape R(float x0, float y0, float x1, float y1) { return Shape{Shape::Rect, x0, y0, x1, y1}; }
Shape D(float x, float y, float r) { return Shape{Shape::Disc, x, y, r, 0}; }
Shape O(float x, float y, float r, float w) { return Shape{Shape::Ring, x, y, r, w}; }

bool Inside(const Shape& s, double x, double y)
{
    switch (s.kind) {
    case Shape::Rect:
        return x >= s.a && x < s.c && y >= s.b && y < s.d;
    case Shape::Disc:
        return std::hypot(x - s.a, y - s.b) < s.c;
    case Shape::Ring: {
        const double r = std::hypot(x - s.a, y - s.b);
        return r < s.c && r >= s.c - s.d;
    }
    }
    return false;
}

struct Glyph {
    const char* name;
    const char* kind;
    std::vector<Shape> shapes;
};

// Every goods name and sign the display shows. The weapons first: their
// greyed "_off" looks follow the other icons.
const std::vector<Glyph>& Glyphs()
{
    static const std::vector<Glyph> glyphs = {
        {"lgun", "weapon", {R(14, 29, 34, 37), R(34, 31, 54, 34), R(20, 37, 25, 44)}},
        {"lgun2x", "weapon", {R(12, 26, 34, 42), R(34, 27, 56, 31), R(34, 37, 56, 41)}},
        {"gauss", "weapon", {R(10, 24, 56, 28), R(10, 36, 56, 40), O(22, 32, 9, 2), O(38, 32, 9, 2)}},
        {"shotgun", "weapon", {R(10, 28, 30, 38), R(30, 27, 48, 39), R(18, 38, 24, 48)}},
        {"mgun", "weapon", {R(12, 28, 36, 38), R(36, 31, 56, 35), R(20, 38, 26, 46)}},
        {"mgun2x", "weapon", {R(10, 22, 34, 30), R(34, 24, 56, 28), R(10, 36, 34, 44), R(34, 38, 56, 42)}},
        {"hmgun", "weapon", {R(10, 24, 32, 42), R(32, 26, 56, 29), R(32, 31.5f, 56, 34.5f), R(32, 37, 56, 40)}},
        {"rlauncher", "weapon", {R(8, 26, 44, 38), R(44, 28, 52, 36), D(53, 32, 4)}},
        {"ssrlauncher", "weapon", {R(14, 18, 50, 46), D(24, 26, 5), D(40, 26, 5), D(24, 38, 5), D(40, 38, 5)}},
        {"plasma", "weapon", {D(32, 32, 10), O(32, 32, 20, 3)}},
        {"firethrower", "weapon", {D(20, 34, 10), R(28, 31, 46, 37), D(52, 34, 6)}},
        {"autoshotgun", "weapon", {R(10, 28, 30, 38), R(30, 27, 48, 39), D(22, 44, 7)}},
        {"krest", "armor", {R(14, 29, 50, 35), R(29, 14, 35, 50)}},
        {"steel", "armor", {R(18, 14, 46, 40), D(32, 40, 14)}},
        {"steelfibre", "armor", {R(18, 14, 46, 40), D(32, 40, 14), R(22, 18, 42, 21), R(22, 26, 42, 29)}},
        {"titan", "armor", {R(14, 10, 50, 40), D(32, 40, 18), R(28, 18, 36, 44)}},
        {"energy", "armor", {D(32, 32, 8), O(32, 32, 20, 3), O(32, 32, 13, 2)}},
        {"engine1", "engine", {R(16, 30, 48, 50), R(20, 18, 28, 30), R(36, 18, 44, 30)}},
        {"engine2", "engine", {R(14, 30, 50, 50), R(16, 18, 24, 30), R(28, 18, 36, 30), R(40, 18, 48, 30)}},
        {"engine3", "engine",
         {R(10, 30, 54, 50), R(11, 18, 19, 30), R(22, 18, 30, 30), R(33, 18, 41, 30), R(44, 18, 52, 30)}},
        {"analyzer", "equipment", {O(32, 32, 22, 3), O(32, 32, 14, 3), D(32, 32, 4)}},
        {"repair", "equipment", {R(18, 30, 46, 36), D(16, 33, 8), R(44, 26, 50, 40)}},
        {"laser", "equipment", {R(10, 30, 54, 34), D(12, 32, 6)}},
        {"bullets", "equipment", {R(16, 20, 22, 46), R(29, 20, 35, 46), R(42, 20, 48, 46)}},
        {"firerate", "equipment", {O(32, 32, 20, 3), R(31, 16, 34, 33), R(31, 31, 44, 34)}},
        {"damage", "equipment", {R(28, 10, 36, 54), R(10, 28, 54, 36), D(32, 32, 10)}},
        {"regeneration", "equipment", {D(24, 26, 9), D(40, 26, 9), R(20, 28, 44, 40), R(26, 40, 38, 48)}},
        {"noequipment", "equipment", {}},
        {"contact", "mine", {D(32, 32, 12)}},
        {"emcontact", "mine", {D(32, 32, 12), O(32, 32, 20, 3)}},
        {"timer", "mine", {O(32, 34, 18, 3), R(31, 20, 34, 35), R(27, 10, 37, 14)}},
        {"nocontact", "mine", {O(32, 32, 12, 3)}},
        {"emnocontact", "mine", {O(32, 32, 12, 3), O(32, 32, 20, 3)}},
        {"cassette", "mine", {R(12, 20, 52, 44), D(24, 32, 5), D(40, 32, 5)}},
        {"no_mina", "mine", {}},
        {"mines", "mine", {D(32, 32, 16), R(30, 10, 34, 18)}},
        {"slot", "weapon", {}},
        {"super", "super", {D(32, 32, 16)}},
        {"nosuper", "super", {O(32, 32, 16, 3)}},
        {"smartbomb", "super", {D(30, 36, 14), R(36, 16, 40, 24), D(42, 14, 3)}},
        {"lightning", "super", {R(30, 10, 40, 24), R(24, 22, 36, 36), R(30, 34, 40, 54)}},
        {"bumper1", "bumper", {R(8, 28, 56, 38), R(12, 24, 18, 28), R(46, 24, 52, 28)}},
        {"bumper2", "bumper", {R(10, 22, 30, 42), R(30, 26, 44, 38), R(44, 30, 54, 34)}},
    };
    return glyphs;
}

const Glyph* FindGlyph(const std::string& name)
{
    for (const Glyph& g : Glyphs())
        if (name == g.name)
            return &g;
    return nullptr;
}

bool IsWeapon(const Glyph& g) { return std::string(g.kind) == "weapon" && std::string(g.name) != "slot"; }

uint32_t Icon(const Glyph& glyph, int x, int y, bool dimmed)
{
    const uint32_t frame = dimmed ? 0xFF606060u : HudKindColour(glyph.kind);
    const double cx = x + 0.5, cy = y + 0.5;
    for (const Shape& s : glyph.shapes)
        if (Inside(s, cx, cy))
            return dimmed ? 0xFF8A8A8Au : 0xFFF4F4F4u;
    const double edge = std::fmin(std::fmin(cx, kCell - cx), std::fmin(cy, kCell - cy));
    if (edge < 3)
        return frame;
    return Shade(frame, 0.25 + 0.1 * cy / kCell) | 0xE0000000u;
}

// The display's other parts, each filling its cell.
uint32_t Part(const std::string& name, int x, int y)
{
    const double cx = x + 0.5, cy = y + 0.5;
    if (name == "tick_ammo") // the ammunition bar's tick: brass
        return cx < 4 || cx > 60 ? 0xFF6A5018u : 0xFFE8C040u;
    if (name == "tick_heat") // the engine heat's tick: orange to red
        return Shade(0xFFFF6020u, 0.8 + 0.2 * cy / kCell);
    if (name == "panel")
        return 0xA0101820u;
    if (name == "crosshair") {
        const double r = std::hypot(cx - 32, cy - 32);
        const bool ring = r > 14 && r < 17;
        const bool ticks = (std::fabs(cx - 32) < 1.5 && std::fabs(cy - 32) > 6 && std::fabs(cy - 32) < 24) ||
                           (std::fabs(cy - 32) < 1.5 && std::fabs(cx - 32) > 6 && std::fabs(cx - 32) < 24);
        return ring || ticks ? 0xE0FFFFFFu : 0x00000000u;
    }
    // The three looks of a button: framed, lighter when hovered, gold when pressed.
    // A thin frame: a button stretches the cell several times over.
    const bool edge = cx < 1.5 || cy < 3 || cx > kCell - 1.5 || cy > kCell - 3;
    if (name == "button")
        return edge ? 0xFF7090C0u : 0xFF2A3A5Au;
    if (name == "button_hover")
        return edge ? 0xFFE0E8FFu : 0xFF4A6AA0u;
    return edge ? 0xFFFFD040u : 0xFF1A2A4Au; // button_pressed
}

} // namespace

uint32_t HudKindColour(const std::string& kind)
{
    if (kind == "weapon")
        return 0xFFE08030u;
    if (kind == "mine")
        return 0xFFD03030u;
    if (kind == "super")
        return 0xFFA050E0u;
    if (kind == "bumper")
        return 0xFFA0A0A0u;
    if (kind == "equipment")
        return 0xFF40C060u;
    if (kind == "armor")
        return 0xFF4080E0u;
    return 0xFFE0C030u; // engine
}

const std::vector<HudCell>& HudCells()
{
    static const std::vector<HudCell> cells = [] {
        std::vector<HudCell> out;
        for (const Glyph& g : Glyphs())
            out.push_back(HudCell{g.name, g.kind});
        for (const Glyph& g : Glyphs())
            if (IsWeapon(g))
                out.push_back(HudCell{std::string(g.name) + "_off", "weapon"});
        for (const char* part : {"tick_ammo", "tick_heat", "panel", "crosshair", "button", "button_hover",
                                 "button_pressed"})
            out.push_back(HudCell{part, "display"});
        return out;
    }();
    return cells;
}

bool WriteHudAtlas(const std::filesystem::path& folder)
{
    const std::vector<HudCell>& cells = HudCells();
    if (cells.size() > size_t(kColumns * kColumns))
        return false;
    return WriteTga((folder / "hud.tga").string(), kAtlas, kAtlas, [&](int x, int y) {
        const size_t i = size_t(y / kCell) * kColumns + size_t(x / kCell);
        if (i >= cells.size())
            return 0x00000000u;
        const HudCell& cell = cells[i];
        const int cx = x % kCell, cy = y % kCell;
        if (cell.kind == "display")
            return Part(cell.name, cx, cy);
        const bool off = cell.name.size() > 4 && cell.name.compare(cell.name.size() - 4, 4, "_off") == 0;
        const Glyph* glyph = FindGlyph(off ? cell.name.substr(0, cell.name.size() - 4) : cell.name);
        return glyph ? Icon(*glyph, cx, cy, off) : 0x00000000u;
    });
}

} // namespace maketextures
