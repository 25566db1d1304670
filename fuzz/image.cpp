// Fuzz target: the image readers (DDS, TGA, JPEG, PNG, BMP), from the header
// read to the texture built from the file in memory.
#include "FuzzSupport.h"

#include "platform/gfx/RecordingDevice.h"
#include "platform/gfx/image/ImageDecoder.h"
#include "platform/gfx/image/TextureLoader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteGfxReports();
    static GfxRecordingDevice* device = [] {
        GfxPresentParameters pp;
        return GfxRecordingDevice::Create(nullptr, pp);
    }();

    GfxImageHeader header;
    std::string error;
    const bool headerOk = GfxReadImageHeader(data, size, &header, &error);
    GfxImage image;
    if (!GfxDecodeImage(data, size, &image, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // A decoded image has a readable header of the same size, and every
    // level holds exactly its texels.
    FUZZ_CHECK(headerOk && header.Width == image.Header.Width && header.Height == image.Header.Height);
    FUZZ_CHECK(image.Faces.size() == image.Header.Faces);
    for (const auto& face : image.Faces) {
        FUZZ_CHECK(face.size() == image.Header.MipLevels);
        for (const auto& level : face)
            FUZZ_CHECK(level.Pixels.size() == size_t(level.Width) * level.Height);
    }
    if (device && size <= UINT32_MAX) {
        GfxTexture* texture = nullptr;
        GfxImageInfo info;
        const HRESULT hr = GfxCreateTextureFromFileInMemoryEx(
            device, data, uint32_t(size), GFX_DEFAULT, GFX_DEFAULT, GFX_DEFAULT, 0, GFXFMT_UNKNOWN, GFXPOOL_MANAGED,
            GFX_DEFAULT, GFX_FILTER_TRIANGLE | GFX_FILTER_DITHER, 0, &info, nullptr, &texture);
        // A device may refuse a size it cannot hold; then no texture exists.
        FUZZ_CHECK(hr == S_OK ? texture && info.Width == header.Width : !texture);
        if (texture)
            texture->Release();
    }
    return 0;
}
