#include "core/FileWriter.h"

#include "core/MessageLog.h"
#include "core/Scramble.h"
#include "platform/system/FileIO.h"
#include "platform/system/PathResolver.h"

#include <cstring>

CPFileWriter::CPFileWriter(const std::string& path, bool scrambled) : m_path(path), m_scrambled(scrambled) {}

CPFileWriter::~CPFileWriter() = default;

void CPFileWriter::Write(const void* bytes, int n)
{
    if (!bytes || n <= 0)
        return;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), begin, begin + n);
}

void CPFileWriter::WriteInt(int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                        static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    Write(bytes, 4);
}

void CPFileWriter::WriteFloat(float value)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    WriteInt(static_cast<int32_t>(bits));
}

void CPFileWriter::WriteString(const std::string& text)
{
    WriteInt(static_cast<int32_t>(text.size()));
    Write(text.data(), static_cast<int>(text.size()));
}

HRESULT CPFileWriter::Save()
{
    // Scramble a copy: the collected bytes must stay plain so that a second
    // Save writes the same file.
    std::vector<uint8_t> output = m_bytes;
    if (m_scrambled)
        ScrambleBuffer(output);
    std::string error;
    if (FAILED(WriteGameFileAtomically(ResolvePath(m_path), output.data(), output.size(), &error))) {
        GetMessageLog()->Print(1, "Cannot write %s: %s\n", m_path.c_str(), error.c_str());
        return E_FAIL;
    }
    return S_OK;
}

const std::vector<uint8_t>& CPFileWriter::GetBytes() const { return m_bytes; }

const std::string& CPFileWriter::GetPath() const { return m_path; }
