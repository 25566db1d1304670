#include "platform/gfx/image/BmpReader.h"

#include <climits>
#include <cstdlib>
#include <stb_image.h>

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

struct BmpLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
};

// Everything stb_image would otherwise take on trust: stb reads missing
// texel bytes as zero and reads the palette wherever the header says.
bool CheckLayout(const uint8_t* data, size_t size, BmpLayout* layout, std::string* error)
{
    if (size < kFileHeaderBytes + 12 || data[0] != 'B' || data[1] != 'M')
        return Fail(error, "BMP header is not valid");
    const uint64_t offset = ReadU32(data + 10);
    const uint32_t infoSize = ReadU32(data + 14);
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return Fail(error, "BMP header size is not one of the known ones");
    if (size < kFileHeaderBytes + infoSize)
        return Fail(error, "BMP header is truncated");
    int64_t width, height;
    uint32_t planes, bits, compression = 0, colorsUsed = 0, paletteEntryBytes = 4, masksBytes = 0;
    if (infoSize == 12) {
        width = ReadU16(data + 18);
        height = ReadU16(data + 20);
        planes = ReadU16(data + 22);
        bits = ReadU16(data + 24);
        paletteEntryBytes = 3;
    } else {
        width = int32_t(ReadU32(data + 18));
        height = int32_t(ReadU32(data + 22));
        planes = ReadU16(data + 26);
        bits = ReadU16(data + 28);
        compression = ReadU32(data + 30);
        colorsUsed = ReadU32(data + 46);
        if (compression == kBitFields && infoSize == 40)
            masksBytes = 12;
    }
    if (planes != 1)
        return Fail(error, "BMP plane count is not 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "BMP bit depth is not supported");
    if (compression != 0 && !(compression == kBitFields && (bits == 16 || bits == 32)))
        return Fail(error, "BMP compression is not supported");
    if (infoSize == 12 && bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return Fail(error, "BMP bit depth is not supported");
    const uint64_t absHeight = uint64_t(std::llabs(height));
    if (width <= 0 || !GfxImageSizeAcceptable(uint64_t(width), absHeight))
        return Fail(error, "image size is zero or too large");
    uint64_t paletteBytes = 0;
    if (bits <= 8) {
        const uint64_t entries = colorsUsed ? colorsUsed : 1u << bits;
        if (entries > 256)
            return Fail(error, "BMP palette is too large");
        paletteBytes = entries * paletteEntryBytes;
    }
    if (offset < kFileHeaderBytes + infoSize + masksBytes + paletteBytes)
        return Fail(error, "BMP texel data overlaps the header or palette");
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (offset + stride * absHeight > size)
        return Fail(error, "BMP texel data is truncated");
    layout->width = uint32_t(width);
    layout->height = uint32_t(absHeight);
    return true;
}

} // namespace

bool GfxReadBmpHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error)
{
    if (!data || size > size_t(INT_MAX))
        return Fail(error, "image data is empty or too large");
    BmpLayout layout;
    if (!CheckLayout(data, size, &layout, error))
        return false;
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(data, int(size), &width, &height, &components))
        return Fail(error, std::string("BMP header is not valid: ") + stbi_failure_reason());
    if (uint32_t(width) != layout.width || uint32_t(height) != layout.height)
        return Fail(error, "BMP header is not valid");
    GfxImageHeader h;
    h.Width = layout.width;
    h.Height = layout.height;
    h.MipLevels = 1;
    h.Faces = 1;
    h.FileFormat = GFXIFF_BMP;
    h.SourceFormat = components == 4 ? GfxImageFormatCode::A8R8G8B8 : GfxImageFormatCode::R8G8B8;
    h.HasAlpha = components == 4;
    if (header)
        *header = h;
    return true;
}

bool GfxReadBmp(const uint8_t* data, size_t size, GfxImage* image, std::string* error)
{
    GfxImageHeader header;
    if (!GfxReadBmpHeader(data, size, &header, error))
        return false;
    int width = 0, height = 0, components = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &width, &height, &components, 4);
    if (!rgba)
        return Fail(error, std::string("BMP data is not valid: ") + stbi_failure_reason());
    if (uint32_t(width) != header.Width || uint32_t(height) != header.Height) {
        stbi_image_free(rgba);
        return Fail(error, "image size changed while decoding");
    }
    GfxImageSurface surface;
    surface.Width = header.Width;
    surface.Height = header.Height;
    surface.Pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < surface.Pixels.size(); ++i) {
        const stbi_uc* p = rgba + i * 4;
        const uint32_t alpha = header.HasAlpha ? p[3] : 255;
        surface.Pixels[i] = alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    stbi_image_free(rgba);
    image->Header = header;
    image->Faces.assign(1, {});
    image->Faces[0].push_back(std::move(surface));
    return true;
}
