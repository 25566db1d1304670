#pragma once
// Listening to a loopback sound device: render its stereo output and
// measure it, and the small sample blocks the tests play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace audio_test
{
constexpr uint32_t kRate = 22050;

// frames x 2 interleaved floats, left first.
inline std::vector<float> Render(AudioDevice& device, uint32_t frames)
{
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    EXPECT_EQ(device.RenderSamples(out.data(), frames), S_OK);
    return out;
}

struct Loudness
{
    double left = 0.0;
    double right = 0.0;
};

// Root mean square of each channel over the frames [from, to).
inline Loudness Measure(const std::vector<float>& stereo, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, stereo.size() / 2);
    Loudness result;
    for (size_t i = from; i < to; ++i) {
        result.left += double(stereo[2 * i]) * stereo[2 * i];
        result.right += double(stereo[2 * i + 1]) * stereo[2 * i + 1];
    }
    const double n = to > from ? double(to - from) : 1.0;
    result.left = std::sqrt(result.left / n);
    result.right = std::sqrt(result.right / n);
    return result;
}

// The sum of both channels of one frame: its sign tells which half of a
// two-level block is playing.
inline float FrameValue(const std::vector<float>& stereo, size_t frame)
{
    return stereo[2 * frame] + stereo[2 * frame + 1];
}

// The frequency in Hz of the tone heard in frames [from, end): upward zero
// crossings of both channels summed, placed between samples, counted over
// the time from the first to the last. 0 when fewer than two are found.
inline double HeardFrequency(const std::vector<float>& stereo, size_t from = 0, uint32_t rate = kRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t>(from, 1); i < stereo.size() / 2; ++i) {
        const float before = FrameValue(stereo, i - 1), now = FrameValue(stereo, i);
        if (before < 0.0f && now >= 0.0f) {
            const double at = double(i - 1) + double(before) / double(before - now);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : double(crossings - 1) * rate / (last - first);
}

// 16-bit mono samples of a sine tone at the given level (0..1).
inline std::vector<int16_t> Tone(size_t frames, float level = 0.5f, double hertz = 440.0)
{
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = int16_t(std::lrint(level * 32767.0 * std::sin(2.0 * M_PI * hertz * double(i) / kRate)));
    return samples;
}

// A block of constant level: the first half at +level, the second at -level
// (or all at +level when twoLevels is false).
inline std::vector<int16_t> Levels(size_t frames, float level = 0.5f, bool twoLevels = true)
{
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = int16_t(std::lrint((twoLevels && i >= frames / 2 ? -level : level) * 32767.0f));
    return samples;
}

// A 16-bit mono buffer of the device filled with the samples.
inline std::unique_ptr<SoundBuffer> MakeBuffer(AudioDevice& device, const std::vector<int16_t>& samples,
                                               uint32_t flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME)
{
    const WaveFormat format = WaveFormat::Pcm(1, kRate, 16);
    SoundBufferDesc desc;
    desc.flags = flags;
    desc.bufferBytes = uint32_t(samples.size() * 2);
    desc.format = &format;
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(device.CreateSoundBuffer(desc, &buffer), S_OK);
    if (!buffer)
        return buffer;
    void* area = nullptr;
    uint32_t bytes = 0;
    EXPECT_EQ(buffer->Lock(0, desc.bufferBytes, &area, &bytes), S_OK);
    std::memcpy(area, samples.data(), bytes);
    EXPECT_EQ(buffer->Unlock(area, bytes), S_OK);
    return buffer;
}

inline std::unique_ptr<AudioDevice> OpenLoopback(uint32_t rate = kRate)
{
    std::unique_ptr<AudioDevice> device;
    EXPECT_EQ(AudioDevice::CreateLoopback(rate, &device), S_OK);
    return device;
}
}
