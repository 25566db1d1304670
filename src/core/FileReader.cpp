#include "core/FileReader.h"

#include "core/Archives.h"
#include "core/MessageLog.h"
#include "core/Scramble.h"
#include "platform/system/FileIO.h"
#include "platform/system/PathResolver.h"

#include <cstring>
#include <sys/stat.h>

namespace {

std::string LowerCase(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

} // namespace

CPFileReader::CPFileReader(const std::string& path, bool scrambled)
    : m_path(LowerCase(path)), m_givenPath(path), m_scrambled(scrambled)
{
}

CPFileReader::~CPFileReader() = default;

HRESULT CPFileReader::Load(size_t largest)
{
    m_data.clear();
    m_cursor = 0;
    m_overrun = false;

    // A loose file shadows every archive. The path is resolved as given (the
    // resolver ignores case anyway, and an exact match is preferred).
    std::string real;
    const GamePathStatus status = ResolveGamePath(m_givenPath, &real);
    struct stat st;
    if (status == GamePathStatus::Exists && ::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<uint64_t>(st.st_size) > largest)
            return E_OUTOFMEMORY;
        std::string error;
        if (FAILED(ReadGameFile(real, m_data, &error))) {
            GetMessageLog()->Print(1, "Cannot read %s: %s\n", m_givenPath.c_str(), error.c_str());
            m_data.clear();
            return E_FAIL;
        }
        // It may have grown since it was looked at.
        if (m_data.size() > largest) {
            m_data.clear();
            return E_OUTOFMEMORY;
        }
        if (m_scrambled)
            UnscrambleBuffer(m_data);
        return S_OK;
    }
    // Not read, and not shadowing a packed copy either.
    if (status == GamePathStatus::LeadsOutside)
        GetMessageLog()->Print(0, "Cannot read %s: it leads outside the game folder\n", m_givenPath.c_str());

    const HRESULT archived = LoadFromArchives(m_path, m_data, largest);
    if (FAILED(archived)) {
        m_data.clear();
        return archived == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_FAIL;
    }
    return S_OK;
}

void CPFileReader::LoadFromMemory(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    m_data.assign(bytes, bytes + size);
    m_cursor = 0;
    m_overrun = false;
}

const char* CPFileReader::GetData() const { return m_data.empty() ? "" : m_data.data(); }

int CPFileReader::GetDataSize() const { return static_cast<int>(m_data.size()); }

void CPFileReader::Read(void* destination, int n)
{
    if (n <= 0)
        return;
    int available = GetRemaining();
    int taken = n < available ? n : available;
    if (destination) {
        if (taken > 0)
            std::memcpy(destination, m_data.data() + m_cursor, static_cast<size_t>(taken));
        if (taken < n)
            std::memset(static_cast<char*>(destination) + taken, 0, static_cast<size_t>(n - taken));
    }
    m_cursor += taken;
    if (taken < n)
        m_overrun = true;
}

int32_t CPFileReader::ReadInt()
{
    if (GetRemaining() < 4) {
        m_cursor = GetDataSize();
        m_overrun = true;
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_data.data() + m_cursor);
    m_cursor += 4;
    uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

float CPFileReader::ReadFloat()
{
    if (GetRemaining() < 4) {
        m_cursor = GetDataSize();
        m_overrun = true;
        return 0.0f;
    }
    uint32_t bits = static_cast<uint32_t>(ReadInt());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string CPFileReader::ReadString()
{
    if (GetRemaining() < 4) {
        m_cursor = GetDataSize();
        m_overrun = true;
        return std::string();
    }
    int32_t n = ReadInt();
    if (n < 0 || n > GetRemaining()) {
        m_cursor = GetDataSize();
        m_overrun = true;
        return std::string();
    }
    const char* start = m_data.data() + m_cursor;
    m_cursor += n;
    const void* zero = std::memchr(start, 0, static_cast<size_t>(n));
    size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - start) : static_cast<size_t>(n);
    return std::string(start, length);
}

bool CPFileReader::IsAtEnd() const { return m_cursor >= GetDataSize(); }

bool CPFileReader::HasOverrun() const { return m_overrun; }

int CPFileReader::GetPosition() const { return m_cursor; }

int CPFileReader::GetRemaining() const { return GetDataSize() - m_cursor; }

void CPFileReader::SetPosition(int position)
{
    if (position < 0 || position > GetDataSize()) {
        m_cursor = GetDataSize();
        m_overrun = true;
        return;
    }
    m_cursor = position;
}

const std::string& CPFileReader::GetPath() const { return m_path; }
