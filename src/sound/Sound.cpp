#include "sound/Sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/audio/AudioDevice.h"
#include "sound/SoundBufferCache.h"

namespace
{
constexpr const char* kSource = "Sound\\NSound";
// A lost buffer gets this many tries to come back before the play is skipped.
constexpr int kRestoreTries = 10;

std::vector<CNSound*>& LiveList()
{
    static std::vector<CNSound*> list;
    return list;
}

float g_globalVolume = 0.0f;
// Applied on every Play; nothing changes it.
const float g_frequencyFactor = 1.0f;
}

int32_t VolumeToAttenuation(float v)
{
    // NaN counts as silence; outside 0..1 the law would turn back on itself.
    const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    const double quiet = 1.0 - double(clamped);
    return int32_t(-7000.0 * quiet * quiet * quiet * quiet);
}

CNSound::CNSound(AudioDevice* device, const std::string& path, int32_t mode) : m_mode(mode), m_path(path)
{
    if (FAILED(m_wave.Open(path.c_str(), nullptr, WAVEFILE_READ))) {
        GetMessageLog()->Print(0, "Sound: \"%s\" could not be loaded: %s\n", path.c_str(), m_wave.GetError().c_str());
        return;
    }
    m_dataSize = m_wave.GetSize();
    if (!device) {
        GetMessageLog()->Print(0, "Sound: \"%s\" is not loaded: there is no sound device\n", path.c_str());
        return;
    }
    SoundBufferDesc desc;
    desc.flags = mode == 1 ? (DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME)
                           : (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME);
    desc.bufferBytes = m_dataSize;
    desc.format = m_wave.GetFormat();
    if (mode == 1)
        desc.algorithm = bitrate == 16 ? Sound3DAlgorithm::HrtfFull : Sound3DAlgorithm::HrtfLight;
    HRESULT hr = device->CreateSoundBuffer(desc, &m_buffer);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "CreateSoundBuffer");
        m_buffer.reset();
        return;
    }
    Fill();
    m_buffer->SetCurrentPosition(0);
    m_has3D = m_buffer->Has3D();
    if (mode != 0) {
        hr = m_buffer->Get3DParameters(&m_3dParameters);
        if (SUCCEEDED(hr)) {
            m_3dParameters.mode = DS3DMODE_NORMAL;
            hr = m_buffer->Set3DParameters(m_3dParameters, DS3D_IMMEDIATE);
        }
        if (FAILED(hr))
            Report(__LINE__, hr, "Set3DParameters");
    }
    LiveList().push_back(this);
    m_loaded = true;
    ApplyGlobalVolume();
}

CNSound::~CNSound()
{
    if (m_loaded) {
        auto& list = LiveList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (CPSoundBufferCache* cache = GetSoundBufferCache())
        cache->Forget(this);
    m_buffer.reset();
    m_wave.Close();
}

void CNSound::Report(int line, HRESULT result, const char* call) const
{
    const std::string description = std::string(call) + " for \"" + m_path + "\"";
    DXError(kSource, line, AudioResultName(result), description.c_str());
}

bool CNSound::RestoreBuffer(bool* restored)
{
    if (restored)
        *restored = false;
    if (!m_buffer)
        return false;
    uint32_t status = 0;
    if (FAILED(m_buffer->GetStatus(&status)) || !(status & DSBSTATUS_BUFFERLOST))
        return true;
    // Bounded: a device that never gives the buffer back must not hang the game.
    for (int attempt = 0; attempt < kRestoreTries; ++attempt) {
        const HRESULT hr = m_buffer->Restore();
        if (SUCCEEDED(hr)) {
            if (restored)
                *restored = true;
            return true;
        }
        if (hr != DSERR_BUFFERLOST) {
            Report(__LINE__, hr, "Restore");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Report(__LINE__, DSERR_BUFFERLOST, "Restore");
    return false;
}

HRESULT CNSound::Fill()
{
    if (!m_buffer)
        return E_FAIL;
    if (!RestoreBuffer(nullptr))
        return DSERR_BUFFERLOST;
    void* area = nullptr;
    uint32_t areaBytes = 0;
    HRESULT hr = m_buffer->Lock(0, m_dataSize, &area, &areaBytes);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "Lock");
        return hr;
    }
    m_wave.ResetFile();
    uint32_t read = 0;
    m_wave.Read(area, areaBytes, &read);
    // What the file did not give is silence.
    const WaveFormat* format = m_wave.GetFormat();
    const uint8_t silence = format && format->bitsPerSample == 8 ? 0x80 : 0x00;
    if (read < areaBytes)
        std::memset(static_cast<uint8_t*>(area) + read, silence, areaBytes - read);
    hr = m_buffer->Unlock(area, areaBytes);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "Unlock");
        return hr;
    }
    hr = m_buffer->GetFrequency(&m_baseFrequency);
    if (FAILED(hr))
        Report(__LINE__, hr, "GetFrequency");
    return hr;
}

void CNSound::Play(uint32_t priority, uint32_t flags)
{
    if (!m_buffer)
        return;
    bool restored = false;
    if (!RestoreBuffer(&restored))
        return;  // still lost: this play is skipped
    if (restored) {
        Fill();
        Rewind();
    }
    HRESULT hr = m_buffer->SetFrequency(uint32_t(double(m_baseFrequency) * g_frequencyFactor));
    if (FAILED(hr)) {
        Report(__LINE__, hr, "SetFrequency");
        return;
    }
    hr = m_buffer->Play(0, priority, flags);
    if (FAILED(hr))
        Report(__LINE__, hr, "Play");
}

void CNSound::Stop()
{
    if (m_buffer)
        m_buffer->Stop();
}

void CNSound::Rewind()
{
    if (m_buffer)
        m_buffer->SetCurrentPosition(0);
}

bool CNSound::IsPlaying() const
{
    uint32_t status = 0;
    return m_buffer && SUCCEEDED(m_buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

void CNSound::SetVolume(float v)
{
    if (!m_buffer)
        return;
    const HRESULT hr = m_buffer->SetVolume(VolumeToAttenuation(v));
    if (FAILED(hr))
        Report(__LINE__, hr, "SetVolume");
}

void CNSound::ApplyGlobalVolume() { SetVolume(g_globalVolume); }

void CNSound::SetFrequencyRatio(float r)
{
    if (!m_buffer)
        return;
    const double hertz = double(m_baseFrequency) * double(r);
    // Out of range (or not a number): the device refuses it and the old pitch
    // stays. 0 asks for the file's own rate.
    const uint32_t value = hertz >= 0.0 && hertz < 4294967295.0 ? uint32_t(hertz) : DSBFREQUENCY_MAX + 1;
    const HRESULT hr = m_buffer->SetFrequency(value);
    // The engine sound asks every frame: one report per sound is enough.
    if (FAILED(hr) && !m_frequencyRefusalReported) {
        m_frequencyRefusalReported = true;
        Report(__LINE__, hr, "SetFrequency (later refusals for this sound are not reported)");
    }
}

void CNSound::SetGlobalVolume(float v)
{
    g_globalVolume = v;
    for (CNSound* sound : LiveList())
        sound->ApplyGlobalVolume();
}

float CNSound::GetGlobalVolume() { return g_globalVolume; }

const std::vector<CNSound*>& CNSound::GetLiveList() { return LiveList(); }
