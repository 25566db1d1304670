// Textures from files in memory on the recording device, whose levels keep
// their texels on the CPU: level counts, formats, sizes, cube faces, image
// information and the failures.
#include "platform/gfx/RecordingDevice.h"
#include "platform/gfx/image/GfxReport.h"
#include "platform/gfx/image/TextureLoader.h"

#include "platform/image_fixtures.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace fixtures;

namespace
{

std::vector<std::string> g_reports;
void CaptureReport(int, const std::string& text) { g_reports.push_back(text); }

constexpr uint32_t kTriangleDither = GFX_FILTER_TRIANGLE | GFX_FILTER_DITHER;

class TextureLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GfxPresentParameters pp;
        device = GfxRecordingDevice::Create(nullptr, pp);
        ASSERT_NE(device, nullptr);
        g_reports.clear();
        previous = GfxSetReportSink(CaptureReport);
    }
    void TearDown() override
    {
        GfxSetReportSink(previous);
        device->Release();
    }

    GfxTexture* Load(const Bytes& file, uint32_t mips = GFX_DEFAULT, GfxImageInfo* info = nullptr,
                     GfxColor key = 0, GfxPool pool = GFXPOOL_MANAGED)
    {
        GfxTexture* t = nullptr;
        HRESULT hr = GfxCreateTextureFromFileInMemoryEx(device, file.data(), uint32_t(file.size()), GFX_DEFAULT,
                                                        GFX_DEFAULT, mips, 0, GFXFMT_UNKNOWN, pool, GFX_DEFAULT,
                                                        kTriangleDither, key, info, nullptr, &t);
        EXPECT_EQ(SUCCEEDED(hr), t != nullptr);
        return t;
    }

    // Level texels as 0xAARRGGBB.
    static std::vector<uint32_t> Texels(const GfxBaseTexture* t, uint32_t face, uint32_t level)
    {
        const GfxBaseTexture::Level* l = t->GetLevel(face, level);
        std::vector<uint32_t> out(size_t(l->width) * l->height);
        if (l->data.size() >= out.size() * 4)
            std::memcpy(out.data(), l->data.data(), out.size() * 4);
        return out;
    }

    GfxRecordingDevice* device = nullptr;
    GfxReportSink previous = nullptr;
};

} // namespace

TEST_F(TextureLoadTest, TgaLevelsFormatsAndInformation)
{
    struct Case
    {
        int bits;
        uint32_t mips;
        uint32_t levels;
        GfxFormat format;
        GfxFormat source;
    };
    const Case cases[] = {
        {32, GFX_DEFAULT, 2, GFXFMT_A8R8G8B8, GFXFMT_A8R8G8B8},
        {32, 1, 1, GFXFMT_A8R8G8B8, GFXFMT_A8R8G8B8},
        {24, GFX_DEFAULT, 2, GFXFMT_X8R8G8B8, GFXFMT_R8G8B8},
        {24, 0, 2, GFXFMT_X8R8G8B8, GFXFMT_R8G8B8},
        {32, 7, 2, GFXFMT_A8R8G8B8, GFXFMT_A8R8G8B8},
    };
    const auto colours = FourColours();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, mips " << c.mips);
        GfxImageInfo info;
        GfxTexture* t = Load(MakeTga(2, 2, colours, true, false, c.bits), c.mips, &info);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetLevelCount(), c.levels);
        EXPECT_EQ(t->GetFormat(), c.format);
        EXPECT_EQ(t->GetPool(), GFXPOOL_MANAGED);
        const auto top = Texels(t, 0, 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(top[i], c.bits == 32 ? colours[i] : colours[i] | 0xFF000000u) << i;
        EXPECT_EQ(info.Width, 2u);
        EXPECT_EQ(info.Height, 2u);
        EXPECT_EQ(info.Format, c.source);
        EXPECT_EQ(info.ResourceType, GFXRTYPE_TEXTURE);
        EXPECT_EQ(info.ImageFileFormat, GFXIFF_TGA);
        t->Release();
    }
}

TEST_F(TextureLoadTest, SizesAreTheFilesAndTheChainIsBuilt)
{
    std::vector<uint32_t> argb(6 * 3, 0xFF204080u);
    GfxTexture* t = Load(MakeTga(6, 3, argb, false, false));
    ASSERT_NE(t, nullptr);
    GfxSurfaceDesc desc;
    ASSERT_EQ(t->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 6u);
    EXPECT_EQ(desc.Height, 3u);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    EXPECT_EQ(t->GetLevel(0, 1)->width, 3u);
    EXPECT_EQ(t->GetLevel(0, 2)->width, 1u);
    EXPECT_EQ(Texels(t, 0, 2), std::vector<uint32_t>{0xFF204080u});
    t->Release();
}

