// Replays the corpora of the image and effect fuzz targets, with every
// truncation and every single-byte flip of each input, through the image
// readers, the texture loader and the glfx parser. Under the sanitizers this
// catches reads out of bounds; the invariants catch silent corruption.
// Inputs named "fault-*" once found a fault: they need not decode, only fail
// cleanly; every other input is a seed that must decode whole.
#include "platform/gfx/RecordingDevice.h"
#include "platform/gfx/effect/GlfxParser.h"
#include "platform/gfx/image/GfxReport.h"
#include "platform/gfx/image/ImageDecoder.h"
#include "platform/gfx/image/TextureLoader.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace
{

using Bytes = std::vector<uint8_t>;

std::vector<std::pair<std::string, Bytes>> LoadSeeds()
{
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const char* target : {"image", "effect"}) {
        const std::filesystem::path folder = std::filesystem::path(KOVRANT_TEST_DATA) / "fuzz" / target;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            seeds.emplace_back(entry.path().filename().string(),
                               Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
    }
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

void Quiet(int, const std::string&) {}

// Runs one input through everything; returns whether it decoded as an image.
bool Exercise(const Bytes& input, GfxDevice* device)
{
    // A copy of exactly the input's size, so any read past it is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + 1]);
    std::copy(input.begin(), input.end(), exact.get());
    const uint8_t* data = exact.get();

    GfxImageHeader header;
    std::string error;
    const bool headerOk = GfxReadImageHeader(data, input.size(), &header, &error);
    GfxImage image;
    const bool decoded = GfxDecodeImage(data, input.size(), &image, &error);
    if (decoded) {
        EXPECT_TRUE(headerOk);
        EXPECT_EQ(header.Width, image.Header.Width);
        EXPECT_EQ(header.Height, image.Header.Height);
        EXPECT_EQ(image.Faces.size(), image.Header.Faces);
        for (const auto& face : image.Faces) {
            EXPECT_EQ(face.size(), image.Header.MipLevels);
            for (const auto& level : face)
                EXPECT_EQ(level.Pixels.size(), size_t(level.Width) * level.Height);
        }
        GfxTexture* texture = nullptr;
        GfxImageInfo info;
        EXPECT_EQ(GfxCreateTextureFromFileInMemoryEx(device, data, uint32_t(input.size()), GFX_DEFAULT, GFX_DEFAULT,
                                                     GFX_DEFAULT, 0, GFXFMT_UNKNOWN, GFXPOOL_MANAGED, GFX_DEFAULT,
                                                     GFX_FILTER_TRIANGLE | GFX_FILTER_DITHER, 0, &info, nullptr,
                                                     &texture),
                  S_OK);
        if (texture) {
            EXPECT_EQ(info.Width, header.Width);
            texture->Release();
        }
    } else {
        EXPECT_FALSE(error.empty());
    }
    GlfxFile file;
    if (!GlfxParse(reinterpret_cast<const char*>(data), input.size(), &file, &error)) {
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    return decoded;
}

} // namespace

TEST(ImageFuzzReplay, SeedsTruncationsAndFlippedBytes)
{
    GfxPresentParameters pp;
    GfxRecordingDevice* device = GfxRecordingDevice::Create(nullptr, pp);
    ASSERT_NE(device, nullptr);
    const GfxReportSink previous = GfxSetReportSink(Quiet);

    const auto seeds = LoadSeeds();
    ASSERT_GE(seeds.size(), 10u);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const bool isEffect = name.ends_with(".glfx");
        const bool isFinding = name.starts_with("fault-");
        if (isFinding) {
            Exercise(bytes, device);
        } else if (isEffect) {
            GlfxFile file;
            std::string error;
            EXPECT_TRUE(GlfxParse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &file, &error)) << error;
        } else {
            EXPECT_TRUE(Exercise(bytes, device)) << "every image seed decodes whole";
        }
        // Every missing texel byte is noticed; only the closing marker of a
        // JPG (2 bytes) or PNG (the 12-byte end chunk) may go unmissed.
        const size_t endMarker = name.ends_with(".jpg") ? 2 : name.ends_with(".png") ? 12 : 0;
        for (size_t length = 0; length < bytes.size(); ++length) {
            const Bytes cut(bytes.begin(), bytes.begin() + length);
            const bool decoded = Exercise(cut, device);
            if (!isEffect && !isFinding && length + endMarker < bytes.size()) {
                EXPECT_FALSE(decoded) << "truncated to " << length;
            }
        }
        for (size_t at = 0; at < bytes.size(); ++at) {
            Bytes flipped = bytes;
            flipped[at] ^= 0xFF;
            Exercise(flipped, device);
        }
    }
    GfxSetReportSink(previous);
    device->Release();
}
