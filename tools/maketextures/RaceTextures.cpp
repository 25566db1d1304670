#include "RaceTextures.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "TextureFile.h"
#include "core/Random.h"

namespace maketextures
{

namespace
{

// --- atlases: kBands horizontal bands of equal height; a model's parts
// pick a band (tools/makemeshes, Band).
constexpr int kBands = 4;
using BandTexel = std::function<uint32_t(int x, int row, int rows)>;

bool WriteAtlas(const std::filesystem::path& path, int size, const BandTexel (&bands)[kBands])
{
    const int rows = size / kBands;
    return WriteTga(path.string(), size, size, [&](int x, int y) { return bands[y / rows](x, y % rows, rows); });
}

// Paint: a little lighter at the top of the band, with a bright line.
BandTexel Paint(uint32_t colour)
{
    return [=](int, int row, int rows) {
        if (row == 1)
            return Shade(colour, 1.25);
        return Shade(colour, 1.08 - 0.18 * double(row) / double(rows));
    };
}
BandTexel Solid(uint32_t colour)
{
    return [=](int, int, int) { return colour; };
}
// Glass: dark with a lighter slant across it.
BandTexel Glass()
{
    return [](int x, int row, int rows) {
        const bool streak = std::abs((x % 16) - row * 16 / rows) < 2;
        return streak ? 0xFF7A8EA0u : 0xFF27343Eu;
    };
}
BandTexel Dark()
{
    return [](int x, int row, int) { return ((x + row) % 5 == 0) ? 0xFF2A2A2Au : 0xFF1A1A1Au; };
}
// Planks: boards along x with dark joints.
BandTexel Planks(uint32_t colour)
{
    return [=](int x, int row, int) { return (x % 8 == 0 || row == 0) ? Shade(colour, 0.55) : Shade(colour, 1.0 - 0.05 * (x % 3)); };
}

// A soft disc whose alpha falls off to the rim, with faint rays.
Texel Glow(uint32_t rgb, double rays)
{
    return [=](int x, int y) {
        const double r = Radius(x, y, 32);
        const double a = std::atan2(y + 0.5 - 16.0, x + 0.5 - 16.0);
        const double ray = rays * std::pow(std::fabs(std::cos(2.0 * a)), 8.0) * std::fmax(1.0 - r, 0.0);
        const double alpha = std::fmin(std::pow(std::fmax(1.0 - r, 0.0), 1.5) + ray, 1.0);
        return Byte(alpha) << 24 | (rgb & 0xFFFFFFu);
    };
}

// Value noise in 0..1 on a grid of the given cell size, wrapping at size.
std::vector<double> Noise(int size, int cell, unsigned seed)
{
    SeedRand(seed);
    const int n = size / cell;
    std::vector<double> lattice(size_t(n) * size_t(n));
    for (double& v : lattice)
        v = Rand() / 32767.0;
    std::vector<double> out(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double fx = double(x) / cell, fy = double(y) / cell;
            const int x0 = int(fx) % n, y0 = int(fy) % n, x1 = (x0 + 1) % n, y1 = (y0 + 1) % n;
            const double tx = fx - std::floor(fx), ty = fy - std::floor(fy);
            auto at = [&](int i, int j) { return lattice[size_t(j) * size_t(n) + size_t(i)]; };
            const double top = at(x0, y0) * (1 - tx) + at(x1, y0) * tx;
            const double bottom = at(x0, y1) * (1 - tx) + at(x1, y1) * tx;
            out[size_t(y) * size_t(size) + size_t(x)] = top * (1 - ty) + bottom * ty;
        }
    return out;
}

} // namespace

bool WriteRaceTextures(const std::filesystem::path& folder)
{
    auto file = [&](const char* name) { return (folder / name).string(); };
    bool ok = true;

    // The cars' paint atlases: paint, trim, glass, dark.
    struct Paint_ {
        const char* name;
        uint32_t paint;
        BandTexel trim;
    };
    const Paint_ paints[] = {
        {"zil.tga", 0xFF566E3Cu, Planks(0xFF8A6A3Au)},      {"zil_blue.tga", 0xFF2F5A9Au, Planks(0xFF8A6A3Au)},
        {"zil_red.tga", 0xFFA02820u, Planks(0xFF7A6040u)},  {"zil_sand.tga", 0xFFC8B07Au, Planks(0xFF6A5030u)},
        {"saloon_blue.tga", 0xFF1C46B0u, Solid(0xFFE0B020u)}, {"saloon_white.tga", 0xFFE6E6E6u, Solid(0xFFC82020u)},
        {"coupe_yellow.tga", 0xFFF0C020u, Solid(0xFF151515u)}, {"saloon_red.tga", 0xFFB01818u, Solid(0xFFE6E6E6u)},
        {"saloon_green.tga", 0xFF2A7A3Au, Solid(0xFFE0E0E0u)}, {"coupe_orange.tga", 0xFFE86A10u, Solid(0xFF151515u)},
        {"coupe_black.tga", 0xFF202024u, Solid(0xFFE0B020u)},   {"coupe_silver.tga", 0xFFA8ACB4u, Solid(0xFF1C46B0u)},
    };
    for (const Paint_& p : paints) {
        const BandTexel bands[kBands] = {Paint(p.paint), p.trim, Glass(), Dark()};
        ok &= WriteAtlas(folder / p.name, 32, bands);
    }
    // Hubs: chrome with dark spokes.
    ok &= WriteTga(file("rim.tga"), 32, 32, [](int x, int y) {
        const double a = std::atan2(y + 0.5 - 16.0, x + 0.5 - 16.0);
        const double r = Radius(x, y, 32);
        if (r < 0.2 || r > 0.85)
            return 0xFFB8B8C0u;
        return std::fabs(std::sin(2.5 * a)) > 0.8 ? 0xFF303034u : 0xFF9A9AA2u;
    });
    {
        const BandTexel bands[kBands] = {Paint(0xFF505860u), Dark(), Solid(0xFFB03A20u), Paint(0xFF9AB8C8u)};
        ok &= WriteAtlas(folder / "weapons.tga", 32, bands);
    }
    // The flares: muzzle flashes, the plasma's blue and the brake flares' red.
    ok &= WriteTga(file("flare.tga"), 32, 32, Glow(0xFFFFE8A0u, 0.8));
    ok &= WriteTga(file("flare_blue.tga"), 32, 32, Glow(0xFF80C0FFu, 0.8));
    ok &= WriteTga(file("flare_red.tga"), 32, 32, Glow(0xFFFF3020u, 0.3));
    // The car's shadow: dark in a rounded rectangle, soft at its edge.
    ok &= WriteTga(file("car_shadow.tga"), 64, 64, [](int x, int y) {
        const double dx = std::fmax(std::fabs((x + 0.5) / 32.0 - 1.0) - 0.55, 0.0);
        const double dy = std::fmax(std::fabs((y + 0.5) / 32.0 - 1.0) - 0.7, 0.0);
        const double d = std::hypot(dx, dy);
        return Grey(0.0, 0.7 * std::fmin(std::fmax(1.0 - d / 0.3, 0.0), 1.0));
    });

    // Pick-ups: the tokens' atlas (repair white with a red cross, speed
    // green, ability blue, dark purple), their glows and the track objects.
    {
        const BandTexel bands[kBands] = {
            [](int x, int row, int rows) {
                const bool cross = (std::abs(2 * x - 31) < 8 && row > 0 && row < rows - 1) || (std::abs(2 * row - rows + 1) < 3 && std::abs(2 * x - 31) < 22);
                return cross ? 0xFFD02020u : 0xFFF0F0F0u;
            },
            Paint(0xFF40D040u), Paint(0xFF3070F0u), Paint(0xFF402050u)};
        ok &= WriteAtlas(folder / "bonus.tga", 32, bands);
    }
    ok &= WriteTga(file("glow_green.tga"), 32, 32, Glow(0xFF60FF60u, 0.5));
    ok &= WriteTga(file("glow_red.tga"), 32, 32, Glow(0xFFFF4030u, 0.5));
    ok &= WriteTga(file("glow_blue.tga"), 32, 32, Glow(0xFF4090FFu, 0.5));
    ok &= WriteTga(file("glow_purple.tga"), 32, 32, Glow(0xFFB040FFu, 0.5));
    ok &= WriteTga(file("glow_yellow.tga"), 32, 32, Glow(0xFFFFD060u, 0.5));
    ok &= WriteTga(file("sphera.tga"), 32, 32, [](int x, int y) {
        const bool band = (y / 4) % 2 == 0 || (x / 8) % 2 == 0;
        return band ? 0xFF601018u : 0xFFE04030u;
    });
    ok &= WriteTga(file("portal.tga"), 32, 32, [](int x, int y) {
        return ((x + 2 * y) / 6) % 2 ? 0xFF301040u : 0xFF7030A0u;
    });
    ok &= WriteTga(file("vortex.tga"), 32, 32, [](int x, int y) {
        const double swirl = 0.5 + 0.5 * std::sin((x + 0.6 * y) * kPi / 8.0);
        return Byte(0.25 + 0.6 * swirl) << 24 | 0x60E0FFu;
    });

    // Scenery atlases.
    {
        const BandTexel tree[kBands] = {Paint(0xFF2E6A2Au), Paint(0xFF4A8A34u), Paint(0xFF3A7A30u),
                                        Planks(0xFF6A4A2Au)};
        ok &= WriteAtlas(folder / "tree.tga", 32, tree);
        const BandTexel house[kBands] = {Paint(0xFFE8DCC0u), Planks(0xFFB04A30u), Glass(), Solid(0xFF5A3A22u)};
        ok &= WriteAtlas(folder / "house.tga", 32, house);
        const BandTexel stand[kBands] = {Paint(0xFFA8A8A4u),
                                         [](int x, int, int) { return x % 4 == 0 ? 0xFF1A3070u : 0xFF2A50B0u; },
                                         [](int x, int, int) { return (x / 4) % 2 ? 0xFFE8E8E8u : 0xFFC02020u; },
                                         Solid(0xFF505458u)};
        ok &= WriteAtlas(folder / "stand.tga", 32, stand);
        const BandTexel armco[kBands] = {Paint(0xFFB8BCC0u),
                                         [](int x, int, int) { return (x / 4) % 2 ? 0xFFF0F0F0u : 0xFFD02020u; },
                                         Solid(0xFF808080u), Solid(0xFF404448u)};
        ok &= WriteAtlas(folder / "armco.tga", 32, armco);
        const BandTexel banner[kBands] = {[](int x, int row, int) { return ((x / 4) + (row / 4)) % 2 ? 0xFF101010u : 0xFFF0F0F0u; },
                                          [](int x, int row, int rows) {
                                              return (row == 1 || row == rows - 2) ? 0xFFF0F0F0u : 0xFFC01818u;
                                          },
                                          Paint(0xFF9098A0u), Dark()};
        ok &= WriteAtlas(folder / "banner.tga", 32, banner);
    }

    // The road: asphalt with its edge lines and a dashed centre line (u
    // across the road, v along it); the kerbs red and white; the start line
    // chequered; the grass in patches.
    {
        const std::vector<double> grain = Noise(64, 4, 11);
        ok &= WriteTga(file("road.tga"), 64, 64, [&](int x, int y) {
            const double u = (x + 0.5) / 64.0;
            if (u < 0.04 || u > 0.96)
                return 0xFFE8E8E8u;
            if (std::fabs(u - 0.5) < 0.02 && y < 32)
                return 0xFFE0E0D0u;
            const double g = grain[size_t(y) * 64 + size_t(x)];
            return Grey(0.3 + 0.08 * g, 1.0);
        });
    }
    // Nothing at all: every texel fails an alpha test (the hidden collision mesh).
    ok &= WriteTga(file("clear.tga"), 4, 4, [](int, int) { return 0x00000000u; });
    ok &= WriteTga(file("kerb.tga"), 16, 16, [](int, int y) { return y < 8 ? 0xFFD02020u : 0xFFF0F0F0u; });
    ok &= WriteTga(file("startline.tga"), 32, 32, [](int x, int y) {
        return ((x / 8) + (y / 8)) % 2 ? 0xFF101010u : 0xFFF0F0F0u;
    });
    {
        const std::vector<double> patches = Noise(64, 16, 21), blades = Noise(64, 2, 22);
        ok &= WriteTga(file("grass.tga"), 64, 64, [&](int x, int y) {
            const size_t i = size_t(y) * 64 + size_t(x);
            const double g = 0.75 + 0.2 * patches[i] + 0.1 * blades[i];
            return Shade(0xFF3E7A2Eu, g);
        });
    }

    // Particles: crash debris (dark shards) and brass shell cases.
    ok &= WriteTga(file("debris.tga"), 16, 16, [](int x, int y) {
        const bool shard = std::abs(x - 8) + std::abs(2 * (y - 8)) < 9 && (x + y) % 7 != 0;
        return shard ? 0xFF3A3630u : 0x00000000u;
    });
    // A case is 3 by 6 texels of its 0.2 m particle (about 4 by 8 cm): the
    // gun throws them past the camera, where a larger one reads as a block.
    ok &= WriteTga(file("shell.tga"), 16, 16, [](int x, int y) {
        const bool body = std::abs(x - 8) < 2 && y > 4 && y < 11;
        return body ? (y < 6 ? 0xFF806020u : 0xFFD0A040u) : 0x00000000u;
    });

    return ok;
}

} // namespace maketextures