TEST_F(TextureLoadTest, FileLevelsAreKeptAndTheRestBuilt)
{
    Bytes payload;
    AppendArgb(payload, 0xFF800000u, 64);
    AppendArgb(payload, 0xFF0000F0u, 16); // a level 1 unlike level 0
    const Bytes dds = MakeDds(8, 8, 2, Argb8888(), 0, payload);

    GfxTexture* all = Load(dds);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->GetLevelCount(), 4u);
    EXPECT_EQ(Texels(all, 0, 1)[0], 0xFF0000F0u);
    EXPECT_EQ(Texels(all, 0, 3)[0], 0xFF0000F0u) << "built from the file's last level";
    all->Release();

    GfxImageInfo info;
    GfxTexture* fromFile = Load(dds, GFX_FROM_FILE, &info);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->GetLevelCount(), 2u);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.ImageFileFormat, GFXIFF_DDS);
    fromFile->Release();
}

TEST_F(TextureLoadTest, ColourKeyBecomesTransparent)
{
    const std::vector<uint32_t> argb = {0xFFFF00FFu, 0xFF00FF00u};
    GfxTexture* t = Load(MakeTga(2, 1, argb, true, false, 24), 1, nullptr, 0xFFFF00FFu);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFormat(), GFXFMT_A8R8G8B8);
    EXPECT_EQ(Texels(t, 0, 0), (std::vector<uint32_t>{0x00000000u, 0xFF00FF00u}));
    t->Release();
}

TEST_F(TextureLoadTest, DefaultPoolTexturesAreWritten)
{
    GfxTexture* t = Load(MakeTga(2, 2, FourColours(), true, false), 1, nullptr, 0, GFXPOOL_DEFAULT);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Texels(t, 0, 0), FourColours());
    t->Release();
}

TEST_F(TextureLoadTest, CubeDdsGivesSixFaces)
{
    Bytes payload;
    for (uint32_t face = 0; face < 6; ++face)
        AppendArgb(payload, 0xFF000000u | (face + 1) * 0x111111u, 16);
    const Bytes dds = MakeDds(4, 4, 1, Argb8888(), kDdsCube, payload);
    GfxCubeTexture* cube = nullptr;
    GfxImageInfo info;
    ASSERT_EQ(GfxCreateCubeTextureFromFileInMemoryEx(device, dds.data(), uint32_t(dds.size()), GFX_DEFAULT, 1, 0,
                                                     GFXFMT_UNKNOWN, GFXPOOL_MANAGED, GFX_DEFAULT, kTriangleDither,
                                                     0, &info, nullptr, &cube),
              S_OK);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetFaceCount(), 6u);
    EXPECT_EQ(cube->GetLevelCount(), 1u);
    EXPECT_EQ(info.ResourceType, GFXRTYPE_CUBETEXTURE);
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(Texels(cube, face, 0)[5], 0xFF000000u | (face + 1) * 0x111111u) << face;
    cube->Release();

    // The same file as a 2D texture takes the first face; a 2D file is no cube.
    GfxTexture* flat = Load(dds, 1);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(Texels(flat, 0, 0)[0], 0xFF111111u);
    flat->Release();
    const Bytes tga = MakeTga(2, 2, FourColours(), true, false);
    g_reports.clear();
    EXPECT_TRUE(FAILED(GfxCreateCubeTextureFromFileInMemoryEx(device, tga.data(), uint32_t(tga.size()), GFX_DEFAULT,
                                                              GFX_DEFAULT, 0, GFXFMT_UNKNOWN, GFXPOOL_MANAGED,
                                                              GFX_DEFAULT, kTriangleDither, 0, nullptr, nullptr,
                                                              &cube)));
    EXPECT_EQ(cube, nullptr);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(TextureLoadTest, BadFilesFailWithOneReportAndNoTexture)
{
    const Bytes tga = MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u), false, true);
    const Bytes cases[] = {
        Bytes(tga.begin(), tga.end() - 1),
        Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
        MakeDds(4, 4, 1, DxtFormat("DXT1"), 0, Bytes(8), 64),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        g_reports.clear();
        GfxTexture* t = reinterpret_cast<GfxTexture*>(this); // must be cleared
        EXPECT_TRUE(FAILED(GfxCreateTextureFromFileInMemoryEx(
            device, cases[i].data(), uint32_t(cases[i].size()), GFX_DEFAULT, GFX_DEFAULT, GFX_DEFAULT, 0,
            GFXFMT_UNKNOWN, GFXPOOL_MANAGED, GFX_DEFAULT, kTriangleDither, 0, nullptr, nullptr, &t)));
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(g_reports.size(), 1u);
    }
    EXPECT_EQ(device->GetLiveResourceCount(GFXPOOL_MANAGED), 0u);
}

TEST_F(TextureLoadTest, ImageInformationGivesTheSourceSize)
{
    std::vector<uint8_t> rgb(12 * 5 * 3, 99);
    const Bytes jpg = MakeJpg(12, 5, rgb);
    GfxImageInfo info;
    ASSERT_EQ(GfxGetImageInfoFromFileInMemory(jpg.data(), uint32_t(jpg.size()), &info), S_OK);
    EXPECT_EQ(info.Width, 12u);
    EXPECT_EQ(info.Height, 5u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.ImageFileFormat, GFXIFF_JPG);

    const Bytes junk(64, 0x11);
    EXPECT_TRUE(FAILED(GfxGetImageInfoFromFileInMemory(junk.data(), uint32_t(junk.size()), &info)));
    EXPECT_EQ(g_reports.size(), 1u);
}
