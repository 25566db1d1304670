// Image decoding without a device: our TGA reader, JPG through libjpeg-turbo,
// PNG through libpng, our BMP reader, our DDS
// reader with its DXT decoders, sniffing by content and the CPU mip chain.
#include "platform/gfx/image/DdsReader.h"
#include "platform/gfx/image/DxtDecoder.h"
#include "platform/gfx/image/ImageDecoder.h"
#include "platform/gfx/image/MipBuilder.h"
#include "platform/gfx/image/TgaWriter.h"

#include "platform/image_fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

using namespace fixtures;

namespace
{

GfxImage Decode(const Bytes& bytes)
{
    GfxImage image;
    std::string error;
    EXPECT_TRUE(GfxDecodeImage(bytes.data(), bytes.size(), &image, &error)) << error;
    return image;
}

int Channel(uint32_t texel, int shift) { return int((texel >> shift) & 0xFF); }

// The file decodes to one surface of exactly these texels.
void ExpectTexels(const Bytes& file, const std::vector<uint32_t>& texels, bool alpha)
{
    GfxImage image = Decode(file);
    ASSERT_EQ(image.Faces.size(), 1u);
    EXPECT_EQ(image.Faces[0][0].Pixels, texels);
    EXPECT_EQ(image.Header.HasAlpha, alpha);
}

} // namespace

struct TgaCase
{
    bool topOrigin;
    bool rle;
    int bits;
};

class TgaDecode : public ::testing::TestWithParam<TgaCase>
{
};

TEST_P(TgaDecode, FourColoursLandTopDown)
{
    const TgaCase c = GetParam();
    const auto colours = FourColours();
    GfxImage image = Decode(MakeTga(2, 2, colours, c.topOrigin, c.rle, c.bits));
    ASSERT_EQ(image.Faces.size(), 1u);
    ASSERT_EQ(image.Faces[0].size(), 1u);
    const GfxImageSurface& s = image.Faces[0][0];
    ASSERT_EQ(s.Width, 2u);
    ASSERT_EQ(s.Height, 2u);
    for (int i = 0; i < 4; ++i) {
        const uint32_t expected = c.bits == 32 ? colours[i] : (colours[i] | 0xFF000000u);
        EXPECT_EQ(s.Pixels[i], expected) << "texel " << i;
    }
    EXPECT_EQ(image.Header.HasAlpha, c.bits == 32);
    EXPECT_EQ(image.Header.FileFormat, GFXIFF_TGA);
    EXPECT_EQ(image.Header.SourceFormat, c.bits == 32 ? GfxImageFormatCode::A8R8G8B8 : GfxImageFormatCode::R8G8B8);
}

INSTANTIATE_TEST_SUITE_P(Origins, TgaDecode,
                         ::testing::Values(TgaCase{false, false, 32}, TgaCase{true, false, 32}, TgaCase{false, true, 32},
                                           TgaCase{true, true, 32}, TgaCase{false, false, 24},
                                           TgaCase{true, true, 24}));

TEST(ImageDecode, RunLengthTgaSpansRows)
{
    // 5x3 with long runs: a run packet reaching the end of a row.
    std::vector<uint32_t> argb(15, 0xFF102030u);
    argb[7] = 0xFFABCDEFu;
    GfxImage image = Decode(MakeTga(5, 3, argb, false, true));
    ASSERT_EQ(image.Faces[0][0].Pixels.size(), 15u);
    EXPECT_EQ(image.Faces[0][0].Pixels, argb);
}

TEST(ImageDecode, WrittenTgaReadsBackTexelForTexel)
{
    // 3x2, every texel different, alpha included; written top row first.
    const std::vector<uint32_t> argb = {0xFF102030u, 0x80405060u, 0x00708090u,
                                        0xFFA0B0C0u, 0x7FD0E0F0u, 0x01020304u};
    const std::vector<uint8_t> file = GfxTgaBytes(3, 2, argb);
    ASSERT_EQ(file.size(), 18u + 6u * 4u);
    EXPECT_EQ(file[2], 2) << "uncompressed true colour";
    EXPECT_EQ(file[12] | file[13] << 8, 3);
    EXPECT_EQ(file[14] | file[15] << 8, 2);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 0x28) << "8 alpha bits, top row first";
    EXPECT_EQ(file[18], 0x30) << "blue first";
    EXPECT_EQ(file[21], 0xFF) << "alpha last";
    ExpectTexels(Bytes(file.begin(), file.end()), argb, true);
    // Nothing to write gives nothing.
    EXPECT_TRUE(GfxTgaBytes(0, 2, {}).empty());
    EXPECT_TRUE(GfxTgaBytes(3, 2, {1, 2, 3}).empty()) << "fewer texels than the size";
}

