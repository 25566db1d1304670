#include "platform/gfx/image/TgaWriter.h"

std::vector<uint8_t> GfxTgaBytes(int width, int height, const std::vector<uint32_t>& argb)
{
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        argb.size() < size_t(width) * size_t(height))
        return {};
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
                                32, 0x28}; // 8 alpha bits, top row first
    out.reserve(out.size() + size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        const uint32_t c = argb[i];
        out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    }
    return out;
}
