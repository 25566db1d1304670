#include "platform/gfx/image/ImageDecoder.h"

#include "platform/gfx/image/DdsReader.h"
#include "platform/gfx/image/BmpReader.h"
#include "platform/gfx/image/JpegReader.h"
#include "platform/gfx/image/PngReader.h"
#include "platform/gfx/image/TgaReader.h"

bool GfxSniffImageFormat(const uint8_t* data, size_t size, GfxImageFileFormat* format)
{
    GfxImageFileFormat found;
    if (!data || size < 2)
        return false;
    if (GfxIsDds(data, size))
        found = GFXIFF_DDS;
    else if (data[0] == 0xFF && data[1] == 0xD8)
        found = GFXIFF_JPG;
    else if (data[0] == 0x89 && data[1] == 'P')
        found = GFXIFF_PNG;
    else if (data[0] == 'B' && data[1] == 'M')
        found = GFXIFF_BMP;
    else if (GfxLooksLikeTga(data, size))
        found = GFXIFF_TGA;
    else
        return false;
    if (format)
        *format = found;
    return true;
}

namespace
{

bool SniffOrExplain(const uint8_t* bytes, size_t size, GfxImageFileFormat* format, std::string* error)
{
    if (GfxSniffImageFormat(bytes, size, format))
        return true;
    if (error)
        *error = "unknown image format";
    return false;
}

}  // namespace

bool GfxReadImageHeader(const void* data, size_t size, GfxImageHeader* header, std::string* error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    GfxImageFileFormat format;
    if (!SniffOrExplain(bytes, size, &format, error))
        return false;
    if (format == GFXIFF_DDS)
        return GfxReadDdsHeader(bytes, size, header, error);
    if (format == GFXIFF_TGA)
        return GfxReadTgaHeader(bytes, size, header, error);
    if (format == GFXIFF_JPG)
        return GfxReadJpegHeader(bytes, size, header, error);
    if (format == GFXIFF_PNG)
        return GfxReadPngHeader(bytes, size, header, error);
    return GfxReadBmpHeader(bytes, size, header, error);
}

bool GfxDecodeImage(const void* data, size_t size, GfxImage* image, std::string* error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    GfxImageFileFormat format;
    if (!SniffOrExplain(bytes, size, &format, error))
        return false;
    GfxImage decoded;
    bool ok;
    if (format == GFXIFF_DDS)
        ok = GfxReadDds(bytes, size, &decoded, error);
    else if (format == GFXIFF_TGA)
        ok = GfxReadTga(bytes, size, &decoded, error);
    else if (format == GFXIFF_JPG)
        ok = GfxReadJpeg(bytes, size, &decoded, error);
    else if (format == GFXIFF_PNG)
        ok = GfxReadPng(bytes, size, &decoded, error);
    else
        ok = GfxReadBmp(bytes, size, &decoded, error);
    if (ok && image)
        *image = std::move(decoded);
    return ok;
}
