#pragma once
// Textures and cube textures from image files in memory, and the image
// information of a file, shaped after the extension library's calls.
//
// Decoding goes by content (see ImageDecoder.h). Texels land as A8R8G8B8, or
// X8R8G8B8 when the file has no alpha; sizes are the file's (never rounded
// to powers of two). Missing mip levels are built on the CPU.
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/image/Image.h"

// Size, level and filter arguments that mean "the library's choice".
constexpr uint32_t GFX_DEFAULT = 0xFFFFFFFFu;
constexpr uint32_t GFX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr uint32_t GFX_FROM_FILE = 0xFFFFFFFDu;

// Image and mip filters. Every mip level is a box average whatever the
// filter asks; DITHER has no effect on 32-bit texels.
constexpr uint32_t GFX_FILTER_NONE = 1;
constexpr uint32_t GFX_FILTER_POINT = 2;
constexpr uint32_t GFX_FILTER_LINEAR = 3;
constexpr uint32_t GFX_FILTER_TRIANGLE = 4;
constexpr uint32_t GFX_FILTER_BOX = 5;
constexpr uint32_t GFX_FILTER_DITHER = 0x80000;

// What a file holds, before any conversion.
struct GfxImageInfo
{
    uint32_t Width = 0;  // the source size
    uint32_t Height = 0;
    uint32_t Depth = 1;
    uint32_t MipLevels = 1;
    GfxFormat Format = GFXFMT_UNKNOWN; // the file's texel format
    GfxResourceType ResourceType = GFXRTYPE_TEXTURE;
    GfxImageFileFormat ImageFileFormat = GFXIFF_BMP;
};

HRESULT GfxGetImageInfoFromFileInMemory(const void* data, uint32_t size, GfxImageInfo* info);

// width, height: GFX_DEFAULT (or 0) for the file's; other values resample.
// mipLevels: GFX_DEFAULT or 0 for a full chain, GFX_FROM_FILE for the file's
// levels, else that many (capped at a full chain).
// format: GFXFMT_UNKNOWN takes the file's alpha; A8R8G8B8 or X8R8G8B8 force
// it; other formats are loaded as A8R8G8B8.
// colorKey: 0 for none, else texels of that 0xAARRGGBB become transparent black.
// On failure *texture is null and a line goes to the report sink.
HRESULT GfxCreateTextureFromFileInMemoryEx(GfxDevice* device, const void* data, uint32_t size, uint32_t width,
                                           uint32_t height, uint32_t mipLevels, uint32_t usage, GfxFormat format,
                                           GfxPool pool, uint32_t filter, uint32_t mipFilter, GfxColor colorKey,
                                           GfxImageInfo* srcInfo, void* palette, GfxTexture** texture);

HRESULT GfxCreateTextureFromFileInMemory(GfxDevice* device, const void* data, uint32_t size,
                                         GfxTexture** texture);

// The file must hold a cube map (a DDS with six faces).
HRESULT GfxCreateCubeTextureFromFileInMemoryEx(GfxDevice* device, const void* data, uint32_t size,
                                               uint32_t edge, uint32_t mipLevels, uint32_t usage,
                                               GfxFormat format, GfxPool pool, uint32_t filter,
                                               uint32_t mipFilter, GfxColor colorKey, GfxImageInfo* srcInfo,
                                               void* palette, GfxCubeTexture** texture);