TEST(ImageDecode, JpgPngBmpLoad)
{
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 40;
        rgb[i + 2] = 90;
    }
    struct Case
    {
        Bytes file;
        GfxImageFileFormat format;
        int tolerance;
    };
    const Case cases[] = {
        {MakeJpg(8, 8, rgb), GFXIFF_JPG, 6},
        {MakePng(8, 8, 3, rgb), GFXIFF_PNG, 0},
        {MakeBmp(8, 8, rgb), GFXIFF_BMP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        GfxImage image = Decode(c.file);
        ASSERT_EQ(image.Faces.size(), 1u);
        const GfxImageSurface& s = image.Faces[0][0];
        EXPECT_EQ(s.Width, 8u);
        EXPECT_EQ(s.Height, 8u);
        EXPECT_EQ(image.Header.FileFormat, c.format);
        EXPECT_FALSE(image.Header.HasAlpha);
        for (uint32_t texel : s.Pixels) {
            EXPECT_EQ(Channel(texel, 24), 255);
            EXPECT_NEAR(Channel(texel, 16), 200, c.tolerance);
            EXPECT_NEAR(Channel(texel, 8), 40, c.tolerance);
            EXPECT_NEAR(Channel(texel, 0), 90, c.tolerance);
        }
    }
}

TEST(ImageDecode, PngAlphaIsKept)
{
    std::vector<uint8_t> rgba = {10, 20, 30, 40, 50, 60, 70, 255};
    GfxImage image = Decode(MakePng(2, 1, 4, rgba));
    EXPECT_TRUE(image.Header.HasAlpha);
    EXPECT_EQ(image.Faces[0][0].Pixels[0], 0x280A141Eu);
    EXPECT_EQ(image.Faces[0][0].Pixels[1], 0xFF323C46u);
}

TEST(ImageDecode, SniffsByContentNotName)
{
    std::vector<uint8_t> rgb(4 * 3, 128);
    struct Case
    {
        Bytes bytes;
        bool known;
        GfxImageFileFormat format;
    };
    const Case cases[] = {
        {MakeDds(4, 4, 1, DxtFormat("DXT1"), 0, Bytes(8)), true, GFXIFF_DDS},
        {MakeJpg(2, 2, rgb), true, GFXIFF_JPG},
        {MakePng(2, 2, 3, rgb), true, GFXIFF_PNG},
        {MakeBmp(2, 2, rgb), true, GFXIFF_BMP},
        {MakeTga(2, 2, FourColours(), false, false), true, GFXIFF_TGA},
        {Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, GFXIFF_BMP},
        {Bytes(40, 0), false, GFXIFF_BMP},
        {Bytes{}, false, GFXIFF_BMP},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        GfxImageFileFormat format = GFXIFF_BMP;
        EXPECT_EQ(GfxSniffImageFormat(cases[i].bytes.data(), cases[i].bytes.size(), &format), cases[i].known);
        if (cases[i].known) {
            EXPECT_EQ(format, cases[i].format);
        }
    }
}

TEST(ImageDecode, HeaderGivesSourceSizeWithoutDecoding)
{
    std::vector<uint32_t> argb(6 * 3, 0xFF00FF00u);
    const Bytes tga = MakeTga(6, 3, argb, false, false, 24);
    GfxImageHeader header;
    std::string error;
    ASSERT_TRUE(GfxReadImageHeader(tga.data(), tga.size(), &header, &error)) << error;
    EXPECT_EQ(header.Width, 6u);
    EXPECT_EQ(header.Height, 3u);
    EXPECT_EQ(header.MipLevels, 1u);
    EXPECT_EQ(header.SourceFormat, GfxImageFormatCode::R8G8B8);

    Bytes payload;
    AppendArgb(payload, 0xFF000000u, 16 * 8 + 8 * 4 + 4 * 2 + 2 + 1);
    const Bytes dds = MakeDds(16, 8, 5, Argb8888(), 0, payload);
    ASSERT_TRUE(GfxReadImageHeader(dds.data(), dds.size(), &header, &error)) << error;
    EXPECT_EQ(header.Width, 16u);
    EXPECT_EQ(header.Height, 8u);
    EXPECT_EQ(header.MipLevels, 5u);
    EXPECT_EQ(header.FileFormat, GFXIFF_DDS);
}

