#include "TextureFile.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/FileWriter.h"
#include "platform/gfx/image/TgaWriter.h"

namespace maketextures
{

bool WriteTga(const std::string& path, int width, int height, const Texel& texel)
{
    std::vector<uint32_t> argb;
    argb.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            argb.push_back(texel(x, y));
    const std::vector<uint8_t> bytes = GfxTgaBytes(width, height, argb);
    CPFileWriter out(path);
    out.Write(bytes.data(), int(bytes.size()));
    if (bytes.empty() || FAILED(out.Save())) {
        std::fprintf(stderr, "maketextures: %s could not be written\n", path.c_str());
        return false;
    }
    return true;
}

uint32_t Byte(double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); }

uint32_t Grey(double level, double alpha)
{
    const uint32_t g = Byte(level);
    return Byte(alpha) << 24 | g << 16 | g << 8 | g;
}

double Radius(int x, int y, int size)
{
    const double h = size * 0.5;
    return std::hypot((x + 0.5 - h) / h, (y + 0.5 - h) / h);
}

uint32_t Shade(uint32_t argb, double factor)
{
    auto channel = [&](int shift) { return Byte(double(argb >> shift & 0xFF) / 255.0 * factor) << shift; };
    return (argb & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

} // namespace maketextures
