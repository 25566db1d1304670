#include "platform/gfx/image/TgaReader.h"

#include <algorithm>

namespace
{

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTopOrigin = 0x20;
constexpr uint8_t kRightOrigin = 0x10;

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

struct TgaHeader
{
    uint8_t idLength, mapType, type, mapEntryBits, bits, descriptor;
    uint16_t mapFirst, mapLength, width, height;
    uint8_t base() const { return type & 7; }
    bool rle() const { return (type & 8) != 0; }
    uint32_t alphaBits() const { return descriptor & 0xF; }
};

TgaHeader ParseHeader(const uint8_t* d)
{
    TgaHeader h;
    h.idLength = d[0];
    h.mapType = d[1];
    h.type = d[2];
    h.mapFirst = ReadU16(d + 3);
    h.mapLength = ReadU16(d + 5);
    h.mapEntryBits = d[7];
    h.width = ReadU16(d + 12);
    h.height = ReadU16(d + 14);
    h.bits = d[16];
    h.descriptor = d[17];
    return h;
}

// One texel of `bits` bits from `p`, for true-colour and colour-map entries.
uint32_t TrueColour(const uint8_t* p, uint32_t bits, bool alpha)
{
    switch (bits) {
    case 32: return uint32_t(alpha ? p[3] : 255) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    case 24: return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    default: {
        const uint32_t v = ReadU16(p);
        const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        const uint32_t a = (bits == 16 && alpha) ? ((v & 0x8000) ? 255 : 0) : 255;
        return a << 24 | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
    }
    }
}

uint32_t SourceFormat(const TgaHeader& h)
{
    using namespace GfxImageFormatCode;
    if (h.base() == 1)
        return P8;
    if (h.base() == 3)
        return h.bits == 16 ? A8L8 : L8;
    switch (h.bits) {
    case 32: return A8R8G8B8;
    case 24: return R8G8B8;
    case 16: return h.alphaBits() ? A1R5G5B5 : X1R5G5B5;
    default: return X1R5G5B5;
    }
}

bool HasAlpha(const TgaHeader& h)
{
    if (h.base() == 1)
        return h.mapEntryBits == 32 || (h.mapEntryBits == 16 && h.alphaBits());
    if (h.base() == 3)
        return h.bits == 16;
    return h.bits == 32 || (h.bits == 16 && h.alphaBits());
}

} // namespace

bool GfxLooksLikeTga(const uint8_t* data, size_t size)
{
    if (!data || size < kHeaderBytes)
        return false;
    const TgaHeader h = ParseHeader(data);
    if (h.mapType > 1 || (h.type & ~0xBu) != 0)
        return false;
    const uint8_t base = h.base();
    if (base < 1 || base > 3)
        return false;
    if (h.mapType == 1 && h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 &&
        h.mapEntryBits != 32)
        return false;
    if (base == 1 && (h.mapType != 1 || h.mapLength == 0 || h.bits != 8))
        return false;
    if (base == 2 && h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        return false;
    if (base == 3 && h.bits != 8 && h.bits != 16)
        return false;
    if (h.descriptor & 0xC0)
        return false; // interleaving, never written by anything we read
    return h.width != 0 && h.height != 0;
}

bool GfxReadTgaHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error)
{
    if (!GfxLooksLikeTga(data, size))
        return Fail(error, "TGA header is not valid");
    const TgaHeader h = ParseHeader(data);
    if (!GfxImageSizeAcceptable(h.width, h.height))
        return Fail(error, "TGA size is too large");
    if (header) {
        header->Width = h.width;
        header->Height = h.height;
        header->MipLevels = 1;
        header->Faces = 1;
        header->SourceFormat = SourceFormat(h);
        header->HasAlpha = HasAlpha(h);
        header->FileFormat = GFXIFF_TGA;
    }
    return true;
}

