// Writes the small textures of the demo data tree as 32-bit TGA files:
//   maketextures OUTPUT_FOLDER
// error.tga stands in for every texture that cannot be read; the others are
// the white texture, the masks and noise the post-processing and the
// minimap use, the demo models' textures, the menus' atlas and the sky's
// (dome, sun, moon, cloud).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "HudAtlas.h"
#include "RaceTextures.h"
#include "TextureFile.h"
#include "core/Random.h"

using namespace maketextures;

namespace
{

// A framed rectangle: border colour on the outer two texels, fill inside.
uint32_t Framed(int x, int y, int x0, int y0, int w, int h, uint32_t border, uint32_t fill)
{
    const bool edge = x < x0 + 2 || y < y0 + 2 || x >= x0 + w - 2 || y >= y0 + h - 2;
    return edge ? border : fill;
}

// The arrow of the mouse cursor in a 16 by 24 box: white, outlined black,
// its tip at the top-left texel.
uint32_t Arrow(int x, int y)
{
    auto inside = [](int px, int py) { return py >= 0 && py < 17 && px >= 0 && px <= py * 10 / 16; };
    auto stem = [](int px, int py) { return py >= 12 && py < 23 && px >= 4 && px < 8 && px + 8 > py - 2; };
    auto shape = [&](int px, int py) { return inside(px, py) || stem(px, py); };
    if (shape(x, y) && shape(x - 1, y) && shape(x + 1, y) && shape(x, y - 1) && shape(x, y + 1))
        return 0xFFFFFFFFu;
    return shape(x, y) ? 0xFF000000u : 0x00000000u;
}

uint32_t MenuAtlas(int x, int y)
{
    if (y < 64 && x < 64)
        return 0xD0142034u;  // the panel
    if (y < 64 && x < 128) {
        const double t = y / 63.0;  // the background: night blue to black
        const auto c = [t](double top) { return uint32_t(std::lround(top * (1.0 - t))); };
        return 0xFF000000u | c(24) << 16 | c(40) << 8 | c(72);
    }
    if (y >= 64 && y < 96)
        return Framed(x, y, 0, 64, 256, 32, 0xFF7090C0u, 0xFF2A3A5Au);  // button
    if (y >= 96 && y < 128)
        return Framed(x, y, 0, 96, 256, 32, 0xFFE0E8FFu, 0xFF4A6AA0u);  // hovered
    if (y >= 128 && y < 160)
        return Framed(x, y, 0, 128, 256, 32, 0xFFFFD040u, 0xFF1A2A4Au);  // pressed
    if (y >= 160 && y < 192 && x < 128)
        return Framed(x, y, 0, 160, 128, 32, 0xFF7090C0u, 0xFF101820u);  // edit field
    if (y >= 160 && y < 192)
        return Framed(x, y, 128, 160, 128, 32, 0xFFE0E8FFu, 0xFF1A2A48u);  // edit field with the focus
    if (y >= 192 && y < 216 && x < 16)
        return Arrow(x, y - 192);
    return 0x00000000u;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: maketextures OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "maketextures: %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    auto file = [&](const char* name) { return (folder / name).string(); };

    bool ok = true;
    // Magenta and dark grey squares: plainly a stand-in, never mistaken for data.
    ok &= WriteTga(file("error.tga"), 16, 16, [](int x, int y) {
        return ((x / 4 + y / 4) % 2) ? 0xFFFF00FFu : 0xFF202020u;
    });
    ok &= WriteTga(file("white.tga"), 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    // Faint grain laid over the frame after the bloom (its alpha decides how much shows).
    SeedRand(7);
    std::vector<uint32_t> grain(64 * 64);
    for (uint32_t& g : grain)
        g = Grey(Rand() / 32767.0, 0.06);
    ok &= WriteTga(file("noise.tga"), 64, 64, [&](int x, int y) { return grain[size_t(y) * 64 + size_t(x)]; });
    // Motion-blur strength: none in the middle of the screen, full at the edges.
    ok &= WriteTga(file("blurmask_2.tga"), 64, 64, [](int x, int y) {
        const double r = Radius(x, y, 64);
        return Grey(std::fmin(std::fmax((r - 0.35) / 0.65, 0.0), 1.0), 1.0);
    });
    // The minimap's frame: opaque inside a circle, soft at its rim; the
    // second mask darkens the rim.
    ok &= WriteTga(file("mapblur.tga"), 64, 64, [](int x, int y) {
        const double r = Radius(x, y, 64);
        return Grey(1.0, std::fmin(std::fmax((1.0 - r) / 0.12, 0.0), 1.0));
    });
    ok &= WriteTga(file("mapblur2.tga"), 64, 64, [](int x, int y) {
        const double r = Radius(x, y, 64);
        return Grey(std::fmin(std::fmax(1.0 - (r - 0.8) * 2.0, 0.5), 1.0), 1.0);
    });
    // The demo models' textures: plain colours with a little pattern, so a
    // model's parts can be told apart on screen.
    auto checker = [](uint32_t a, uint32_t b, int cell) {
        return [=](int x, int y) { return ((x / cell + y / cell) % 2) ? a : b; };
    };
    auto stripes = [](uint32_t a, uint32_t b, int width) {
        return [=](int x, int y) { return ((x + y) / width % 2) ? a : b; };
    };
    ok &= WriteTga(file("car.tga"), 16, 16, [](int, int y) { return y < 2 ? 0xFFFFFFFFu : 0xFFC81E1Eu; });
    ok &= WriteTga(file("tyre.tga"), 16, 16, checker(0xFF202020u, 0xFF303030u, 4));
    ok &= WriteTga(file("lamp_off.tga"), 4, 4, [](int, int) { return 0xFF501010u; });
    ok &= WriteTga(file("lamp_on.tga"), 4, 4, [](int, int) { return 0xFFFF3020u; });
    ok &= WriteTga(file("crate.tga"), 16, 16, [](int x, int y) {
        const bool frame = x < 2 || y < 2 || x > 13 || y > 13 || x == y;
        return frame ? 0xFF6B4A24u : 0xFFA67C45u;
    });
    ok &= WriteTga(file("crate_fire.tga"), 16, 16, checker(0xFFFF8020u, 0xFFC03010u, 4));
    ok &= WriteTga(file("barrel.tga"), 16, 16, [](int, int y) { return y % 8 < 2 ? 0xFF404040u : 0xFF2060B0u; });
    ok &= WriteTga(file("barrier.tga"), 16, 16, stripes(0xFFE02020u, 0xFFF0F0F0u, 4));
    ok &= WriteTga(file("ground.tga"), 16, 16, checker(0xFF3A7A30u, 0xFF448838u, 8));
    ok &= WriteTga(file("flag.tga"), 16, 16, [](int, int y) { return y < 8 ? 0xFFFFD020u : 0xFF2040C0u; });
    ok &= WriteTga(file("glow.tga"), 16, 16, [](int x, int y) {
        const double r = Radius(x, y, 16);
        return Grey(1.0, std::fmin(std::fmax(1.0 - r, 0.0), 1.0));
    });
    // The particle templates' textures: soft round puffs whose alpha falls
    // off to nothing at the rim (the vertex colour tints them).
    auto puff = [](double r, double g, double b, double softness) {
        return [=](int x, int y) {
            const double d = Radius(x, y, 32);
            const double alpha = std::pow(std::fmin(std::fmax(1.0 - d, 0.0), 1.0), softness);
            auto byte = [](double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
            return byte(alpha) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
        };
    };
    ok &= WriteTga(file("smoke.tga"), 32, 32, puff(0.9, 0.9, 0.9, 1.5));
    ok &= WriteTga(file("dust.tga"), 32, 32, puff(0.62, 0.5, 0.36, 2.0));
    ok &= WriteTga(file("spark.tga"), 32, 32, puff(1.0, 0.9, 0.55, 3.0));
    // Fire: a 2 x 2 atlas of flame tongues that lean and stretch from cell
    // to cell. Texture rows run from the quad's bottom up, so each tongue's
    // base is at the top of its cell.
    ok &= WriteTga(file("fire.tga"), 64, 64, [](int x, int y) {
        const int cell = (y / 32) * 2 + x / 32;
        const double lean = (cell % 2 ? 0.18 : -0.18) * (1.0 + 0.5 * (cell / 2));
        const double cy0 = (y % 32 + 0.5 - 16.0) / 16.0;
        const double cx = (x % 32 + 0.5 - 16.0) / 16.0 - lean * (cy0 + 1.0) * 0.5;
        const double cy = cy0;
        const double height = 0.7 + 0.1 * cell;
        const double width = 0.55 * (1.0 - (cy + 1.0) / (2.0 * height)) + 0.25;
        const double inside = 1.0 - std::fabs(cx) / std::fmax(width, 0.05);
        const double alpha = std::fmin(std::fmax(inside, 0.0), 1.0) * std::fmin(std::fmax(1.0 - cy, 0.0), 1.0);
        const uint32_t a = uint32_t(std::lround(alpha * 255.0));
        const uint32_t g = uint32_t(std::lround(std::fmin(std::fmax(0.3 + 0.7 * inside, 0.0), 1.0) * 220.0));
        return a << 24 | 0xFFu << 16 | g << 8 | 0x30u;
    });
    // A skid mark: dark tyre tread across the quad, soft at its ends.
    ok &= WriteTga(file("skid.tga"), 32, 32, [](int x, int y) {
        const double edge = std::fmin(std::fmin(x + 0.5, 31.5 - x) / 6.0, 1.0);
        const bool tread = (y / 4) % 2 == 0;
        return Grey(0.08, (tread ? 0.85 : 0.6) * edge);
    });
    // The menus' atlas (256 by 256): the panel and the screen's background,
    // the three looks of a button, an edit field without and with the focus
    // and the mouse arrow.
    ok &= WriteTga(file("menu.tga"), 256, 256, [](int x, int y) { return MenuAtlas(x, y); });
    // The sky: a near-white dome texture with soft streaks (the dome's
    // colours come from the sky's gradient; the texture only shades them),
    // the sun's glowing disc, two faces of the moon and a cloud puff.
    ok &= WriteTga(file("sky.tga"), 64, 64, [](int x, int y) {
        const double a = 2.0 * kPi * x / 64.0, b = 2.0 * kPi * y / 64.0;
        const double streak = 0.5 + 0.25 * std::sin(a + 2.0 * std::sin(b)) + 0.25 * std::sin(2.0 * b + a);
        return Grey(0.88 + 0.12 * streak, 1.0);
    });
    ok &= WriteTga(file("sun.tga"), 32, 32, [](int x, int y) {
        const double r = Radius(x, y, 32);
        const double core = std::fmin(std::fmax((0.45 - r) / 0.1, 0.0), 1.0);
        const double halo = std::fmin(std::fmax(1.0 - r, 0.0), 1.0);
        const double alpha = std::fmax(core, 0.6 * halo * halo);
        const uint32_t a = uint32_t(std::lround(alpha * 255.0));
        const uint32_t blue = uint32_t(std::lround(200.0 + 55.0 * core));
        return a << 24 | 0xFFu << 16 | 0xF0u << 8 | blue;
    });
    auto moon = [](double craterX, double craterY) {
        return [=](int x, int y) {
            const double r = Radius(x, y, 32);
            const double edge = std::fmin(std::fmax((0.9 - r) / 0.08, 0.0), 1.0);
            const double crater = std::hypot((x + 0.5) / 16.0 - 1.0 - craterX, (y + 0.5) / 16.0 - 1.0 - craterY);
            const double level = crater < 0.22 ? 0.72 : 0.9;
            return Grey(level, edge);
        };
    };
    ok &= WriteTga(file("moon.tga"), 32, 32, moon(-0.25, -0.2));
    ok &= WriteTga(file("moon2.tga"), 32, 32, moon(0.3, 0.25));
    ok &= WriteTga(file("cloud.tga"), 32, 32, [](int x, int y) {
        const double r = Radius(x, y, 32);
        return Grey(1.0, 0.8 * std::fmin(std::fmax(1.0 - r, 0.0), 1.0));
    });
    ok &= WriteRaceTextures(folder);
    ok &= WriteHudAtlas(folder);
    return ok ? 0 : 1;
}
