// Image readers check that a file holds the texels its header claims before
// they allocate anything for them: a header that lies about its size must
// cost no memory. The largest single allocation of each decode is watched
// through the address sanitizer's allocation hook (the test build has it).
#include "MallocHook.h"
#include "image_fixtures.h"

#include "platform/gfx/image/ImageDecoder.h"

#include <atomic>
#include <gtest/gtest.h>

namespace
{
using namespace fixtures;

std::atomic<size_t> g_largest{0};
std::atomic<bool> g_watching{false};

void OnMalloc(const volatile void*, size_t size)
{
    if (g_watching.load(std::memory_order_relaxed) && size > g_largest.load(std::memory_order_relaxed))
        g_largest.store(size, std::memory_order_relaxed);
}

bool CanWatch()
{
    static const bool installed = InstallMallocHook(OnMalloc);
    return installed;
}

// Byte 12-15 of a TGA header: the claimed width and height.
Bytes ClaimTgaSize(Bytes tga, uint32_t width, uint32_t height)
{
    tga[12] = uint8_t(width), tga[13] = uint8_t(width >> 8);
    tga[14] = uint8_t(height), tga[15] = uint8_t(height >> 8);
    return tga;
}

// A 1x1 file's header kept, with the claimed size changed.
Bytes TgaHeaderOnly(bool rle, size_t extraBytes)
{
    Bytes tga = MakeTga(1, 1, {0xFF102030u}, false, rle);
    tga.resize(18);
    tga.resize(18 + extraBytes, 0x81);  // for RLE: run packets of two texels, texels 0x81...
    return ClaimTgaSize(tga, 8192, 8192);
}

} // namespace

TEST(ImageAllocation, LyingHeadersAllocateNothingBeforeFailing)
{
    if (!CanWatch())
        GTEST_SKIP() << "needs the address sanitizer's allocation hook";
    struct Case
    {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    cases.push_back({"raw TGA, header only", TgaHeaderOnly(false, 0)});
    cases.push_back({"raw TGA, some texels", TgaHeaderOnly(false, 4096)});
    cases.push_back({"RLE TGA, header only", TgaHeaderOnly(true, 0)});
    cases.push_back({"RLE TGA, a few packets", TgaHeaderOnly(true, 4096)});
    cases.push_back({"DDS A8R8G8B8, header only", MakeDds(8192, 8192, 1, Argb8888(), 0, {})});
    cases.push_back({"DDS DXT1 with mips, some blocks", MakeDds(8192, 8192, 14, DxtFormat("DXT1"), 0, Bytes(4096))});
    std::vector<uint8_t> rgb(2 * 2 * 3, 50);
    Bytes bmp = MakeBmp(2, 2, rgb);
    bmp[18] = 0x00, bmp[19] = 0x20, bmp[22] = 0x00, bmp[23] = 0x20;  // 8192 x 8192
    cases.push_back({"BMP, header and four texels", bmp});

    constexpr size_t kBudget = 1 << 20;  // far below the 256 MB the claims would need
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GfxImage image;
        std::string error;
        g_largest = 0;
        g_watching = true;
        const bool decoded = GfxDecodeImage(c.file.data(), c.file.size(), &image, &error);
        g_watching = false;
        EXPECT_FALSE(decoded);
        EXPECT_FALSE(error.empty());
        EXPECT_LT(g_largest.load(), kBudget);
    }
}

TEST(ImageAllocation, RunLengthFilesThatHoldTheirTexelsStillDecode)
{
    // A 256 x 256 image of one colour packs into 512 run packets: the bound on
    // what the bytes can hold must not refuse it.
    const std::vector<uint32_t> texels(256 * 256, 0xFF336699u);
    const Bytes tga = MakeTga(256, 256, texels, true, true);
    ASSERT_LT(tga.size(), 256u * 256u);
    GfxImage image;
    std::string error;
    ASSERT_TRUE(GfxDecodeImage(tga.data(), tga.size(), &image, &error)) << error;
    EXPECT_EQ(image.Faces[0][0].Pixels.back(), 0xFF336699u);
}
