// The RIFF WAVE reader over crafted files: good ones with extra chunks and
// pad bytes, files cut at every byte, sizes past the end, bad formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/RiffWave.h"

namespace
{
using Bytes = std::vector<uint8_t>;

void Put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// One chunk: tag, the size it claims (its body's length unless given), the
// body and a pad byte after an odd body.
Bytes Chunk(const char* tag, const Bytes& body, int64_t claimed = -1)
{
    Bytes out(tag, tag + 4);
    Put32(out, claimed < 0 ? uint32_t(body.size()) : uint32_t(claimed));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1u)
        out.push_back(0);
    return out;
}

Bytes Riff(const std::vector<Bytes>& chunks, int64_t claimed = -1, const char* form = "WAVE")
{
    Bytes body(form, form + 4);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body, claimed);
}

// The 16 bytes every format has.
Bytes FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    const uint16_t align = uint16_t(channels * (bits / 8));
    Bytes out = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(channels), uint8_t(channels >> 8)};
    Put32(out, rate);
    Put32(out, rate * align);
    out.insert(out.end(), {uint8_t(align), uint8_t(align >> 8), uint8_t(bits), uint8_t(bits >> 8)});
    return out;
}

Bytes Pcm16() { return Chunk("fmt ", FormatBody(1, 1, 22050, 16)); }
Bytes Data(size_t bytes) { return Chunk("data", Bytes(bytes, 0x11)); }

struct Verdict
{
    bool ok = false;
    WaveFileLayout layout;
    std::string error;
};

Verdict Read(const Bytes& file)
{
    Verdict v;
    // An exact-size copy, so a read past the end is seen by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() + 1]);
    if (!file.empty())
        std::memcpy(exact.get(), file.data(), file.size());
    v.ok = ReadWaveLayout(exact.get(), file.size(), &v.layout, &v.error);
    return v;
}
}

TEST(RiffWave, GoodFilesGiveTheirFormatAndData)
{
    Bytes nonPcm18 = FormatBody(2, 1, 22050, 4);
    nonPcm18.insert(nonPcm18.end(), {2, 0, 0xAB, 0xCD});
    Bytes longPcm = FormatBody(1, 2, 22050, 16);
    longPcm.insert(longPcm.end(), {0, 0});
    const struct
    {
        const char* name;
        Bytes file;
        uint16_t tag, channels, bits, blockAlign;
        size_t extra;
        uint32_t dataSize;
    } cases[] = {
        {"plain", Riff({Pcm16(), Data(8)}), 1, 1, 16, 2, 0, 8},
        {"a LIST chunk between", Riff({Pcm16(), Chunk("LIST", Bytes(10, 'x')), Data(8)}), 1, 1, 16, 2, 0, 8},
        {"an odd chunk with its pad byte", Riff({Chunk("junk", Bytes(3, 'x')), Pcm16(), Data(6)}), 1, 1, 16, 2, 0, 6},
        {"an odd data chunk", Riff({Pcm16(), Data(5)}), 1, 1, 16, 2, 0, 5},
        {"8-bit mono", Riff({Chunk("fmt ", FormatBody(1, 1, 11025, 8)), Data(4)}), 1, 1, 8, 1, 0, 4},
        {"PCM with a longer format chunk", Riff({Chunk("fmt ", longPcm), Data(4)}), 1, 2, 16, 4, 0, 4},
        // A format other than PCM in only 16 bytes has no count of extra bytes.
        {"non-PCM in 16 bytes", Riff({Chunk("fmt ", FormatBody(2, 1, 22050, 4)), Data(4)}), 2, 1, 4, 0, 0, 4},
        {"non-PCM with extra bytes", Riff({Chunk("fmt ", nonPcm18), Data(4)}), 2, 1, 4, 0, 2, 4},
        {"an empty data chunk", Riff({Pcm16(), Data(0)}), 1, 1, 16, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Verdict v = Read(c.file);
        ASSERT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.layout.format.formatTag, c.tag);
        EXPECT_EQ(v.layout.format.channels, c.channels);
        EXPECT_EQ(v.layout.format.bitsPerSample, c.bits);
        EXPECT_EQ(v.layout.format.blockAlign, c.blockAlign);
        EXPECT_EQ(v.layout.format.extra.size(), c.extra);
        EXPECT_EQ(v.layout.format.extraSize, c.extra);
        EXPECT_EQ(v.layout.dataSize, c.dataSize);
        EXPECT_FALSE(v.layout.IsDataCut());
        ASSERT_LE(v.layout.dataOffset + v.layout.dataSize, c.file.size());
        if (c.dataSize) {
            EXPECT_EQ(c.file[v.layout.dataOffset], 0x11);
        }
    }
}

