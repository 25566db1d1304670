#pragma once
// Writes AVI files with FFmpeg's libraries: the demo video the content build
// makes, and the small fixtures of the tests and the fuzz corpus.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/Result.h"

enum class VideoCodec
{
    Mpeg4, // MPEG-4 part 2, the codec of most AVI files of the period
    Mjpeg, // motion JPEG
    Raw,   // uncompressed 24-bit pictures
};

struct VideoWriterSettings
{
    int32_t width = 160; // even for the compressed codecs
    int32_t height = 120;
    int32_t framesPerSecond = 15;
    int32_t frameCount = 45;
    VideoCodec codec = VideoCodec::Mpeg4;
    // 2 (best) to 31: the compressed codecs' quantiser.
    int32_t quantiser = 2;
    // Uncompressed 16-bit PCM; a rate of 0 writes no sound.
    int32_t soundRate = 22050;
    int32_t soundChannels = 1;
};

// Fills the picture of one frame: width x height words 0xAARRGGBB, top row first.
using VideoPictureSource = std::function<void(int32_t frame, uint32_t* pixels)>;
// Fills count sample frames (count x channels interleaved samples) from sample frame first on.
using VideoSoundSource = std::function<void(int64_t first, int16_t* samples, int32_t count)>;

// The AVI file as bytes. False with the reason in *error (may be null).
bool EncodeAvi(const VideoWriterSettings& settings, const VideoPictureSource& pictures, const VideoSoundSource& sound,
               std::vector<uint8_t>& out, std::string* error = nullptr);

// Encodes and writes the file by its real path (atomically: a failure
// leaves an old file as it was). E_FAIL with the reason.
HRESULT WriteAviFile(const std::string& realPath, const VideoWriterSettings& settings, const VideoPictureSource& pictures,
                     const VideoSoundSource& sound, std::string* error = nullptr);
