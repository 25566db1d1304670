#include "platform/gfx/image/BmpReader.h"

#include <bit>

namespace
{

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

uint32_t ReadU16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) { return ReadU16(p) | ReadU16(p + 2) << 16; }

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kBitFields = 3;

// One channel of a bit-field texel: where its bits are and how many.
struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0; // the largest value, mask >> shift

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            maximum = mask >> shift;
        }
    }
    // The channel of the texel scaled to 0..255 (255 when absent).
    uint32_t Of(uint32_t texel) const
    {
        if (!mask)
            return 255;
        const uint64_t value = (texel & mask) >> shift;
        return uint32_t((value * 255 + maximum / 2) / maximum);
    }
};

// What the headers say, checked against the data before any texel is read.
struct BmpLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    uint64_t offset = 0;     // of the texel rows
    uint64_t stride = 0;     // bytes per row, padded to 4
    uint64_t paletteAt = 0;  // of the first palette entry
    uint32_t paletteEntries = 0;
    uint32_t paletteEntryBytes = 4;
    Channel red, green, blue, alpha;
    bool hasAlpha = false;
};

// A mask set is usable when each colour has bits and no two channels share one.
bool MasksAreSound(const BmpLayout& l)
{
    if (!l.red.mask || !l.green.mask || !l.blue.mask)
        return false;
    const uint32_t masks[] = {l.red.mask, l.green.mask, l.blue.mask, l.alpha.mask};
    uint32_t seen = 0;
    for (uint32_t mask : masks) {
        if (seen & mask)
            return false;
        seen |= mask;
        // Contiguous bits only: a mask with holes has no meaningful scale.
        if (mask && ((mask >> std::countr_zero(mask)) & ((mask >> std::countr_zero(mask)) + 1)) != 0)
            return false;
    }
    return true;
}

bool ReadLayout(const uint8_t* data, size_t size, BmpLayout* layout, std::string* error)
{
    if (!data || size < kFileHeaderBytes + 12 || data[0] != 'B' || data[1] != 'M')
        return Fail(error, "BMP header is not valid");
    BmpLayout l;
    l.offset = ReadU32(data + 10);
    const uint32_t infoSize = ReadU32(data + 14);
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return Fail(error, "BMP header size is not one of the known ones");
    if (size < kFileHeaderBytes + infoSize)
        return Fail(error, "BMP header is truncated");
    const uint8_t* info = data + kFileHeaderBytes;
    int64_t width, height;
    uint32_t planes, compression = 0, colorsUsed = 0;
    uint64_t afterHeader = kFileHeaderBytes + infoSize;
    if (infoSize == 12) {
        width = ReadU16(info + 4);
        height = ReadU16(info + 6);
        planes = ReadU16(info + 8);
        l.bits = ReadU16(info + 10);
        l.paletteEntryBytes = 3;
    } else {
        width = int32_t(ReadU32(info + 4));
        height = int32_t(ReadU32(info + 8));
        planes = ReadU16(info + 12);
        l.bits = ReadU16(info + 14);
        compression = ReadU32(info + 16);
        colorsUsed = ReadU32(info + 32);
    }
    if (planes != 1)
        return Fail(error, "BMP plane count is not 1");
    const uint32_t bits = l.bits;
    const bool known = infoSize == 12 ? (bits == 1 || bits == 4 || bits == 8 || bits == 24)
                                      : (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!known)
        return Fail(error, "BMP bit depth is not supported");
    if (compression != 0 && !(compression == kBitFields && (bits == 16 || bits == 32)))
        return Fail(error, "BMP compression is not supported");
    l.topDown = height < 0;
    const uint64_t absHeight = height < 0 ? uint64_t(-height) : uint64_t(height);
    if (width <= 0 || !GfxImageSizeAcceptable(uint64_t(width), absHeight))
        return Fail(error, "image size is zero or too large");
    l.width = uint32_t(width);
    l.height = uint32_t(absHeight);

    if (compression == kBitFields) {
        // The masks follow a 40-byte header, or sit inside the longer ones
        // (the 56-byte and later headers add an alpha mask).
        if (infoSize == 40) {
            if (size < afterHeader + 12)
                return Fail(error, "BMP bit fields are truncated");
            afterHeader += 12;
        }
        const uint8_t* masks = info + 40;
        l.red = Channel(ReadU32(masks));
        l.green = Channel(ReadU32(masks + 4));
        l.blue = Channel(ReadU32(masks + 8));
        if (infoSize >= 56)
            l.alpha = Channel(ReadU32(masks + 12));
    } else if (bits == 16) {
        l.red = Channel(0x7C00), l.green = Channel(0x03E0), l.blue = Channel(0x001F);
    } else if (bits == 32) {
        // A plain 32-bit file keeps its top byte as alpha (see DecodeRows
        // for a file that leaves it all zero).
        l.red = Channel(0x00FF0000), l.green = Channel(0x0000FF00), l.blue = Channel(0x000000FF);
        l.alpha = Channel(0xFF000000);
    }
    if ((bits == 16 || bits == 32) && !MasksAreSound(l))
        return Fail(error, "BMP bit fields are not valid");
    l.hasAlpha = l.alpha.mask != 0;

    if (l.offset < afterHeader)
        return Fail(error, "BMP texel data overlaps the header");
    if (bits <= 8) {
        // Writers often store fewer entries than the depth allows (and core
        // headers cannot say how many): the palette is what lies between the
        // headers and the texels, up to what the header declares.
        const uint64_t declared = colorsUsed ? colorsUsed : 1u << bits;
        if (declared > 256)
            return Fail(error, "BMP palette is too large");
        const uint64_t stored = (l.offset - afterHeader) / l.paletteEntryBytes;
        l.paletteEntries = uint32_t(declared < stored ? declared : stored);
        l.paletteAt = afterHeader;
    }
    l.stride = ((uint64_t(l.width) * bits + 31) / 32) * 4;
    if (l.offset + l.stride * l.height > size)
        return Fail(error, "BMP texel data is truncated");
    *layout = l;
    return true;
}

