#pragma once
// Our own reader and writer of RIFF WAVE files held in memory. Every chunk
// size is checked against what remains of its parent before anything is
// read, odd-sized chunks are followed by their pad byte, and nothing is ever
// read outside the bytes given.
//
// Accepted: a "RIFF" chunk of form "WAVE" holding a "fmt " chunk of at least
// 16 bytes, then (after any other chunks) a "data" chunk. A RIFF size that
// runs past the end is taken as "to the end" (files cut short after writing
// say more than they hold); so is a data chunk, whose size is then cut to
// the bytes present and marked. Any other chunk that runs past its parent
// makes the file malformed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioTypes.h"

struct WaveFileLayout
{
    WaveFormat format;
    size_t dataOffset = 0;         // where the sample bytes start
    uint32_t dataSize = 0;         // the sample bytes present
    uint32_t declaredDataSize = 0; // what the data chunk says it holds
    bool IsDataCut() const { return dataSize != declaredDataSize; }
};

// True with the layout filled in, or false with a short reason in error.
bool ReadWaveLayout(const uint8_t* bytes, size_t size, WaveFileLayout* layout, std::string* error);

// A whole WAVE file: "RIFF" of form "WAVE", "fmt " (16 bytes for PCM, else 18
// plus the extra bytes), an optional "fact" chunk holding factValue, then
// "data" with the bytes and a pad byte when their count is odd.
std::vector<uint8_t> BuildWaveFile(const WaveFormat& format, const void* data, size_t dataBytes, bool withFact = false,
                                   uint32_t factValue = 0);
