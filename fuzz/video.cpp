// Fuzz target: the video open path, from a file's bytes through the AVI
// demuxer and the decoders behind it to pictures scaled into both texture
// formats, the sound's PCM, the end and the rewind.
#include "FuzzSupport.h"

#include "platform/video/VideoStream.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small limits keep one run short; the checks are the same at any size.
    VideoStreamOptions options;
    options.maxSide = 256;
    options.maxPixels = 256 * 256;
    VideoStream stream;
    std::string error;
    if (!stream.OpenMemory(data, size, options, &error)) {
        FUZZ_CHECK(!error.empty() && !stream.IsOpen());
        return 0;
    }
    FUZZ_CHECK(stream.GetWidth() > 0 && stream.GetWidth() <= 256);
    FUZZ_CHECK(stream.GetHeight() > 0 && stream.GetHeight() <= 256);

    std::vector<uint32_t> bgra(16 * 8);
    std::vector<uint16_t> rgb565(4 * 4);
    std::vector<int16_t> pcm(512);
    const VideoImage wide{reinterpret_cast<uint8_t*>(bgra.data()), 16 * 4, 16, 8, VideoPixelFormat::BGRA32};
    const VideoImage small{reinterpret_cast<uint8_t*>(rgb565.data()), 4 * 2, 4, 4, VideoPixelFormat::RGB565};
    double previous = -1.0;
    for (int step = 0; step < 48 && !stream.IsEndOfStream(); ++step) {
        stream.NextFrameIfDue(step * 0.1);
        // Pictures never go back in time.
        FUZZ_CHECK(stream.GetPictureTime() >= previous);
        previous = stream.GetPictureTime();
        stream.CopyPicture(wide);
        stream.CopyPicture(small);
        if (stream.HasSound()) {
            const int channels = stream.GetSoundChannels();
            FUZZ_CHECK(channels == 1 || channels == 2);
            FUZZ_CHECK(stream.ReadSound(pcm.data(), pcm.size() / size_t(channels)) <= pcm.size() / size_t(channels));
        }
    }
    // Played out, it starts again from its first picture (or closes).
    if (stream.Rewind()) {
        FUZZ_CHECK(stream.NextFrameIfDue(0.0) && stream.GetPictureCount() == 1);
        stream.CopyPicture(wide);
    } else {
        FUZZ_CHECK(!stream.IsOpen());
    }
    return 0;
}