TEST(ImageDecode, TruncatedFilesFailWithAReason)
{
    std::vector<uint8_t> rgb(8 * 8 * 3, 77);
    const Bytes files[] = {
        MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF123456u), false, false),
        MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF123456u), true, true),
        MakeJpg(8, 8, rgb),
        MakePng(8, 8, 3, rgb),
        MakeBmp(8, 8, rgb),
        MakeDds(4, 4, 1, DxtFormat("DXT5"), 0, Bytes(16)),
    };
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(i);
        const Bytes cut(files[i].begin(), files[i].begin() + files[i].size() / 2);
        GfxImage image;
        std::string error;
        EXPECT_FALSE(GfxDecodeImage(cut.data(), cut.size(), &image, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ImageDecode, AbsurdSizesAreRefused)
{
    // A TGA header claiming 60000x60000 with almost no data.
    Bytes tga = MakeTga(1, 1, {0xFF000000u}, false, false);
    tga[12] = 0x60, tga[13] = 0xEA, tga[14] = 0x60, tga[15] = 0xEA;
    GfxImage image;
    std::string error;
    EXPECT_FALSE(GfxDecodeImage(tga.data(), tga.size(), &image, &error));

    const Bytes dds = MakeDds(100000, 4, 1, DxtFormat("DXT1"), 0, Bytes(64));
    EXPECT_FALSE(GfxDecodeImage(dds.data(), dds.size(), &image, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

// libpng writes the PNG kinds stb cannot: 16-bit samples keep their high
// byte, a palette's transparency becomes alpha, grey expands to all three
// channels; no gamma correction changes a value.
TEST(ImageDecode, PngColourTypesAndDepthsGiveTheirColours)
{
    auto write = [](uint32_t format, uint32_t width, const void* pixels, const void* colormap, uint32_t entries) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = 1;
        image.format = format;
        image.colormap_entries = entries;
        png_alloc_size_t size = 0;
        EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap));
        Bytes out(size);
        EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap));
        out.resize(size);
        return out;
    };
    const uint16_t rgba16[] = {0x1234, 0xABCD, 0x00FF, 0xFFFF}; // opaque: libpng premultiplies linear input
    const uint8_t greyAlpha[] = {200, 50, 7, 255};
    const uint8_t palette[] = {255, 0, 0, 255, 0, 0, 255, 128}; // RGBA entries
    const uint8_t indices[] = {1, 0};
    const struct
    {
        const char* what;
        Bytes file;
        std::vector<uint32_t> texels;
        bool alpha;
    } cases[] = {
        {"16-bit RGBA", write(PNG_FORMAT_LINEAR_RGB_ALPHA, 1, rgba16, nullptr, 0), {0xFF12AB00u}, true},
        {"grey and alpha", write(PNG_FORMAT_GA, 2, greyAlpha, nullptr, 0), {0x32C8C8C8u, 0xFF070707u}, true},
        {"palette with transparency", write(PNG_FORMAT_RGBA_COLORMAP, 2, indices, palette, 2),
         {0x800000FFu, 0xFFFF0000u}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectTexels(c.file, c.texels, c.alpha);
    }
}

