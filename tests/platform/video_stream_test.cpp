// The video stream over small AVI files written by our own writer: pictures
// at their times, scaled into both texture formats, the end and the rewind,
// the sound's PCM, and the refusals of files that cannot be played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/video/VideoStream.h"
#include "platform/video/VideoWriter.h"

namespace
{

using Bytes = std::vector<uint8_t>;

const uint32_t kColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

// Three pictures (red, green, blue) at 10 per second, with an optional
// 500 Hz tone.
Bytes ThreeColours(VideoCodec codec, int width = 16, int height = 8, int soundRate = 0, int frames = 3)
{
    VideoWriterSettings settings;
    settings.codec = codec;
    settings.width = width;
    settings.height = height;
    settings.framesPerSecond = 10;
    settings.frameCount = frames;
    settings.soundRate = soundRate;
    settings.soundChannels = 1;
    Bytes out;
    std::string error;
    EXPECT_TRUE(EncodeAvi(
        settings,
        [&](int32_t frame, uint32_t* pixels) {
            for (int i = 0; i < width * height; ++i)
                pixels[i] = kColours[frame % 3];
        },
        [&](int64_t first, int16_t* samples, int32_t count) {
            for (int32_t i = 0; i < count; ++i)
                samples[i] = int16_t(std::lround(9000.0 * std::sin(2.0 * M_PI * 500.0 * double(first + i) / soundRate)));
        },
        out, &error))
        << error;
    return out;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The current picture scaled into a BGRA target of the given size.
std::vector<uint32_t> Picture(VideoStream& stream, int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    VideoImage target{reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height, VideoPixelFormat::BGRA32};
    EXPECT_TRUE(stream.CopyPicture(target));
    return pixels;
}

class TempFolder
{
public:
    TempFolder()
    {
        static int counter = 0;
        m_root = std::filesystem::temp_directory_path() /
                 ("kovrant_video_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_root);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const auto path = m_root / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    std::filesystem::path Path(const std::string& name) const { return m_root / name; }

private:
    std::filesystem::path m_root;
};

} // namespace

TEST(VideoStreamTest, EveryCodecGivesItsPicturesAtTheirTimesScaledIntoTheTarget)
{
    struct Case {
        const char* name;
        VideoCodec codec;
        int tolerance;
    } cases[] = {
        {"MPEG-4", VideoCodec::Mpeg4, 24},
        {"motion JPEG", VideoCodec::Mjpeg, 24},
        {"uncompressed", VideoCodec::Raw, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = ThreeColours(c.codec);
        VideoStream stream;
        std::string error;
        ASSERT_TRUE(stream.OpenMemory(file.data(), file.size(), {}, &error)) << error;
        EXPECT_EQ(stream.GetWidth(), 16);
        EXPECT_EQ(stream.GetHeight(), 8);
        EXPECT_DOUBLE_EQ(stream.GetFrameRate(), 10.0);
        EXPECT_FALSE(stream.HasSound());

        // (play time, picture expected then, whether it is a new one)
        struct Step {
            double t;
            int picture;
            bool advanced;
        } steps[] = {{0.0, 0, true}, {0.05, 0, false}, {0.1, 1, true}, {0.15, 1, false}, {0.2, 2, true}};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.t);
            EXPECT_EQ(stream.NextFrameIfDue(s.t), s.advanced);
            EXPECT_EQ(stream.GetPictureCount(), s.picture + 1);
            EXPECT_NEAR(stream.GetPictureTime(), 0.1 * s.picture, 1e-9);
            // Scaled up to a power-of-two target: every texel shows the colour.
            const std::vector<uint32_t> pixels = Picture(stream, 32, 16);
            for (size_t i : {size_t(0), size_t(31), size_t(32 * 8 + 16), pixels.size() - 1})
                EXPECT_TRUE(Near(pixels[i], kColours[s.picture], c.tolerance))
                    << std::hex << pixels[i] << " at " << std::dec << i;
        }
        EXPECT_FALSE(stream.NextFrameIfDue(5.0));
        EXPECT_TRUE(stream.IsEndOfStream());

        // The rewind plays it from its first picture again.
        ASSERT_TRUE(stream.Rewind());
        EXPECT_FALSE(stream.IsEndOfStream());
        EXPECT_TRUE(stream.NextFrameIfDue(0.0));
        EXPECT_EQ(stream.GetPictureCount(), 1);
        EXPECT_TRUE(Near(Picture(stream, 16, 8)[5], kColours[0], c.tolerance));
    }
}

TEST(VideoStreamTest, ALateCallJumpsToThePictureDueAndTheSixteenBitTargetGetsItsColours)
{
    const Bytes file = ThreeColours(VideoCodec::Raw);
    VideoStream stream;
    ASSERT_TRUE(stream.OpenMemory(file.data(), file.size()));
    EXPECT_TRUE(stream.NextFrameIfDue(0.25));
    EXPECT_EQ(stream.GetPictureCount(), 3) << "the two pictures before it were passed over";
    EXPECT_NEAR(stream.GetPictureTime(), 0.2, 1e-9);

    // Blue in R5G6B5 is 0x001F; a pitch wider than the row leaves the gap alone.
    std::vector<uint16_t> pixels(8 * 4, 0xABCDu);
    VideoImage target{reinterpret_cast<uint8_t*>(pixels.data()), 8 * 2, 4, 4, VideoPixelFormat::RGB565};
    ASSERT_TRUE(stream.CopyPicture(target));
    EXPECT_EQ(pixels[0], 0x001Fu);
    EXPECT_EQ(pixels[3 * 8 + 3], 0x001Fu);
    EXPECT_EQ(pixels[4], 0xABCDu);

    // Targets it cannot fill are refused.
    VideoImage narrow{reinterpret_cast<uint8_t*>(pixels.data()), 4, 4, 4, VideoPixelFormat::RGB565};
    EXPECT_FALSE(stream.CopyPicture(narrow));
    VideoImage none{nullptr, 16, 4, 4, VideoPixelFormat::RGB565};
    EXPECT_FALSE(stream.CopyPicture(none));
}

TEST(VideoStreamTest, TheSoundComesOutAsPcmOfTheTone)
{
    const Bytes file = ThreeColours(VideoCodec::Mpeg4, 16, 8, 8000, 10);
    VideoStream stream;
    ASSERT_TRUE(stream.OpenMemory(file.data(), file.size()));
    ASSERT_TRUE(stream.HasSound());
    EXPECT_EQ(stream.GetSoundChannels(), 1);
    EXPECT_EQ(stream.GetSoundRate(), 8000);

    // One second of sound written: 8000 frames, a 500 Hz tone of 9000.
    std::vector<int16_t> pcm(10000, 0);
    const size_t frames = stream.ReadSound(pcm.data(), pcm.size());
    EXPECT_EQ(frames, 8000u);
    int crossings = 0, peak = 0;
    for (size_t i = 1; i < frames; ++i) {
        crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
        peak = std::max(peak, std::abs(int(pcm[i])));
    }
    EXPECT_NEAR(crossings, 1000, 4);
    EXPECT_NEAR(peak, 9000, 10);
    EXPECT_EQ(stream.ReadSound(pcm.data(), 10), 0u) << "all of it was read";
    // Reading the sound ahead kept the pictures: all ten still come.
    EXPECT_TRUE(stream.NextFrameIfDue(10.0));
    EXPECT_EQ(stream.GetPictureCount(), 10);

    // Asked to skip the sound, the stream has none.
    VideoStream silent;
    VideoStreamOptions options;
    options.decodeSound = false;
    ASSERT_TRUE(silent.OpenMemory(file.data(), file.size(), options));
    EXPECT_FALSE(silent.HasSound());
    EXPECT_EQ(silent.ReadSound(pcm.data(), 10), 0u);
}

TEST(VideoStreamTest, FilesThatCannotBePlayedAreRefusedWithAReason)
{
    TempFolder folder;
    const Bytes good = ThreeColours(VideoCodec::Mjpeg);
    Bytes unknownCodec = ThreeColours(VideoCodec::Raw);
    // The picture format's four-character code becomes one no decoder knows.
    for (size_t i = 0; i + 4 <= unknownCodec.size(); ++i)
        if (std::memcmp(&unknownCodec[i], "strf", 4) == 0) {
            std::memcpy(&unknownCodec[i + 8 + 16], "ZZZZ", 4);
            break;
        }
    Bytes text(good.size(), 'x');
    struct Case {
        const char* name;
        Bytes bytes;
        VideoStreamOptions options;
        const char* reason;
    } cases[] = {
        {"empty", {}, {}, "not an AVI file"},
        {"text", text, {}, "not an AVI file"},
        {"the header only", Bytes(good.begin(), good.begin() + 200), {}, ""},
        {"an unknown codec", unknownCodec, {}, "codec"},
        {"larger than allowed", good, VideoStreamOptions{true, 8, 64, 4.0}, "larger than 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoStream stream;
        std::string error;
        EXPECT_FALSE(stream.OpenMemory(c.bytes.data(), c.bytes.size(), c.options, &error));
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(stream.NextFrameIfDue(1.0));
        EXPECT_TRUE(stream.IsEndOfStream());
    }

    // By path: a missing file, a folder, a named pipe (which must not stop
    // the reader) and a good file for comparison.
    std::filesystem::create_directories(folder.Path("folder.avi"));
    ASSERT_EQ(::mkfifo(folder.Path("pipe.avi").c_str(), 0600), 0);
    struct PathCase {
        std::string path;
        bool opens;
        const char* reason;
    } paths[] = {
        {folder.Path("missing.avi").string(), false, "does not exist"},
        {folder.Path("folder.avi").string(), false, "not a regular file"},
        {folder.Path("pipe.avi").string(), false, "not a regular file"},
        {folder.Write("good.avi", good), true, ""},
    };
    for (const PathCase& p : paths) {
        SCOPED_TRACE(p.path);
        VideoStream stream;
        std::string error;
        EXPECT_EQ(stream.Open(p.path, {}, &error), p.opens);
        EXPECT_NE(error.find(p.reason), std::string::npos) << error;
    }
}

TEST(VideoStreamTest, ACutFileOpensOrFailsCleanlyAndEndsWhereItIsCut)
{
    const Bytes file = ThreeColours(VideoCodec::Mpeg4, 16, 8, 8000, 10);
    // Every cut from the header through the pictures.
    for (size_t length = 0; length < file.size(); length += 97) {
        SCOPED_TRACE(length);
        const Bytes cut(file.begin(), file.begin() + ptrdiff_t(length));
        VideoStream stream;
        std::string error;
        if (!stream.OpenMemory(cut.data(), cut.size(), {}, &error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        stream.NextFrameIfDue(100.0);
        EXPECT_TRUE(stream.IsEndOfStream());
        EXPECT_LE(stream.GetPictureCount(), 10);
        std::vector<int16_t> pcm(16000);
        EXPECT_LE(stream.ReadSound(pcm.data(), pcm.size()), 8000u);
        // Back to the start by a seek, or by opening it again.
        ASSERT_TRUE(stream.Rewind());
        EXPECT_TRUE(stream.NextFrameIfDue(0.0));
        EXPECT_EQ(stream.GetPictureCount(), 1);
    }
}

TEST(VideoStreamTest, TheTextureSideIsThePowerOfTwoAboveThePictureWithinTheLimit)
{
    struct Case {
        int side, limit, expected;
    } cases[] = {{320, 4096, 512}, {240, 4096, 256}, {256, 4096, 512}, {1, 4096, 2},       {0, 4096, 2},
                 {-5, 4096, 2},    {4095, 4096, 4096}, {4096, 4096, 4096}, {9000, 4096, 4096}, {100, 64, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(VideoTextureSide(c.side, c.limit), c.expected) << c.side << " within " << c.limit;
}

TEST(VideoStreamTest, TheWriterRefusesWhatItCannotWriteAndLeavesNoFile)
{
    TempFolder folder;
    VideoWriterSettings odd;
    odd.width = 15; // the compressed codecs need even sides
    odd.frameCount = 1;
    Bytes out;
    std::string error;
    EXPECT_FALSE(EncodeAvi(odd, nullptr, nullptr, out, &error));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.empty());

    VideoWriterSettings small;
    small.width = 16;
    small.height = 16;
    small.frameCount = 2;
    const std::string inMissingFolder = folder.Path("no/such/folder/x.avi").string();
    EXPECT_EQ(WriteAviFile(inMissingFolder, small, nullptr, nullptr, &error), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(inMissingFolder));
    const std::string written = folder.Path("x.avi").string();
    EXPECT_EQ(WriteAviFile(written, small, nullptr, nullptr, &error), S_OK) << error;
    VideoStream stream;
    EXPECT_TRUE(stream.Open(written, {}, &error)) << error;
}
