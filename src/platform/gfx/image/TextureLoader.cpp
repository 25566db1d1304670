#include "platform/gfx/image/TextureLoader.h"

#include "platform/gfx/image/GfxReport.h"
#include "platform/gfx/image/ImageDecoder.h"
#include "platform/gfx/image/MipBuilder.h"

#include <cstring>
#include <stb_image_resize.h>

namespace
{

GfxImageInfo InfoFromHeader(const GfxImageHeader& h)
{
    GfxImageInfo info;
    info.Width = h.Width;
    info.Height = h.Height;
    info.Depth = 1;
    info.MipLevels = h.MipLevels;
    info.Format = GfxFormat(h.SourceFormat);
    info.ResourceType = h.Faces == 6 ? GFXRTYPE_CUBETEXTURE : GFXRTYPE_TEXTURE;
    info.ImageFileFormat = h.FileFormat;
    return info;
}

bool Decode(const void* data, uint32_t size, GfxImage* image, const char* what)
{
    std::string error;
    if (!data || size == 0) {
        GfxReport(0, "%s: no image data", what);
        return false;
    }
    if (!GfxDecodeImage(data, size, image, &error)) {
        GfxReport(0, "%s: %s", what, error.c_str());
        return false;
    }
    return true;
}

// What every loader checks first: the out pointer (cleared), the device, and
// that the data decodes.
template <class T>
HRESULT StartLoad(GfxDevice* device, const void* data, uint32_t size, T** texture, GfxImage* image, const char* what)
{
    if (!texture)
        return GFXERR_INVALIDCALL;
    *texture = nullptr;
    if (!device)
        return GFXERR_INVALIDCALL;
    return Decode(data, size, image, what) ? S_OK : E_FAIL;
}

bool IsDefault(uint32_t value) { return value == 0 || value == GFX_DEFAULT || value == GFX_DEFAULT_NONPOW2 || value == GFX_FROM_FILE; }

GfxImageSurface Resample(const GfxImageSurface& source, uint32_t width, uint32_t height)
{
    GfxImageSurface out;
    out.Width = width;
    out.Height = height;
    out.Pixels.resize(size_t(width) * height);
    stbir_resize_uint8(reinterpret_cast<const unsigned char*>(source.Pixels.data()), int(source.Width),
                       int(source.Height), 0, reinterpret_cast<unsigned char*>(out.Pixels.data()), int(width),
                       int(height), 0, 4);
    return out;
}

// Brings one face's levels to the size and count asked for.
void PrepareLevels(std::vector<GfxImageSurface>& levels, uint32_t width, uint32_t height, uint32_t mipLevels,
                   uint32_t fileLevels, GfxColor colorKey, bool opaque)
{
    if (levels[0].Width != width || levels[0].Height != height) {
        GfxImageSurface top = Resample(levels[0], width, height);
        levels.clear();
        levels.push_back(std::move(top));
        fileLevels = 1;
    }
    if (colorKey != 0) {
        // Keyed texels are cleared before the chain is built, so lower levels
        // fade with them; stored levels are keyed as they are.
        for (auto& level : levels)
            for (uint32_t& t : level.Pixels)
                if (t == colorKey)
                    t = 0;
    }
    if (opaque)
        for (auto& level : levels)
            for (uint32_t& t : level.Pixels)
                t |= 0xFF000000u;
    const uint32_t wanted = mipLevels == GFX_FROM_FILE ? fileLevels
                            : IsDefault(mipLevels)     ? GfxFullMipCount(width, height)
                                                       : mipLevels;
    GfxCompleteMipChain(levels, wanted);
}

GfxFormat ChooseFormat(GfxFormat requested, bool hasAlpha, GfxColor colorKey)
{
    if (requested == GFXFMT_X8R8G8B8 || requested == GFXFMT_A8R8G8B8)
        return requested;
    if (requested == GFXFMT_UNKNOWN)
        return hasAlpha || colorKey ? GFXFMT_A8R8G8B8 : GFXFMT_X8R8G8B8;
    return GFXFMT_A8R8G8B8;
}

// Default-pool textures can be written only when dynamic; the texels are
// written once here, so the flag changes nothing else.
uint32_t WritableUsage(uint32_t usage, GfxPool pool)
{
    return pool == GFXPOOL_DEFAULT ? usage | GFXUSAGE_DYNAMIC : usage;
}

template <class LockFn, class UnlockFn>
HRESULT Upload(const GfxImageSurface& level, LockFn lock, UnlockFn unlock)
{
    GfxLockedRect locked;
    HRESULT hr = lock(&locked);
    if (FAILED(hr))
        return hr;
    if (!locked.pBits || locked.Pitch < int32_t(level.Width * 4)) {
        unlock();
        return E_FAIL;
    }
    auto* dst = static_cast<uint8_t*>(locked.pBits);
    for (uint32_t y = 0; y < level.Height; ++y)
        std::memcpy(dst + size_t(y) * locked.Pitch, &level.Pixels[size_t(y) * level.Width], size_t(level.Width) * 4);
    return unlock();
}

} // namespace

HRESULT GfxGetImageInfoFromFileInMemory(const void* data, uint32_t size, GfxImageInfo* info)
{
    if (!data || size == 0 || !info)
        return GFXERR_INVALIDCALL;
    GfxImageHeader header;
    std::string error;
    if (!GfxReadImageHeader(data, size, &header, &error)) {
        GfxReport(0, "Image information: %s", error.c_str());
        return E_FAIL;
    }
    *info = InfoFromHeader(header);
    return S_OK;
}

