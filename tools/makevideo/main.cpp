// makevideo: the demo video of the game folder, and the small AVI files of
// the tests' fuzz corpus.
//   makevideo OUTPUT_FOLDER          writes OUTPUT_FOLDER/demo.avi
//   makevideo --small CODEC WIDTH HEIGHT FRAMES SOUND_RATE FILE
//                                    a short file of red, green and blue
//                                    pictures (CODEC mpeg4, mjpeg or raw;
//                                    SOUND_RATE 0 for none) with a tone
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "DemoPattern.h"
#include "platform/video/VideoWriter.h"

namespace
{
int Fail(const std::string& what, const std::string& why)
{
    std::fprintf(stderr, "makevideo: %s: %s\n", what.c_str(), why.c_str());
    return 1;
}

void Tone(int64_t first, int16_t* samples, int32_t count, int channels)
{
    for (int32_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = demo_video::ToneSample(first + i);
}

int WriteDemo(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Fail(folder.string(), ec.message());
    VideoWriterSettings settings;
    settings.width = demo_video::kWidth;
    settings.height = demo_video::kHeight;
    settings.framesPerSecond = demo_video::kFramesPerSecond;
    settings.frameCount = demo_video::kFrameCount;
    settings.codec = VideoCodec::Mpeg4;
    settings.quantiser = 2;
    settings.soundRate = demo_video::kSoundRate;
    settings.soundChannels = 1;
    const std::string path = (folder / "demo.avi").string();
    std::string error;
    HRESULT hr = WriteAviFile(
        path, settings,
        [](int32_t frame, uint32_t* pixels) {
            for (int y = 0; y < demo_video::kHeight; ++y)
                for (int x = 0; x < demo_video::kWidth; ++x)
                    pixels[y * demo_video::kWidth + x] = demo_video::Pixel(frame, x, y);
        },
        [](int64_t first, int16_t* samples, int32_t count) { Tone(first, samples, count, 1); }, &error);
    return FAILED(hr) ? Fail(path, error) : 0;
}

int WriteSmall(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: makevideo --small CODEC WIDTH HEIGHT FRAMES SOUND_RATE FILE\n");
        return 2;
    }
    VideoWriterSettings settings;
    const std::string codec = argv[2];
    settings.codec = codec == "mjpeg" ? VideoCodec::Mjpeg : codec == "raw" ? VideoCodec::Raw : VideoCodec::Mpeg4;
    settings.width = std::atoi(argv[3]);
    settings.height = std::atoi(argv[4]);
    settings.frameCount = std::atoi(argv[5]);
    settings.soundRate = std::atoi(argv[6]);
    settings.framesPerSecond = 25;
    settings.quantiser = 8;
    static const uint32_t kColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    const int width = settings.width, height = settings.height;
    std::string error;
    HRESULT hr = WriteAviFile(
        argv[7], settings,
        [&](int32_t frame, uint32_t* pixels) {
            for (int i = 0; i < width * height; ++i)
                pixels[i] = kColours[frame % 3];
        },
        [](int64_t first, int16_t* samples, int32_t count) { Tone(first, samples, count, 1); }, &error);
    return FAILED(hr) ? Fail(argv[7], error) : 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--small") == 0)
        return WriteSmall(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makevideo OUTPUT_FOLDER\n");
        return 2;
    }
    return WriteDemo(argv[1]);
}
