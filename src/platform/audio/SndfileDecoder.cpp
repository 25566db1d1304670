#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/MusicDecoder.h"

namespace
{
constexpr size_t kScratchSamples = 16384;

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
        // floats); they are scaled and clipped here. The file is read in
        // pieces of at most kScratchSamples, so a file claiming hundreds of
        // channels cannot make the scratch buffer huge.
        const size_t channels = size_t(m_info.channels);
        const size_t piece = std::max<size_t>(1, kScratchSamples / channels);
        m_scratch.resize(std::min(count, piece) * channels);
        const int kept = GetChannels();
        size_t done = 0;
        while (done < count) {
            const sf_count_t want = sf_count_t(std::min(count - done, piece));
            const sf_count_t got = sf_readf_float(m_file, m_scratch.data(), want);
            if (got <= 0)
                break;
            for (sf_count_t frame = 0; frame < got; ++frame)
                for (int c = 0; c < kept; ++c) {
                    const float raw = m_scratch[size_t(frame) * channels + size_t(c)];
                    const float sample = std::isnan(raw) ? 0.0f : raw;  // a float file may hold NaN
                    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
                    out[(done + size_t(frame)) * size_t(kept) + size_t(c)] = int16_t(std::lrint(scaled));
                }
            done += size_t(got);
            if (got < want)
                break;
        }
        return done;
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
