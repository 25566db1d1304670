#pragma once
// What the music player streams from: a decoder handing out 16-bit frames
// of one or two channels. libsndfile reads the files (WAV, Ogg Vorbis, FLAC,
// MP3 and what else it knows); another decoder can stand beside it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class MusicDecoder
{
public:
    virtual ~MusicDecoder() = default;
    // 1 or 2: files with more channels hand out their first two.
    virtual int GetChannels() const = 0;
    virtual int GetRate() const = 0;
    // Up to count frames into out (count x channels samples); 0 at the end.
    virtual size_t Read(int16_t* out, size_t count) = 0;
    // Moves to the frame (clamped to the end). False when it cannot.
    virtual bool Seek(int64_t frame) = 0;
};

// Opens a file by its real path (UTF-8). Null with a reason in error for a
// missing, unreadable or undecodable file.
std::unique_ptr<MusicDecoder> OpenMusicFile(const std::string& realPath, std::string* error);