TEST(RiffWave, AFileCutAnywhereFailsUnlessTheDataHasBegun)
{
    const Bytes file = Riff({Pcm16(), Chunk("LIST", Bytes(7, 'x')), Data(20)});
    const Verdict whole = Read(file);
    ASSERT_TRUE(whole.ok);
    const size_t dataStart = whole.layout.dataOffset;
    for (size_t size = 0; size < file.size(); ++size) {
        SCOPED_TRACE(size);
        Verdict v = Read(Bytes(file.begin(), file.begin() + std::ptrdiff_t(size)));
        ASSERT_EQ(v.ok, size >= dataStart);
        if (v.ok) {
            // Cut to the bytes present; the size the chunk claimed is kept.
            EXPECT_EQ(v.layout.dataSize, size - dataStart);
            EXPECT_EQ(v.layout.declaredDataSize, 20u);
            EXPECT_TRUE(v.layout.IsDataCut());
        } else {
            EXPECT_FALSE(v.error.empty());
        }
    }
}

TEST(RiffWave, SizesPastTheEndAndBadLayoutsAreRefused)
{
    Bytes hugeExtra = FormatBody(2, 1, 22050, 4);
    hugeExtra.insert(hugeExtra.end(), {0xFF, 0xFF, 1, 2});
    const struct
    {
        const char* name;
        Bytes file;
        bool ok;
        uint32_t dataSize;
    } cases[] = {
        {"a RIFF size past the end reads to the end", Riff({Pcm16(), Data(8)}, 0xFFFFFFFF), true, 8},
        {"a data size past the end is cut", Riff({Pcm16(), Chunk("data", Bytes(8, 1), 0xFFFFFFFF)}), true, 8},
        {"a format size past the end", Riff({Chunk("fmt ", FormatBody(1, 1, 22050, 16), 0xFFFFFFF0), Data(8)}), false,
         0},
        {"a chunk before the data past the end", Riff({Pcm16(), Chunk("LIST", Bytes(4, 'x'), 0x7FFFFFFF), Data(8)}),
         false, 0},
        {"a RIFF size that leaves the data out", Riff({Pcm16(), Data(8)}, 4 + 24), false, 0},
        {"a RIFF size too small for its form", Riff({Pcm16(), Data(8)}, 3), false, 0},
        {"a format chunk of 14 bytes", Riff({Chunk("fmt ", Bytes(14, 1)), Data(8)}), false, 0},
        {"extra bytes past the format chunk", Riff({Chunk("fmt ", hugeExtra), Data(8)}), false, 0},
        {"data before the format", Riff({Data(8), Pcm16()}), false, 0},
        {"no data chunk", Riff({Pcm16()}), false, 0},
        {"no format chunk", Riff({Data(8)}), false, 0},
        {"not RIFF", [] {
             Bytes b = Riff({Pcm16(), Data(8)});
             std::memcpy(b.data(), "RIFX", 4);
             return b;
         }(),
         false, 0},
        {"not WAVE", Riff({Pcm16(), Data(8)}, -1, "AVI "), false, 0},
        {"nothing", Bytes{}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Verdict v = Read(c.file);
        EXPECT_EQ(v.ok, c.ok) << v.error;
        if (v.ok)
            EXPECT_EQ(v.layout.dataSize, c.dataSize);
        else
            EXPECT_FALSE(v.error.empty());
    }
}

TEST(RiffWave, WrittenFilesReadBack)
{
    const uint8_t samples[5] = {1, 2, 3, 4, 5};
    WaveFormat adpcm = WaveFormat::Pcm(1, 8000, 4);
    adpcm.formatTag = 2;
    adpcm.extra = {7, 8, 9};
    adpcm.extraSize = 3;
    for (const WaveFormat& format : {WaveFormat::Pcm(2, 44100, 16), adpcm}) {
        SCOPED_TRACE(format.formatTag);
        const Bytes file = BuildWaveFile(format, samples, sizeof samples, true, 0);
        Verdict v = Read(file);
        ASSERT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.layout.format.samplesPerSecond, format.samplesPerSecond);
        EXPECT_EQ(v.layout.format.extra, format.extra);
        ASSERT_EQ(v.layout.dataSize, 5u);
        EXPECT_EQ(std::memcmp(file.data() + v.layout.dataOffset, samples, 5), 0);
        EXPECT_EQ(file.size() % 2, 0u);  // the odd data has its pad byte
    }
}
