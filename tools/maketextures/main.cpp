// Writes the small textures of the demo data tree as 32-bit TGA files:
//   maketextures OUTPUT_FOLDER
// error.tga stands in for every texture that cannot be read; the others are
// the white texture, the masks and noise the post-processing and the
// minimap use, and the demo models' textures.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/FileWriter.h"
#include "core/Random.h"

namespace
{

using Texel = std::function<uint32_t(int x, int y)>; // 0xAARRGGBB

bool WriteTga(const std::string& path, int width, int height, const Texel& texel)
{
    CPFileWriter out(path);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
                                32, 0x28}; // 8 alpha bits, top row first
    out.Write(header, sizeof(header));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = texel(x, y);
            const uint8_t bgra[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
            out.Write(bgra, 4);
        }
    if (FAILED(out.Save())) {
        std::fprintf(stderr, "maketextures: %s could not be written\n", path.c_str());
        return false;
    }
    return true;
}

uint32_t Grey(double level, double alpha)
{
    auto byte = [](double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
    const uint32_t g = byte(level);
    return byte(alpha) << 24 | g << 16 | g << 8 | g;
}

// Distance from the centre of a size x size square, 0 in the middle, 1 at the middle of an edge.
double Radius(int x, int y, int size)
{
    const double h = size * 0.5;
    return std::hypot((x + 0.5 - h) / h, (y + 0.5 - h) / h);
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
    return ok ? 0 : 1;
}
