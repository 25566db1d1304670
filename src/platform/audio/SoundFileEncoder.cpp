#include "platform/audio/SoundFileEncoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace
{
// A growing byte vector as libsndfile's file.
struct MemoryFile
{
    std::vector<uint8_t>* bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes->size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? Length(user) : 0;
    if (base + offset < 0)
        return -1;
    file->position = base + offset;
    return file->position;
}

sf_count_t Read(void* out, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = Length(user);
    const sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, count);
    if (n > 0)
        std::memcpy(out, file->bytes->data() + file->position, size_t(n));
    file->position += n;
    return n;
}

sf_count_t Write(const void* data, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const size_t end = size_t(file->position + count);
    if (file->bytes->size() < end)
        file->bytes->resize(end);
    std::memcpy(file->bytes->data() + file->position, data, size_t(count));
    file->position += count;
    return count;
}

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

HRESULT Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return E_FAIL;
}
}

HRESULT EncodeSoundFile(SoundFileType type, int channels, int rate, const float* samples, size_t frames,
                        std::vector<uint8_t>* file, std::string* error)
{
    if (!file || (!samples && frames) || channels < 1 || channels > 8 || rate < 1)
        return Fail(error, "bad arguments");
    file->clear();
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    switch (type) {
    case SoundFileType::Wav8: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8; break;
    case SoundFileType::Wav16: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case SoundFileType::OggVorbis: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    }
    if (!sf_format_check(&info))
        return Fail(error, "libsndfile cannot write this format");
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    MemoryFile memory{file};
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!out)
        return Fail(error, sf_strerror(nullptr));
    // Clip rather than wrap values beyond full scale.
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t written = frames ? sf_writef_float(out, samples, sf_count_t(frames)) : 0;
    const std::string reason = sf_strerror(out);
    if (sf_close(out) != 0 || written != sf_count_t(frames)) {
        file->clear();
        return Fail(error, reason);
    }
    return S_OK;
}
