// Textures from files sampled in a headless GL frame: orientation of TGA in
// both origins and run-length, the level SetLOD selects, and StretchRect
// (a shrink by four weighs every texel it covers alike).
#include "platform/gfx/image/TextureLoader.h"

#include "platform/image_fixtures.h"
#include "platform/image_gl_fixture.h"

using namespace fixtures;

namespace
{

class TextureGLTest : public HeadlessGLTest
{
protected:
    GfxTexture* Load(const Bytes& file, uint32_t mips)
    {
        GfxTexture* t = nullptr;
        EXPECT_EQ(GfxCreateTextureFromFileInMemoryEx(device, file.data(), uint32_t(file.size()), GFX_DEFAULT,
                                                     GFX_DEFAULT, mips, 0, GFXFMT_UNKNOWN, GFXPOOL_MANAGED,
                                                     GFX_DEFAULT, GFX_FILTER_TRIANGLE | GFX_FILTER_DITHER, 0, nullptr,
                                                     nullptr, &t),
                  S_OK);
        return t;
    }
};

} // namespace

TEST_F(TextureGLTest, FourColourTgaSamplesTopDownInEveryEncoding)
{
    const auto colours = FourColours(); // red, green / blue, white
    const struct
    {
        bool top, rle;
        int bits;
    } cases[] = {{false, false, 32}, {true, false, 32}, {false, true, 32}, {true, true, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " rle " << c.rle << " bits " << c.bits);
        GfxTexture* t = Load(MakeTga(2, 2, colours, c.top, c.rle, c.bits), 1);
        ASSERT_NE(t, nullptr);
        TexturedQuadStates(t);
        const auto pixels = DrawQuad();
        // Each texel covers a 2x2 block of the 4x4 target.
        EXPECT_EQ(Rgb(pixels[0]), 0xFF0000u);
        EXPECT_EQ(Rgb(pixels[3]), 0x00FF00u);
        EXPECT_EQ(Rgb(pixels[12]), 0x0000FFu);
        EXPECT_EQ(Rgb(pixels[15]), 0xFFFFFFu);
        device->SetTexture(0, nullptr);
        t->Release();
    }
}

TEST_F(TextureGLTest, SetLodChangesTheSampledLevel)
{
    // A 4x4 file whose three levels have their own colours.
    Bytes payload;
    AppendArgb(payload, 0xFFFF0000u, 16);
    AppendArgb(payload, 0xFF00FF00u, 4);
    AppendArgb(payload, 0xFF0000FFu, 1);
    GfxTexture* t = Load(MakeDds(4, 4, 3, Argb8888(), 0, payload), GFX_DEFAULT);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    TexturedQuadStates(t);
    const uint32_t expected[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x0000FFu};
    for (uint32_t lod = 0; lod < 4; ++lod) {
        SCOPED_TRACE(lod);
        t->SetLOD(lod);
        const auto pixels = DrawQuad();
        EXPECT_EQ(Rgb(pixels[5]), expected[lod]);
    }
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(TextureGLTest, StretchRectScalesATarget)
{
    // Left half red, right half blue on the back buffer.
    const GfxClearRect left{0, 0, int32_t(kSize / 2), int32_t(kSize)};
    const GfxClearRect right{int32_t(kSize / 2), 0, int32_t(kSize), int32_t(kSize)};
    ASSERT_EQ(device->Clear(1, &left, GFXCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), S_OK);
    ASSERT_EQ(device->Clear(1, &right, GFXCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), S_OK);

    GfxTexture* small = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &small), S_OK);
    GfxSurface* smallSurface = nullptr;
    GfxSurface* back = nullptr;
    ASSERT_EQ(small->GetSurfaceLevel(0, &smallSurface), S_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, GFXBACKBUFFER_TYPE_MONO, &back), S_OK);

    ASSERT_EQ(device->StretchRect(back, nullptr, smallSurface, nullptr, GFXTEXF_LINEAR), S_OK);
    std::vector<uint32_t> argb;
    ASSERT_EQ(device->ReadSurface(smallSurface, argb), S_OK);
    ASSERT_EQ(argb.size(), 4u);
    EXPECT_EQ(Rgb(argb[0]), 0xFF0000u);
    EXPECT_EQ(Rgb(argb[1]), 0x0000FFu);
    EXPECT_EQ(Rgb(argb[2]), 0xFF0000u);
    EXPECT_EQ(Rgb(argb[3]), 0x0000FFu);

    // And back up, after the back buffer was cleared green.
    ASSERT_EQ(device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
    ASSERT_EQ(device->StretchRect(smallSurface, nullptr, back, nullptr, GFXTEXF_POINT), S_OK);
    const auto pixels = ReadBack();
    EXPECT_EQ(Rgb(pixels[0]), 0xFF0000u);
    EXPECT_EQ(Rgb(pixels[kSize - 1]), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels[kSize * kSize - 1]), 0x0000FFu);

    back->Release();
    smallSurface->Release();
    small->Release();
}

TEST_F(TextureGLTest, AShrinkToAQuarterWeighsEveryTexelItCoversAlike)
{
    // One white texel on black, in each place of the 4 x 4 back buffer in
    // turn, shrunk into a single pixel: a sixteenth of white, wherever it is.
    GfxTexture* one = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &one), S_OK);
    GfxSurface* oneSurface = nullptr;
    GfxSurface* back = nullptr;
    ASSERT_EQ(one->GetSurfaceLevel(0, &oneSurface), S_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, GFXBACKBUFFER_TYPE_MONO, &back), S_OK);
    for (int32_t y = 0; y < int32_t(kSize); ++y)
        for (int32_t x = 0; x < int32_t(kSize); ++x) {
            SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
            ASSERT_EQ(device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000u, 1.0f, 0), S_OK);
            const GfxClearRect texel{x, y, x + 1, y + 1};
            ASSERT_EQ(device->Clear(1, &texel, GFXCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), S_OK);
            ASSERT_EQ(device->StretchRect(back, nullptr, oneSurface, nullptr, GFXTEXF_LINEAR), S_OK);
            std::vector<uint32_t> argb;
            ASSERT_EQ(device->ReadSurface(oneSurface, argb), S_OK);
            ASSERT_EQ(argb.size(), 1u);
            const int green = int((argb[0] >> 8) & 0xFF);
            EXPECT_NEAR(green, 255 / 16, 1);
        }
    back->Release();
    oneSurface->Release();
    one->Release();
}
