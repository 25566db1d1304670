#include "platform/gfx/image/StbImageReader.h"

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

uint32_t SourceFormatFromComponents(GfxImageFileFormat format, int components)
{
    using namespace GfxImageFormatCode;
    switch (components) {
    case 1: return L8;
    case 2: return A8L8;
    case 4: return A8R8G8B8;
    default: return format == GFXIFF_BMP ? R8G8B8 : X8R8G8B8;
    }
}

// stb_image reads uncompressed BMP texels without noticing the end of the
// data (missing bytes read as zero), so the length is checked here first.
bool BmpLengthIsEnough(const uint8_t* data, size_t size)
{
    if (size < 26)
        return false;
    const uint32_t offset = ReadU32(data + 10);
    const uint32_t infoSize = ReadU32(data + 14);
    int64_t width, height;
    uint32_t bits, compression = 0;
    if (infoSize == 12) {
        width = ReadU16(data + 18);
        height = ReadU16(data + 20);
        bits = ReadU16(data + 24);
    } else {
        if (size < 34)
            return false;
        width = int32_t(ReadU32(data + 18));
        height = int32_t(ReadU32(data + 22));
        bits = ReadU16(data + 28);
        compression = ReadU32(data + 30);
    }
    if (compression != 0 && compression != 3) // 3: bit fields; RLE is refused by stb itself
        return true;
    const uint64_t stride = ((uint64_t(std::llabs(width)) * bits + 31) / 32) * 4;
    const uint64_t needed = uint64_t(offset) + stride * uint64_t(std::llabs(height));
    return needed <= size;
}

} // namespace

bool GfxReadStbImageHeader(const uint8_t* data, size_t size, GfxImageFileFormat format,
                           GfxImageHeader* header, std::string* error)
{
    if (!data || size == 0 || size > size_t(INT_MAX))
        return Fail(error, "image data is empty or too large");
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(data, int(size), &width, &height, &components))
        return Fail(error, std::string("image header is not valid: ") + stbi_failure_reason());
    if (!GfxImageSizeAcceptable(uint64_t(width), uint64_t(height)))
        return Fail(error, "image size is zero or too large");
    if (format == GFXIFF_BMP && !BmpLengthIsEnough(data, size))
        return Fail(error, "BMP texel data is truncated");
    GfxImageHeader h;
    h.Width = uint32_t(width);
    h.Height = uint32_t(height);
    h.MipLevels = 1;
    h.Faces = 1;
    h.FileFormat = format;
    h.SourceFormat = SourceFormatFromComponents(format, components);
    h.HasAlpha = components == 2 || components == 4;
    if (header)
        *header = h;
    return true;
}

bool GfxReadStbImage(const uint8_t* data, size_t size, GfxImageFileFormat format, GfxImage* image,
                     std::string* error)
{
    GfxImageHeader header;
    if (!GfxReadStbImageHeader(data, size, format, &header, error))
        return false;
    int width = 0, height = 0, components = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &width, &height, &components, 4);
    if (!rgba)
        return Fail(error, std::string("image data is not valid: ") + stbi_failure_reason());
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