namespace
{
// A BMP of the given header size and depth: masks (for bit fields, after a
// 40-byte header or inside a longer one), a palette of BGRX entries, and the
// rows as stored (each padded to 4 bytes by the caller).
Bytes MakeBmpFile(uint32_t infoSize, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                  std::vector<uint32_t> masks, std::vector<uint32_t> palette, const Bytes& rows)
{
    Bytes out;
    auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const uint32_t masksAfter = infoSize == 40 && compression == 3 ? 12 : 0;
    const uint32_t paletteBytes = uint32_t(palette.size()) * (infoSize == 12 ? 3 : 4);
    const uint32_t offset = 14 + infoSize + masksAfter + paletteBytes;
    out.push_back('B'), out.push_back('M');
    u32(offset + uint32_t(rows.size())), u32(0), u32(offset);
    u32(infoSize);
    if (infoSize == 12) {
        u16(uint32_t(width)), u16(uint32_t(height)), u16(1), u16(bits);
    } else {
        u32(uint32_t(width)), u32(uint32_t(height)), u16(1), u16(bits), u32(compression), u32(uint32_t(rows.size()));
        u32(2835), u32(2835), u32(uint32_t(palette.size())), u32(0);
        masks.resize(infoSize > 40 ? (infoSize - 40) / 4 : masksAfter / 4);
        for (uint32_t m : masks)
            u32(m);
    }
    for (uint32_t entry : palette) {
        out.push_back(uint8_t(entry)), out.push_back(uint8_t(entry >> 8)), out.push_back(uint8_t(entry >> 16));
        if (infoSize != 12)
            out.push_back(0);
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}
} // namespace

// Every depth and header our BMP reader takes, 2x2 (the first stored row is
// the bottom one unless the height is negative): the texels come out top-down
// in A8R8G8B8.
TEST(ImageDecode, BmpDepthsHeadersAndMasks)
{
    const std::vector<uint32_t> palette = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu}; // red, green, blue, white
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    const struct
    {
        const char* what;
        Bytes file;
        std::vector<uint32_t> texels; // top row first
        bool alpha;
    } cases[] = {
        {"1-bit palette", MakeBmpFile(40, 2, 2, 1, 0, {}, {0x00FF0000u, 0x00FFFFFFu}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}),
         {white, red, red, white}, false},
        {"4-bit palette", MakeBmpFile(40, 2, 2, 4, 0, {}, palette, {0x01, 0, 0, 0, 0x23, 0, 0, 0}),
         {blue, white, red, green}, false},
        {"8-bit palette, index past it reads black",
         MakeBmpFile(40, 2, 2, 8, 0, {}, palette, {3, 9, 0, 0, 0, 1, 0, 0}), {red, green, white, 0xFF000000u}, false},
        {"8-bit palette, core header", MakeBmpFile(12, 2, 2, 8, 0, {}, palette, {0, 1, 0, 0, 2, 3, 0, 0}),
         {blue, white, red, green}, false},
        {"16-bit 5-5-5", MakeBmpFile(40, 2, 2, 16, 0, {}, {}, {0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F}),
         {red, white, blue, green}, false},
        {"16-bit 5-6-5 bit fields",
         MakeBmpFile(40, 2, 2, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84}),
         {blue, 0xFF848284u, red, green}, false},
        {"24-bit, core header",
         MakeBmpFile(12, 2, 2, 24, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}),
         {blue, white, red, green}, false},
        {"24-bit, top-down",
         MakeBmpFile(40, 2, -2, 24, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}),
         {red, green, blue, white}, false},
        {"32-bit with alpha", MakeBmpFile(40, 2, 1, 32, 0, {}, {}, {0, 0, 255, 128, 255, 0, 0, 0}),
         {0x80FF0000u, 0x000000FFu}, true},
        {"32-bit with all alpha zero is opaque", MakeBmpFile(40, 2, 1, 32, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0}),
         {red, blue}, true},
        {"32-bit bit fields in a 56-byte header",
         MakeBmpFile(56, 1, 1, 32, 3, {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u}, {}, {0x11, 0x22, 0x33, 0x44}),
         {0x44112233u}, true},
        {"32-bit bit fields in a 124-byte header, no alpha mask",
         MakeBmpFile(124, 1, 1, 32, 3, {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0}, {}, {0x11, 0x22, 0x33, 0x44}),
         {0xFF332211u}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectTexels(c.file, c.texels, c.alpha);
        // Every byte counts: the file one byte short fails.
        const Bytes cut(c.file.begin(), c.file.end() - 1);
        GfxImage none;
        std::string error;
        EXPECT_FALSE(GfxDecodeImage(cut.data(), cut.size(), &none, &error));
    }
    // Bit fields that overlap or leave a colour out are refused.
    for (const std::vector<uint32_t>& masks :
         {std::vector<uint32_t>{0xF800, 0xF800, 0x001F}, {0xF800, 0x07E0, 0}, {0xF0F0, 0x0F00, 0x000F}}) {
        const Bytes file = MakeBmpFile(40, 1, 1, 16, 3, masks, {}, {0, 0, 0, 0});
        GfxImage none;
        std::string error;
        EXPECT_FALSE(GfxDecodeImage(file.data(), file.size(), &none, &error));
        EXPECT_NE(error.find("bit fields"), std::string::npos) << error;
    }
}

