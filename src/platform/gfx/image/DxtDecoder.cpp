#include "platform/gfx/image/DxtDecoder.h"

namespace
{

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// The four-colour part shared by all three formats; `allowThreeColour` is
// DXT1's mode where c0 <= c1 gives a half-way colour and transparent black.
void DecodeColourBlock(const uint8_t* block, uint32_t* texels, bool allowThreeColour)
{
    uint16_t c0 = ReadU16(block);
    uint16_t c1 = ReadU16(block + 2);
    uint32_t e0 = GfxExpand565(c0);
    uint32_t e1 = GfxExpand565(c1);
    uint32_t r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    r[0] = (e0 >> 16) & 0xFF, g[0] = (e0 >> 8) & 0xFF, b[0] = e0 & 0xFF;
    r[1] = (e1 >> 16) & 0xFF, g[1] = (e1 >> 8) & 0xFF, b[1] = e1 & 0xFF;
    if (c0 > c1 || !allowThreeColour) {
        r[2] = (2 * r[0] + r[1] + 1) / 3, g[2] = (2 * g[0] + g[1] + 1) / 3, b[2] = (2 * b[0] + b[1] + 1) / 3;
        r[3] = (r[0] + 2 * r[1] + 1) / 3, g[3] = (g[0] + 2 * g[1] + 1) / 3, b[3] = (b[0] + 2 * b[1] + 1) / 3;
    } else {
        r[2] = (r[0] + r[1]) / 2, g[2] = (g[0] + g[1]) / 2, b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = a[3] = 0;
    }
    for (int row = 0; row < 4; ++row) {
        uint8_t bits = block[4 + row];
        for (int col = 0; col < 4; ++col) {
            int index = (bits >> (2 * col)) & 3;
            texels[row * 4 + col] = Pack(a[index], r[index], g[index], b[index]);
        }
    }
}

void ReplaceAlpha(uint32_t* texel, uint32_t alpha) { *texel = (*texel & 0x00FFFFFFu) | alpha << 24; }

} // namespace

uint32_t GfxExpand565(uint16_t colour)
{
    uint32_t r = (colour >> 11) & 0x1F;
    uint32_t g = (colour >> 5) & 0x3F;
    uint32_t b = colour & 0x1F;
    return Pack(255, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

void GfxDecodeDxt1Block(const uint8_t* block, uint32_t* texels) { DecodeColourBlock(block, texels, true); }

void GfxDecodeDxt3Block(const uint8_t* block, uint32_t* texels)
{
    DecodeColourBlock(block + 8, texels, false);
    for (int i = 0; i < 16; ++i) {
        uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
        ReplaceAlpha(&texels[i], nibble * 17);
    }
}

void GfxDecodeDxt5Block(const uint8_t* block, uint32_t* texels)
{
    DecodeColourBlock(block + 8, texels, false);
    uint32_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i)
            a[i + 1] = ((7 - i) * a[0] + i * a[1] + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            a[i + 1] = ((5 - i) * a[0] + i * a[1] + 2) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        ReplaceAlpha(&texels[i], a[(bits >> (3 * i)) & 7]);
}
