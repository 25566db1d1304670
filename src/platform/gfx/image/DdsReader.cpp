#include "platform/gfx/image/DdsReader.h"

#include "platform/gfx/image/DxtDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{

constexpr size_t kHeaderBytes = 128; // magic + 124-byte header
constexpr uint32_t kFlagMipMapCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfAlpha = 0x2;
constexpr uint32_t kPfFourCC = 0x4;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000;
constexpr uint32_t kCaps2Cubemap = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

enum class Layout { Dxt1, Dxt3, Dxt5, Masked };

struct Description
{
    GfxImageHeader header;
    Layout layout = Layout::Masked;
    uint32_t bitCount = 0;
    uint32_t masks[4] = {}; // r, g, b, a
    bool luminance = false;
};

bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

uint64_t LevelBytes(const Description& d, uint32_t width, uint32_t height)
{
    if (d.layout == Layout::Masked)
        return uint64_t(height) * ((uint64_t(width) * d.bitCount + 7) / 8);
    uint64_t blocks = uint64_t(std::max(1u, (width + 3) / 4)) * std::max(1u, (height + 3) / 4);
    return blocks * (d.layout == Layout::Dxt1 ? kGfxDxt1BlockBytes : kGfxDxt35BlockBytes);
}

uint32_t MaskedFormatCode(const Description& d)
{
    using namespace GfxImageFormatCode;
    const uint32_t r = d.masks[0], g = d.masks[1], b = d.masks[2], a = d.masks[3];
    if (d.luminance)
        return d.bitCount == 16 ? (a ? A8L8 : L16) : L8;
    if (d.bitCount == 8 && a && !r && !g && !b)
        return A8;
    if (d.bitCount == 32) {
        if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
            return a ? A8R8G8B8 : X8R8G8B8;
        if (r == 0xFF && g == 0xFF00 && b == 0xFF0000)
            return a ? A8B8G8R8 : X8B8G8R8;
    }
    if (d.bitCount == 24)
        return R8G8B8;
    if (d.bitCount == 16) {
        if (r == 0xF800 && g == 0x7E0 && b == 0x1F)
            return R5G6B5;
        if (r == 0x7C00 && g == 0x3E0 && b == 0x1F)
            return a ? A1R5G5B5 : X1R5G5B5;
        if (r == 0xF00 && g == 0xF0 && b == 0xF)
            return a ? A4R4G4B4 : X4R4G4B4;
    }
    return a ? A8R8G8B8 : X8R8G8B8;
}

bool Describe(const uint8_t* data, size_t size, Description* d, std::string* error)
{
    if (!GfxIsDds(data, size))
        return Fail(error, "not a DDS file");
    if (size < kHeaderBytes)
        return Fail(error, "DDS header is truncated");
    const uint8_t* h = data + 4;
    if (ReadU32(h) != 124 || ReadU32(h + 72) != 32)
        return Fail(error, "DDS header has a wrong size field");
    const uint32_t flags = ReadU32(h + 4);
    const uint32_t height = ReadU32(h + 8);
    const uint32_t width = ReadU32(h + 12);
    const uint32_t mipCount = (flags & kFlagMipMapCount) ? std::max(1u, ReadU32(h + 24)) : 1u;
    const uint32_t pfFlags = ReadU32(h + 76);
    const uint32_t fourCC = ReadU32(h + 80);
    const uint32_t caps2 = ReadU32(h + 108);

    if (!GfxImageSizeAcceptable(width, height))
        return Fail(error, "DDS size is zero or too large");
    if (caps2 & kCaps2Volume)
        return Fail(error, "DDS volume textures are not supported");
    uint32_t full = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
        ++full;
    if (mipCount > full)
        return Fail(error, "DDS claims more mip levels than its size allows");

    d->header.Width = width;
    d->header.Height = height;
    d->header.MipLevels = mipCount;
    d->header.FileFormat = GFXIFF_DDS;
    d->header.Faces = 1;
    if (caps2 & kCaps2Cubemap) {
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces)
            return Fail(error, "DDS cube map does not hold all six faces");
        if (width != height)
            return Fail(error, "DDS cube map faces are not square");
        d->header.Faces = 6;
    }

    using namespace GfxImageFormatCode;
    if (pfFlags & kPfFourCC) {
        if (fourCC == DXT1) {
            d->layout = Layout::Dxt1;
            d->header.HasAlpha = true;
        } else if (fourCC == DXT2 || fourCC == DXT3) {
            d->layout = Layout::Dxt3;
            d->header.HasAlpha = true;
        } else if (fourCC == DXT4 || fourCC == DXT5) {
            d->layout = Layout::Dxt5;
            d->header.HasAlpha = true;
        } else {
            return Fail(error, "DDS texel format is not supported");
        }
        d->header.SourceFormat = fourCC;
    } else if (pfFlags & (kPfRgb | kPfLuminance | kPfAlpha)) {
        d->layout = Layout::Masked;
        d->bitCount = ReadU32(h + 84);
        if (d->bitCount != 8 && d->bitCount != 16 && d->bitCount != 24 && d->bitCount != 32)
            return Fail(error, "DDS bit count is not supported");
        for (int i = 0; i < 4; ++i)
            d->masks[i] = ReadU32(h + 88 + 4 * i);
        if (!(pfFlags & (kPfAlphaPixels | kPfAlpha)))
            d->masks[3] = 0;
        d->luminance = (pfFlags & kPfLuminance) != 0;
        if (d->bitCount < 32) {
            const uint32_t limit = (1u << d->bitCount) - 1;
            for (uint32_t& m : d->masks)
                m &= limit;
        }
        if (!d->masks[0] && !d->masks[1] && !d->masks[2] && !d->masks[3])
            return Fail(error, "DDS pixel format has no channel masks");
        d->header.HasAlpha = d->masks[3] != 0;
        d->header.SourceFormat = MaskedFormatCode(*d);
    } else {
        return Fail(error, "DDS pixel format is not supported");
    }

    uint64_t needed = 0;
    for (uint32_t level = 0; level < mipCount; ++level)
        needed += LevelBytes(*d, std::max(1u, width >> level), std::max(1u, height >> level));
    needed *= d->header.Faces;
    if (needed > size - kHeaderBytes)
        return Fail(error, "DDS texel data is truncated");
    return true;
}