// Inputs that broke earlier JPEG decoders, and BMP headers whose texels or
// palette would lie outside the data or in a form we do not read: each fails
// with a reason.
TEST(ImageDecode, HostileFilesFailCleanly)
{
    std::vector<uint8_t> rgb(8 * 8 * 3, 120);
    const Bytes jpg = MakeJpg(8, 8, rgb);
    // The scan names DC table 2 and AC table 3, which no DHT defines.
    Bytes undefinedTable = jpg;
    for (size_t i = 0; i + 5 < undefinedTable.size(); ++i)
        if (undefinedTable[i] == 0xFF && undefinedTable[i + 1] == 0xDA) {
            for (int c = 0; c < undefinedTable[i + 4]; ++c)
                undefinedTable[i + 6 + 2 * c] = 0x23;
            break;
        }
    // A DHT whose 16 counts add up to more than 256 codes.
    Bytes countsOverflow = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
    countsOverflow.insert(countsOverflow.end(), 16, 0xFF);
    // Entropy data cut inside the scan (the EOI is put back).
    Bytes cutScan(jpg.begin(), jpg.end() - 40);
    cutScan.push_back(0xFF), cutScan.push_back(0xD9);

    const Bytes bmp = MakeBmp(8, 8, rgb);
    using Patch = std::pair<size_t, std::vector<uint8_t>>;
    auto bmpWith = [&](std::initializer_list<Patch> patches) {
        Bytes out = bmp;
        for (const auto& [at, bytes] : patches)
            std::copy(bytes.begin(), bytes.end(), out.begin() + at);
        return out;
    };
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"jpeg huffman counts, cut short", {0xFF, 0xD8, 0xFF, 0xC4, 0xA2, 0x00, 0x00, 0xE4, 0xDF}},
        {"jpeg huffman counts over 256", countsOverflow},
        {"jpeg scan with an undefined huffman table", undefinedTable},
        {"jpeg scan cut short", cutScan},
        {"bmp texels start inside the header", bmpWith({{10, {20, 0, 0, 0}}})},
        {"bmp with two planes", bmpWith({{26, {2, 0}}})},
        {"bmp run-length compressed", bmpWith({{30, {1, 0, 0, 0}}})},
        {"bmp palette of 4096 entries", bmpWith({{28, {8, 0}}, {46, {0x00, 0x10, 0, 0}}})},
        {"bmp unknown header size", bmpWith({{14, {41, 0, 0, 0}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GfxImage image;
        std::string error;
        EXPECT_FALSE(GfxDecodeImage(c.file.data(), c.file.size(), &image, &error));
        EXPECT_FALSE(error.empty());
    }
}

// --- DXT blocks ---------------------------------------------------------

TEST(DxtDecode, Dxt1FourColourAndThreeColourModes)
{
    // Rows of indices 0,1,2,3 in both blocks.
    const uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}; // red > blue
    const uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4}; // blue <= red
    uint32_t texels[16];
    GfxDecodeDxt1Block(fourColour, texels);
    const uint32_t four[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i], four[i % 4]) << i;
    GfxDecodeDxt1Block(threeColour, texels);
    const uint32_t three[4] = {0xFF0000FFu, 0xFFFF0000u, 0xFF7F007Fu, 0x00000000u};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i], three[i % 4]) << i;
}

TEST(DxtDecode, Expand565ReplicatesHighBits)
{
    EXPECT_EQ(GfxExpand565(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(GfxExpand565(0x0000), 0xFF000000u);
    EXPECT_EQ(GfxExpand565(0x8410), 0xFF848284u); // 10000 100000 10000
}

TEST(DxtDecode, Dxt3ExplicitAlpha)
{
    uint8_t block[16] = {};
    for (int i = 0; i < 8; ++i)
        block[i] = uint8_t((2 * i) | (2 * i + 1) << 4); // texel i has alpha nibble i
    block[8] = 0xFF, block[9] = 0xFF;                   // white
    uint32_t texels[16];
    GfxDecodeDxt3Block(block, texels);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i], uint32_t(i * 17) << 24 | 0xFFFFFFu) << i;
}

