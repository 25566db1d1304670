#include "sound/WaveFile.h"

#include <algorithm>
#include <cstring>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "core/MessageLog.h"
#include "platform/audio/RiffWave.h"

CPWaveFile::~CPWaveFile()
{
    Close();
    m_format.reset();
}

HRESULT CPWaveFile::Open(const char* name, const WaveFormat* format, uint32_t flags)
{
    if (flags != WAVEFILE_READ) {
        Close();
        if (!name || !format) {
            m_error = "no name or format";
            return E_INVALIDARG;
        }
        m_format = std::make_unique<WaveFormat>(*format);
        m_flags = flags;
        m_name = name;
        m_size = m_remaining = 0;
        m_open = true;
        return S_OK;
    }
    if (!name) {
        m_error = "no name";
        return E_INVALIDARG;
    }
    Close();
    m_format.reset();
    CPFileReader reader(name);
    if (FAILED(reader.Load())) {
        m_error = "the file was found neither in the game folder nor in the archives";
        return E_FAIL;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(reader.GetData());
    m_bytes.assign(data, data + reader.GetDataSize());
    return ReadHeader(name);
}

HRESULT CPWaveFile::OpenMemory(const void* bytes, size_t size, const std::string& name)
{
    Close();
    m_format.reset();
    const auto* data = static_cast<const uint8_t*>(bytes);
    m_bytes.assign(data, data + (data ? size : 0));
    return ReadHeader(name);
}

HRESULT CPWaveFile::ReadHeader(const std::string& name)
{
    WaveFileLayout layout;
    if (!ReadWaveLayout(m_bytes.data(), m_bytes.size(), &layout, &m_error)) {
        m_bytes.clear();
        return E_FAIL;
    }
    if (layout.IsDataCut())
        GetMessageLog()->Print(0, "Sound: \"%s\": the data chunk says %u bytes but the file holds %u; only those play\n",
                               name.c_str(), layout.declaredDataSize, layout.dataSize);
    m_format = std::make_unique<WaveFormat>(layout.format);
    m_dataOffset = layout.dataOffset;
    m_size = m_remaining = layout.dataSize;
    m_flags = WAVEFILE_READ;
    m_name = name;
    m_open = true;
    m_error.clear();
    return S_OK;
}

HRESULT CPWaveFile::ResetFile()
{
    if (!m_open)
        return CO_E_NOTINITIALIZED;
    m_remaining = m_size;
    return S_OK;
}

HRESULT CPWaveFile::Read(void* buffer, uint32_t count, uint32_t* bytesRead)
{
    if (!buffer || !bytesRead)
        return E_INVALIDARG;
    *bytesRead = 0;
    if (!m_open || m_flags != WAVEFILE_READ)
        return CO_E_NOTINITIALIZED;
    const uint32_t n = std::min(count, m_remaining);
    std::memcpy(buffer, m_bytes.data() + m_dataOffset + (m_size - m_remaining), n);
    m_remaining -= n;
    *bytesRead = n;
    return S_OK;
}

HRESULT CPWaveFile::Close()
{
    if (!m_open)
        return S_OK;
    m_open = false;
    HRESULT result = S_OK;
    if (m_flags != WAVEFILE_READ && m_format) {
        // The finished header: an empty data chunk, and 0 in the "fact" chunk.
        const std::vector<uint8_t> file = BuildWaveFile(*m_format, nullptr, 0, true, 0);
        CPFileWriter writer(m_name);
        writer.Write(file.data(), int(file.size()));
        result = writer.Save();
    }
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_size = m_remaining = 0;
    return result;
}