// One channel of a masked texel, scaled to 8 bits.
uint32_t Channel(uint32_t texel, uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t value = (texel & mask) >> shift;
    const uint32_t max = mask >> shift;
    if (max == 0xFF)
        return value;
    const int bits = std::bit_width(max);
    if (bits > 8)
        return value >> (bits - 8);
    return (value * 255 + max / 2) / max;
}

void DecodeMasked(const Description& d, const uint8_t* src, GfxImageSurface* out)
{
    const uint32_t bytes = d.bitCount / 8;
    const size_t count = size_t(out->Width) * out->Height;
    for (size_t i = 0; i < count; ++i) {
        uint32_t texel = 0;
        for (uint32_t b = 0; b < bytes; ++b)
            texel |= uint32_t(src[i * bytes + b]) << (8 * b);
        uint32_t r, g, b;
        if (d.luminance)
            r = g = b = Channel(texel, d.masks[0]);
        else
            r = Channel(texel, d.masks[0]), g = Channel(texel, d.masks[1]), b = Channel(texel, d.masks[2]);
        const uint32_t a = d.masks[3] ? Channel(texel, d.masks[3]) : 255;
        out->Pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

void DecodeBlocks(const Description& d, const uint8_t* src, GfxImageSurface* out)
{
    const uint32_t blocksWide = std::max(1u, (out->Width + 3) / 4);
    const uint32_t blocksHigh = std::max(1u, (out->Height + 3) / 4);
    const size_t blockBytes = d.layout == Layout::Dxt1 ? kGfxDxt1BlockBytes : kGfxDxt35BlockBytes;
    uint32_t texels[16];
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = src + (size_t(by) * blocksWide + bx) * blockBytes;
            if (d.layout == Layout::Dxt1)
                GfxDecodeDxt1Block(block, texels);
            else if (d.layout == Layout::Dxt3)
                GfxDecodeDxt3Block(block, texels);
            else
                GfxDecodeDxt5Block(block, texels);
            for (uint32_t row = 0; row < 4; ++row) {
                const uint32_t y = by * 4 + row;
                if (y >= out->Height)
                    break;
                for (uint32_t col = 0; col < 4; ++col) {
                    const uint32_t x = bx * 4 + col;
                    if (x < out->Width)
                        out->Pixels[size_t(y) * out->Width + x] = texels[row * 4 + col];
                }
            }
        }
    }
}

} // namespace

bool GfxIsDds(const uint8_t* data, size_t size) { return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

bool GfxReadDdsHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error)
{
    Description d;
    if (!Describe(data, size, &d, error))
        return false;
    if (header)
        *header = d.header;
    return true;
}

bool GfxReadDds(const uint8_t* data, size_t size, GfxImage* image, std::string* error)
{
    Description d;
    if (!Describe(data, size, &d, error))
        return false;
    image->Header = d.header;
    image->Faces.assign(d.header.Faces, {});
    const uint8_t* cursor = data + kHeaderBytes;
    for (uint32_t face = 0; face < d.header.Faces; ++face) {
        auto& levels = image->Faces[face];
        levels.resize(d.header.MipLevels);
        for (uint32_t level = 0; level < d.header.MipLevels; ++level) {
            GfxImageSurface& s = levels[level];
            s.Width = std::max(1u, d.header.Width >> level);
            s.Height = std::max(1u, d.header.Height >> level);
            s.Pixels.assign(size_t(s.Width) * s.Height, 0);
            if (d.layout == Layout::Masked)
                DecodeMasked(d, cursor, &s);
            else
                DecodeBlocks(d, cursor, &s);
            cursor += LevelBytes(d, s.Width, s.Height);
        }
    }
    return true;
}