TEST(DxtDecode, Dxt5AlphaInterpolation)
{
    struct Case
    {
        uint8_t a0, a1;
        uint32_t expected[8];
    };
    const Case cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    for (const Case& c : cases) {
        uint8_t block[16] = {};
        block[0] = c.a0, block[1] = c.a1;
        // Texel i uses alpha index i % 8: 3-bit indices 0..7, twice.
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i)
            bits |= uint64_t(i % 8) << (3 * i);
        for (int i = 0; i < 6; ++i)
            block[2 + i] = uint8_t(bits >> (8 * i));
        uint32_t texels[16];
        GfxDecodeDxt5Block(block, texels);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(texels[i] >> 24, c.expected[i % 8]) << "a0=" << int(c.a0) << " texel " << i;
    }
}

// --- DDS files ----------------------------------------------------------

TEST(DdsRead, Dxt1BlockFileDecodesToItsColours)
{
    const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    GfxImage image = Decode(MakeDds(4, 4, 1, DxtFormat("DXT1"), 0, block));
    ASSERT_EQ(image.Faces.size(), 1u);
    const auto& px = image.Faces[0][0].Pixels;
    ASSERT_EQ(px.size(), 16u);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[14], 0xFFAA0055u);
    EXPECT_EQ(px[15], 0xFF5500AAu);
    EXPECT_EQ(image.Header.SourceFormat, GfxImageFormatCode::DXT1);
}

TEST(DdsRead, SmallerThanABlockKeepsTheTopLeft)
{
    const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    GfxImage image = Decode(MakeDds(2, 1, 1, DxtFormat("DXT1"), 0, block));
    EXPECT_EQ(image.Faces[0][0].Pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
}

TEST(DdsRead, MipChainLevelsHaveHalvingSizes)
{
    Bytes payload;
    const uint32_t colours[4] = {0xFF110000u, 0xFF002200u, 0xFF000033u, 0xFF444444u};
    const uint32_t sides[4] = {8, 4, 2, 1};
    for (int level = 0; level < 4; ++level)
        AppendArgb(payload, colours[level], sides[level] * sides[level]);
    GfxImage image = Decode(MakeDds(8, 8, 4, Argb8888(), 0, payload));
    ASSERT_EQ(image.Faces[0].size(), 4u);
    for (int level = 0; level < 4; ++level) {
        EXPECT_EQ(image.Faces[0][level].Width, sides[level]);
        EXPECT_EQ(image.Faces[0][level].Pixels.front(), colours[level]);
        EXPECT_EQ(image.Faces[0][level].Pixels.back(), colours[level]);
    }
}

TEST(DdsRead, CubeHasSixFacesInOrder)
{
    Bytes payload;
    for (uint32_t face = 0; face < 6; ++face)
        AppendArgb(payload, 0xFF000000u | face * 0x101010u, 4);
    GfxImage image = Decode(MakeDds(2, 2, 1, Argb8888(), kDdsCube, payload));
    ASSERT_EQ(image.Faces.size(), 6u);
    EXPECT_EQ(image.Header.Faces, 6u);
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(image.Faces[face][0].Pixels[3], 0xFF000000u | face * 0x101010u) << face;
}

TEST(DdsRead, MaskedFormats)
{
    struct Case
    {
        const char* name;
        DdsFormat format;
        Bytes texel;
        uint32_t expected;
        uint32_t code;
    };
    const Case cases[] = {
        {"R5G6B5", {kDdsRgb, 0, 16, {0xF800, 0x7E0, 0x1F, 0}}, {0x1F, 0xF8}, 0xFFFF00FFu, GfxImageFormatCode::R5G6B5},
        {"A1R5G5B5", {kDdsRgb | kDdsAlphaPixels, 0, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}}, {0xE0, 0x03},
         0x0000FF00u, GfxImageFormatCode::A1R5G5B5},
        {"A4R4G4B4", {kDdsRgb | kDdsAlphaPixels, 0, 16, {0xF00, 0xF0, 0xF, 0xF000}}, {0x4F, 0x8F},
         0x88FF44FFu, GfxImageFormatCode::A4R4G4B4},
        {"X8R8G8B8", {kDdsRgb, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0}}, {1, 2, 3, 4}, 0xFF030201u,
         GfxImageFormatCode::X8R8G8B8},
        {"A8B8G8R8", {kDdsRgb | kDdsAlphaPixels, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}}, {1, 2, 3, 4},
         0x04010203u, GfxImageFormatCode::A8B8G8R8},
        {"R8G8B8", {kDdsRgb, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}}, {9, 8, 7}, 0xFF070809u, GfxImageFormatCode::R8G8B8},
        {"L8", {kDdsLuminance, 0, 8, {0xFF, 0, 0, 0}}, {0x5A}, 0xFF5A5A5Au, GfxImageFormatCode::L8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GfxImage image = Decode(MakeDds(1, 1, 1, c.format, 0, c.texel));
        ASSERT_EQ(image.Faces.size(), 1u);
        EXPECT_EQ(image.Faces[0][0].Pixels[0], c.expected);
        EXPECT_EQ(image.Header.SourceFormat, c.code);
    }
}

