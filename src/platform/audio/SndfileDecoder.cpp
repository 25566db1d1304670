#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/MusicDecoder.h"

namespace
{
class SndfileDecoder : public MusicDecoder
{
public:
    SndfileDecoder(SNDFILE* file, const SF_INFO& info) : m_file(file), m_info(info) {}
    ~SndfileDecoder() override { sf_close(m_file); }

    int GetChannels() const override { return std::min(m_info.channels, 2); }
    int GetRate() const override { return m_info.samplerate; }

    size_t Read(int16_t* out, size_t count) override
    {
        // Floats come out in -1..1 whatever the file holds (Vorbis decodes to
        // floats); they are scaled and clipped here.
        const size_t channels = size_t(m_info.channels);
        m_scratch.resize(count * channels);
        const sf_count_t got = sf_readf_float(m_file, m_scratch.data(), sf_count_t(count));
        if (got <= 0)
            return 0;
        const int kept = GetChannels();
        for (sf_count_t frame = 0; frame < got; ++frame)
            for (int c = 0; c < kept; ++c) {
                const float sample = m_scratch[size_t(frame) * channels + size_t(c)];
                const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
                out[size_t(frame) * size_t(kept) + size_t(c)] = int16_t(std::lrint(scaled));
            }
        return size_t(got);
    }

    bool Seek(int64_t frame) override
    {
        frame = std::clamp<int64_t>(frame, 0, m_info.frames);
        return sf_seek(m_file, sf_count_t(frame), SEEK_SET) >= 0;
    }

private:
    SNDFILE* m_file;
    SF_INFO m_info;
    std::vector<float> m_scratch;
};
}

std::unique_ptr<MusicDecoder> OpenMusicFile(const std::string& realPath, std::string* error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(realPath.c_str(), SFM_READ, &info);
    if (!file) {
        if (error)
            *error = sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate < 1 || info.samplerate > 384000) {
        sf_close(file);
        if (error)
            *error = "unsupported channel count or rate";
        return nullptr;
    }
    return std::make_unique<SndfileDecoder>(file, info);
}
