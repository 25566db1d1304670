#pragma once
// The demo video's pictures and sound: colour bars that scroll to the left
// over a band with a white block moving to the right, and a steady tone.
// The tool writes them; the tests that play the demo video compare with them.
#include <cmath>
#include <cstdint>

namespace demo_video
{
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFramesPerSecond = 15;
constexpr int kFrameCount = 45; // three seconds
constexpr int kSoundRate = 22050;
constexpr double kToneHertz = 440.0;
constexpr int kToneAmplitude = 8000;

constexpr int kBarWidth = 20;    // eight bars across
constexpr int kBarScroll = 4;    // pixels per frame
constexpr int kBandTop = 90;     // the band below the bars
constexpr int kBlockSize = 20;
constexpr int kBlockTop = 95;
constexpr int kBlockStep = 3;    // pixels per frame

inline uint32_t BarColour(int bar)
{
    static const uint32_t kColours[8] = {0xFFFFFFFFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FF00u,
                                         0xFFFF00FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFF000000u};
    return kColours[((bar % 8) + 8) % 8];
}

// The bar under column x of a frame.
inline int BarAt(int frame, int x) { return (x + frame * kBarScroll) / kBarWidth; }

inline int BlockLeft(int frame) { return (frame * kBlockStep) % (kWidth - kBlockSize); }

// 0xAARRGGBB of the pixel (x, y) of a frame, y from the top.
inline uint32_t Pixel(int frame, int x, int y)
{
    if (y < kBandTop)
        return BarColour(BarAt(frame, x));
    const int left = BlockLeft(frame);
    if (x >= left && x < left + kBlockSize && y >= kBlockTop && y < kBlockTop + kBlockSize)
        return 0xFFFFFFFFu;
    return 0xFF404040u;
}

inline int16_t ToneSample(int64_t index)
{
    const double pi = 3.14159265358979323846;
    return int16_t(std::lround(kToneAmplitude * std::sin(2.0 * pi * kToneHertz * double(index) / kSoundRate)));
}
} // namespace demo_video