// Texel x of a row as the file stores it: a palette index or packed bits.
uint32_t RawTexel(const uint8_t* row, uint32_t x, uint32_t bits)
{
    switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return ReadU16(row + x * 2);
    case 24: return uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16;
    default: return ReadU32(row + x * 4);
    }
}

void DecodeRows(const uint8_t* data, const BmpLayout& l, std::vector<uint32_t>& pixels)
{
    std::vector<uint32_t> palette(256, 0xFF000000u); // indices past the palette read black
    for (uint32_t i = 0; i < l.paletteEntries; ++i) {
        const uint8_t* p = data + l.paletteAt + uint64_t(i) * l.paletteEntryBytes;
        palette[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    bool anyAlpha = false;
    for (uint32_t y = 0; y < l.height; ++y) {
        const uint32_t fileRow = l.topDown ? y : l.height - 1 - y;
        const uint8_t* row = data + l.offset + uint64_t(fileRow) * l.stride;
        uint32_t* out = pixels.data() + size_t(y) * l.width;
        for (uint32_t x = 0; x < l.width; ++x) {
            const uint32_t raw = RawTexel(row, x, l.bits);
            if (l.bits <= 8) {
                out[x] = palette[raw];
            } else if (l.bits == 24) {
                out[x] = 0xFF000000u | raw;
            } else {
                const uint32_t a = l.alpha.Of(raw);
                anyAlpha |= l.alpha.mask && (raw & l.alpha.mask);
                out[x] = a << 24 | l.red.Of(raw) << 16 | l.green.Of(raw) << 8 | l.blue.Of(raw);
            }
        }
    }
    // Many writers leave the alpha of a 32-bit file all zero: such a file is
    // opaque, not invisible.
    if (l.alpha.mask && !anyAlpha)
        for (uint32_t& texel : pixels)
            texel |= 0xFF000000u;
}

GfxImageHeader Describe(const BmpLayout& layout)
{
    GfxImageHeader h;
    h.Width = layout.width;
    h.Height = layout.height;
    h.MipLevels = 1;
    h.Faces = 1;
    h.FileFormat = GFXIFF_BMP;
    h.SourceFormat = layout.hasAlpha ? GfxImageFormatCode::A8R8G8B8 : GfxImageFormatCode::R8G8B8;
    h.HasAlpha = layout.hasAlpha;
    return h;
}

} // namespace

bool GfxReadBmpHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error)
{
    BmpLayout layout;
    if (!ReadLayout(data, size, &layout, error))
        return false;
    if (header)
        *header = Describe(layout);
    return true;
}

bool GfxReadBmp(const uint8_t* data, size_t size, GfxImage* image, std::string* error)
{
    BmpLayout layout;
    if (!ReadLayout(data, size, &layout, error))
        return false;
    GfxImageSurface surface;
    surface.Width = layout.width;
    surface.Height = layout.height;
    surface.Pixels.resize(size_t(layout.width) * layout.height);
    DecodeRows(data, layout, surface.Pixels);
    image->Header = Describe(layout);
    image->Faces.assign(1, {});
    image->Faces[0].push_back(std::move(surface));
    return true;
}
