// Writes the small textures of the demo data tree as 32-bit TGA files:
//   maketextures OUTPUT_FOLDER
// error.tga stands in for every texture that cannot be read; the others are
// the white texture, the masks and noise the post-processing and the
// minimap use, the demo models' textures and the sky's (dome, sun, moon,
// cloud).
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

constexpr double kPi = 3.14159265358979323846;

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
    return ok ? 0 : 1;
}
