#include "platform/gfx/image/MipBuilder.h"

#include <algorithm>

uint32_t GfxFullMipCount(uint32_t width, uint32_t height)
{
    uint32_t side = std::max(width, height);
    uint32_t count = 1;
    while (side > 1) {
        side >>= 1;
        ++count;
    }
    return count;
}

GfxImageSurface GfxBuildNextMip(const GfxImageSurface& source)
{
    GfxImageSurface next;
    next.Width = std::max(1u, source.Width / 2);
    next.Height = std::max(1u, source.Height / 2);
    next.Pixels.resize(size_t(next.Width) * next.Height);
    if (source.Pixels.size() < size_t(source.Width) * source.Height || source.Pixels.empty())
        return next;
    for (uint32_t y = 0; y < next.Height; ++y) {
        uint32_t y0 = std::min(y * 2, source.Height - 1);
        uint32_t y1 = std::min(y * 2 + 1, source.Height - 1);
        for (uint32_t x = 0; x < next.Width; ++x) {
            uint32_t x0 = std::min(x * 2, source.Width - 1);
            uint32_t x1 = std::min(x * 2 + 1, source.Width - 1);
            const uint32_t texels[4] = {
                source.Pixels[size_t(y0) * source.Width + x0],
                source.Pixels[size_t(y0) * source.Width + x1],
                source.Pixels[size_t(y1) * source.Width + x0],
                source.Pixels[size_t(y1) * source.Width + x1],
            };
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 2;
                for (uint32_t t : texels)
                    sum += (t >> shift) & 0xFF;
                out |= (sum / 4) << shift;
            }
            next.Pixels[size_t(y) * next.Width + x] = out;
        }
    }
    return next;
}

void GfxCompleteMipChain(std::vector<GfxImageSurface>& levels, uint32_t wanted)
{
    if (levels.empty())
        return;
    uint32_t full = GfxFullMipCount(levels[0].Width, levels[0].Height);
    wanted = std::clamp(wanted, 1u, full);
    if (levels.size() > wanted)
        levels.resize(wanted);
    while (levels.size() < wanted)
        levels.push_back(GfxBuildNextMip(levels.back()));
}