bool GfxReadTga(const uint8_t* data, size_t size, GfxImage* image, std::string* error)
{
    GfxImageHeader info;
    if (!GfxReadTgaHeader(data, size, &info, error))
        return false;
    const TgaHeader h = ParseHeader(data);
    size_t pos = kHeaderBytes + h.idLength;

    // The colour map, converted once; true-colour files may carry one too,
    // which is skipped.
    std::vector<uint32_t> palette;
    if (h.mapType == 1) {
        const size_t entryBytes = (h.mapEntryBits + 7) / 8;
        const size_t mapBytes = entryBytes * h.mapLength;
        if (pos > size || size - pos < mapBytes)
            return Fail(error, "TGA colour map is truncated");
        if (h.base() == 1) {
            palette.resize(h.mapLength);
            const bool alpha = HasAlpha(h);
            for (size_t i = 0; i < h.mapLength; ++i)
                palette[i] = TrueColour(data + pos + i * entryBytes, h.mapEntryBits, alpha);
        }
        pos += mapBytes;
    }

    const size_t texelBytes = (h.bits + 7) / 8;
    const bool alpha = info.HasAlpha;
    bool badIndex = false;
    auto convert = [&](const uint8_t* p) -> uint32_t {
        switch (h.base()) {
        case 1: {
            const uint32_t index = p[0];
            if (index < h.mapFirst || index - h.mapFirst >= palette.size()) {
                badIndex = true;
                return 0;
            }
            return palette[index - h.mapFirst];
        }
        case 3: {
            const uint32_t a = h.bits == 16 ? p[1] : 255;
            return a << 24 | uint32_t(p[0]) * 0x010101u;
        }
        default: return TrueColour(p, h.bits, alpha);
        }
    };

    // What remains must be able to hold every texel before anything is
    // allocated for them, so a header that lies costs no memory. A run-length
    // packet takes at least one byte and one texel and gives at most 128.
    const size_t count = size_t(h.width) * h.height;
    const size_t remaining = pos < size ? size - pos : 0;
    const size_t mostTexels = h.rle() ? remaining / (1 + texelBytes) * 128 : remaining / texelBytes;
    if (mostTexels < count)
        return Fail(error, "TGA texel data is truncated");
    std::vector<uint32_t> fileOrder(count);
    if (!h.rle()) {
        for (size_t i = 0; i < count; ++i)
            fileOrder[i] = convert(data + pos + i * texelBytes);
    } else {
        size_t done = 0;
        while (done < count) {
            if (pos >= size)
                return Fail(error, "TGA texel data is truncated");
            const uint8_t packet = data[pos++];
            const size_t run = std::min<size_t>((packet & 0x7F) + 1, count - done);
            if (packet & 0x80) {
                if (size - pos < texelBytes)
                    return Fail(error, "TGA texel data is truncated");
                const uint32_t texel = convert(data + pos);
                pos += texelBytes;
                for (size_t i = 0; i < run; ++i)
                    fileOrder[done++] = texel;
            } else {
                if ((size - pos) / texelBytes < run)
                    return Fail(error, "TGA texel data is truncated");
                for (size_t i = 0; i < run; ++i, pos += texelBytes)
                    fileOrder[done++] = convert(data + pos);
            }
        }
    }
    if (badIndex)
        return Fail(error, "TGA colour index lies outside the colour map");

    GfxImageSurface surface;
    surface.Width = h.width;
    surface.Height = h.height;
    surface.Pixels.resize(count);
    const bool top = (h.descriptor & kTopOrigin) != 0;
    const bool right = (h.descriptor & kRightOrigin) != 0;
    for (size_t row = 0; row < h.height; ++row) {
        const size_t y = top ? row : h.height - 1 - row;
        for (size_t col = 0; col < h.width; ++col) {
            const size_t x = right ? h.width - 1 - col : col;
            surface.Pixels[y * h.width + x] = fileOrder[row * h.width + col];
        }
    }
    image->Header = info;
    image->Faces.assign(1, {});
    image->Faces[0].push_back(std::move(surface));
    return true;
}