TEST(DdsRead, BadHeadersFailCleanly)
{
    const Bytes block8(8, 0);
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"header size field", MakeDds(4, 4, 1, DxtFormat("DXT1"), 0, block8, 100)},
        {"zero width", MakeDds(0, 4, 1, DxtFormat("DXT1"), 0, block8)},
        {"too many mips", MakeDds(4, 4, 9, DxtFormat("DXT1"), 0, Bytes(64))},
        {"unknown four cc", MakeDds(4, 4, 1, DxtFormat("ATI2"), 0, Bytes(16))},
        {"cube missing faces", MakeDds(4, 4, 1, DxtFormat("DXT1"), 0x200 | 0x400, Bytes(48))},
        {"cube not square", MakeDds(8, 4, 1, DxtFormat("DXT1"), kDdsCube, Bytes(6 * 16))},
        {"volume", MakeDds(4, 4, 1, DxtFormat("DXT1"), 0x200000, block8)},
        {"odd bit count", MakeDds(1, 1, 1, DdsFormat{kDdsRgb, 0, 12, {0xF00, 0xF0, 0xF, 0}}, 0, Bytes(4))},
        {"no masks", MakeDds(1, 1, 1, DdsFormat{kDdsRgb, 0, 32, {}}, 0, Bytes(4))},
        {"missing cube face data", MakeDds(4, 4, 1, DxtFormat("DXT1"), kDdsCube, Bytes(5 * 8))},
        {"missing mip data", MakeDds(8, 8, 4, Argb8888(), 0, Bytes(4 * (64 + 16 + 4)))},
        {"header cut short", Bytes{'D', 'D', 'S', ' ', 124, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GfxImage image;
        std::string error;
        EXPECT_FALSE(GfxDecodeImage(c.file.data(), c.file.size(), &image, &error));
        EXPECT_NE(error.find("DDS"), std::string::npos) << error;
    }
}

// --- mip chains ---------------------------------------------------------

TEST(MipBuild, FullCountTable)
{
    const struct
    {
        uint32_t w, h, count;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {256, 256, 9}, {256, 64, 9}, {5, 3, 3}, {1, 9, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(GfxFullMipCount(c.w, c.h), c.count) << c.w << "x" << c.h;
}

TEST(MipBuild, BoxAverageAndOddEdges)
{
    GfxImageSurface top;
    top.Width = 4;
    top.Height = 2;
    top.Pixels = {0xFF000000u, 0xFF000004u, 0x00080000u, 0x00080000u,
                  0xFF000000u, 0xFF000004u, 0x00000800u, 0x00000800u};
    std::vector<GfxImageSurface> levels = {top};
    GfxCompleteMipChain(levels, 100);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[1].Width, 2u);
    EXPECT_EQ(levels[1].Height, 1u);
    EXPECT_EQ(levels[1].Pixels, (std::vector<uint32_t>{0xFF000002u, 0x00040400u}));
    EXPECT_EQ(levels[2].Width, 1u);
    // The single column of a 1-wide level is averaged with itself.
    EXPECT_EQ(levels[2].Pixels, (std::vector<uint32_t>{0x80020201u}));

    GfxCompleteMipChain(levels, 1);
    EXPECT_EQ(levels.size(), 1u);
}
