#pragma once
// Encodes samples into a sound file held in memory, through libsndfile: the
// content tool makes the demo's sounds and music with it, and tests make
// their tracks. Write the bytes with WriteFileAtomically.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/Result.h"

enum class SoundFileType
{
    Wav8,       // RIFF WAVE, 8-bit PCM
    Wav16,      // RIFF WAVE, 16-bit PCM
    OggVorbis,  // Ogg Vorbis
};

// samples: frames x channels interleaved values in -1..1 (clipped).
HRESULT EncodeSoundFile(SoundFileType type, int channels, int rate, const float* samples, size_t frames,
                        std::vector<uint8_t>* file, std::string* error = nullptr);
