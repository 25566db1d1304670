#pragma once
// A WAVE file for the sound buffers: its format, its data size, and reads of
// the data from the start as often as a buffer needs filling. The file is
// read whole through the file reader, so a sound missing from the loose
// files is found in the pack archives; the bytes are kept until Close.
//
// The write mode creates a file with the header and an empty data chunk.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioTypes.h"

constexpr uint32_t WAVEFILE_READ = 1;
constexpr uint32_t WAVEFILE_WRITE = 2;
// ResetFile without an open file.
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

class CPWaveFile
{
public:
    CPWaveFile() = default;
    ~CPWaveFile();
    CPWaveFile(const CPWaveFile&) = delete;
    CPWaveFile& operator=(const CPWaveFile&) = delete;

    // Reading (flags WAVEFILE_READ): 0, E_INVALIDARG without a name, E_FAIL
    // for a file found nowhere or not a valid WAVE file (GetError says why).
    // A data chunk that says it holds more than the file has is cut to what
    // is there, with a line in the log. Writing (any other flags): keeps the
    // format; Close writes the file.
    HRESULT Open(const char* name, const WaveFormat* format, uint32_t flags);
    // Reads a WAVE file that is already in memory (tests, fuzzing).
    HRESULT OpenMemory(const void* bytes, size_t size, const std::string& name);

    // The data size taken at Open.
    uint32_t GetSize() const { return m_size; }
    // The format read, or null.
    const WaveFormat* GetFormat() const { return m_format.get(); }
    // Reading starts again at the first data byte.
    HRESULT ResetFile();
    // Copies up to count bytes of what remains of the data; bytesRead gets
    // the number copied (0 past the end). E_INVALIDARG for null pointers.
    HRESULT Read(void* buffer, uint32_t count, uint32_t* bytesRead);
    // Frees the file's bytes; a file opened for writing is written here.
    HRESULT Close();

    // Why the last Open failed.
    const std::string& GetError() const { return m_error; }

private:
    HRESULT ReadHeader(const std::string& name);

    std::unique_ptr<WaveFormat> m_format;
    std::vector<uint8_t> m_bytes;
    size_t m_dataOffset = 0;
    uint32_t m_size = 0;
    uint32_t m_remaining = 0;
    uint32_t m_flags = 0;
    bool m_open = false;
    std::string m_name;
    std::string m_error;
};
