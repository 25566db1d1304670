#include "platform/audio/RiffWave.h"

#include <cstring>

namespace
{
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

bool Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

// One chunk inside a parent: its tag, where its body starts and how many
// body bytes the parent really holds.
struct Chunk
{
    char tag[5] = {};
    size_t body = 0;
    uint32_t declared = 0;
    size_t available = 0;
};

// Walks the chunks of a parent's body [begin, end).
class ChunkCursor
{
public:
    ChunkCursor(const uint8_t* bytes, size_t begin, size_t end) : m_bytes(bytes), m_at(begin), m_end(end) {}

    // False at the end of the parent (fewer than 8 bytes left for a header).
    bool Next(Chunk* chunk)
    {
        if (m_end - m_at < 8)
            return false;
        std::memcpy(chunk->tag, m_bytes + m_at, 4);
        chunk->declared = Read32(m_bytes + m_at + 4);
        chunk->body = m_at + 8;
        const size_t room = m_end - chunk->body;
        chunk->available = chunk->declared < room ? chunk->declared : room;
        // The next header follows the body and its pad byte, if they fit.
        const size_t padded = size_t(chunk->declared) + (chunk->declared & 1u);
        m_at = padded < room ? chunk->body + padded : m_end;
        return true;
    }

private:
    const uint8_t* m_bytes;
    size_t m_at;
    size_t m_end;
};

bool ReadFormat(const uint8_t* bytes, const Chunk& chunk, WaveFormat* format, std::string* error)
{
    if (chunk.available < chunk.declared)
        return Fail(error, "the format chunk runs past the end of the file");
    if (chunk.declared < 16)
        return Fail(error, "the format chunk is shorter than 16 bytes");
    const uint8_t* p = bytes + chunk.body;
    format->formatTag = Read16(p);
    format->channels = Read16(p + 2);
    format->samplesPerSecond = Read32(p + 4);
    format->averageBytesPerSecond = Read32(p + 8);
    format->blockAlign = Read16(p + 12);
    format->bitsPerSample = Read16(p + 14);
    format->extraSize = 0;
    format->extra.clear();
    // Plain PCM has no extra bytes. Other formats count them in the two bytes
    // after the first 16, when the chunk has room for that count at all.
    if (format->formatTag == WAVE_FORMAT_PCM || chunk.declared < 18)
        return true;
    const uint16_t extraSize = Read16(p + 16);
    if (extraSize > chunk.declared - 18)
        return Fail(error, "the format's extra bytes run past the format chunk");
    format->extraSize = extraSize;
    format->extra.assign(p + 18, p + 18 + extraSize);
    return true;
}
}

bool ReadWaveLayout(const uint8_t* bytes, size_t size, WaveFileLayout* layout, std::string* error)
{
    if (!bytes || !layout)
        return Fail(error, "no file");
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0)
        return Fail(error, "not a RIFF file");
    if (std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(error, "not a WAVE file");
    const uint32_t riffSize = Read32(bytes + 4);
    if (riffSize < 4)
        return Fail(error, "the RIFF chunk is too small for its form type");
    // A RIFF size past the end counts as "to the end of the file".
    const size_t riffEnd = size_t(riffSize) < size - 8 ? 8 + size_t(riffSize) : size;

    ChunkCursor cursor(bytes, 12, riffEnd);
    Chunk chunk;
    bool haveFormat = false;
    while (cursor.Next(&chunk)) {
        if (std::memcmp(chunk.tag, "fmt ", 4) == 0 && !haveFormat) {
            if (!ReadFormat(bytes, chunk, &layout->format, error))
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk.tag, "data", 4) == 0) {
            if (!haveFormat)
                return Fail(error, "the data chunk comes before the format chunk");
            layout->dataOffset = chunk.body;
            layout->declaredDataSize = chunk.declared;
            layout->dataSize = uint32_t(chunk.available);
            return true;
        } else if (chunk.available < chunk.declared) {
            return Fail(error, "a chunk runs past the end of the file");
        }
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

std::vector<uint8_t> BuildWaveFile(const WaveFormat& format, const void* data, size_t dataBytes, bool withFact,
                                   uint32_t factValue)
{
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);  // filled in at the end
    PutTag(out, "WAVE");
    const bool pcm = format.formatTag == WAVE_FORMAT_PCM;
    PutTag(out, "fmt ");
    Put32(out, pcm ? 16u : uint32_t(18 + format.extra.size()));
    Put16(out, format.formatTag);
    Put16(out, format.channels);
    Put32(out, format.samplesPerSecond);
    Put32(out, format.averageBytesPerSecond);
    Put16(out, format.blockAlign);
    Put16(out, format.bitsPerSample);
    if (!pcm) {
        Put16(out, uint16_t(format.extra.size()));
        out.insert(out.end(), format.extra.begin(), format.extra.end());
        if (format.extra.size() & 1u)
            out.push_back(0);
    }
    if (withFact) {
        PutTag(out, "fact");
        Put32(out, 4);
        Put32(out, factValue);
    }
    PutTag(out, "data");
    Put32(out, uint32_t(dataBytes));
    if (dataBytes)
        out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + dataBytes);
    if (dataBytes & 1u)
        out.push_back(0);
    const uint32_t riffSize = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(riffSize >> (8 * i));
    return out;
}