HRESULT GfxCreateTextureFromFileInMemoryEx(GfxDevice* device, const void* data, uint32_t size, uint32_t width,
                                           uint32_t height, uint32_t mipLevels, uint32_t usage, GfxFormat format,
                                           GfxPool pool, uint32_t filter, uint32_t mipFilter, GfxColor colorKey,
                                           GfxImageInfo* srcInfo, void* palette, GfxTexture** texture)
{
    (void)filter, (void)mipFilter, (void)palette;
    GfxImage image;
    if (HRESULT hr = StartLoad(device, data, size, texture, &image, "Texture from memory"); FAILED(hr))
        return hr;
    const GfxImageHeader& h = image.Header;
    const uint32_t w = IsDefault(width) ? h.Width : width;
    const uint32_t ht = IsDefault(height) ? h.Height : height;
    if (!GfxImageSizeAcceptable(w, ht)) {
        GfxReport(0, "Texture from memory: size %ux%u is not accepted", w, ht);
        return GFXERR_INVALIDCALL;
    }
    const GfxFormat texFormat = ChooseFormat(format, h.HasAlpha, colorKey);
    std::vector<GfxImageSurface>& levels = image.Faces[0];
    PrepareLevels(levels, w, ht, mipLevels, h.MipLevels, colorKey, texFormat == GFXFMT_X8R8G8B8);

    GfxTexture* created = nullptr;
    HRESULT hr = device->CreateTexture(w, ht, uint32_t(levels.size()), WritableUsage(usage, pool), texFormat, pool,
                                       &created);
    if (FAILED(hr) || !created) {
        GfxReport(0, "Texture from memory: the device refused a %ux%u texture of %zu levels", w, ht, levels.size());
        return FAILED(hr) ? hr : E_FAIL;
    }
    for (uint32_t level = 0; level < levels.size(); ++level) {
        hr = Upload(
            levels[level], [&](GfxLockedRect* r) { return created->LockRect(level, r, nullptr, 0); },
            [&] { return created->UnlockRect(level); });
        if (FAILED(hr)) {
            GfxReport(0, "Texture from memory: level %u could not be written", level);
            created->Release();
            return hr;
        }
    }
    if (srcInfo)
        *srcInfo = InfoFromHeader(h);
    *texture = created;
    return S_OK;
}

HRESULT GfxCreateTextureFromFileInMemory(GfxDevice* device, const void* data, uint32_t size, GfxTexture** texture)
{
    return GfxCreateTextureFromFileInMemoryEx(device, data, size, GFX_DEFAULT, GFX_DEFAULT, GFX_DEFAULT, 0,
                                              GFXFMT_UNKNOWN, GFXPOOL_MANAGED, GFX_DEFAULT, GFX_DEFAULT, 0,
                                              nullptr, nullptr, texture);
}

HRESULT GfxCreateCubeTextureFromFileInMemoryEx(GfxDevice* device, const void* data, uint32_t size,
                                               uint32_t edge, uint32_t mipLevels, uint32_t usage,
                                               GfxFormat format, GfxPool pool, uint32_t filter,
                                               uint32_t mipFilter, GfxColor colorKey, GfxImageInfo* srcInfo,
                                               void* palette, GfxCubeTexture** texture)
{
    (void)filter, (void)mipFilter, (void)palette;
    GfxImage image;
    if (HRESULT hr = StartLoad(device, data, size, texture, &image, "Cube texture from memory"); FAILED(hr))
        return hr;
    const GfxImageHeader& h = image.Header;
    if (h.Faces != 6) {
        GfxReport(0, "Cube texture from memory: the image is not a cube map");
        return E_FAIL;
    }
    const uint32_t side = IsDefault(edge) ? h.Width : edge;
    if (!GfxImageSizeAcceptable(side, side)) {
        GfxReport(0, "Cube texture from memory: edge %u is not accepted", side);
        return GFXERR_INVALIDCALL;
    }
    const GfxFormat texFormat = ChooseFormat(format, h.HasAlpha, colorKey);
    for (auto& levels : image.Faces)
        PrepareLevels(levels, side, side, mipLevels, h.MipLevels, colorKey, texFormat == GFXFMT_X8R8G8B8);

    const uint32_t levelCount = uint32_t(image.Faces[0].size());
    GfxCubeTexture* created = nullptr;
    HRESULT hr = device->CreateCubeTexture(side, levelCount, WritableUsage(usage, pool), texFormat, pool, &created);
    if (FAILED(hr) || !created) {
        GfxReport(0, "Cube texture from memory: the device refused a cube of edge %u", side);
        return FAILED(hr) ? hr : E_FAIL;
    }
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < levelCount; ++level) {
            const auto f = GfxCubeMapFace(face);
            hr = Upload(
                image.Faces[face][level], [&](GfxLockedRect* r) { return created->LockRect(f, level, r, nullptr, 0); },
                [&] { return created->UnlockRect(f, level); });
            if (FAILED(hr)) {
                GfxReport(0, "Cube texture from memory: face %u level %u could not be written", face, level);
                created->Release();
                return hr;
            }
        }
    }
    if (srcInfo)
        *srcInfo = InfoFromHeader(h);
    *texture = created;
    return S_OK;
}
