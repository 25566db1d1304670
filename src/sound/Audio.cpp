#include "sound/Audio.h"

#include <vector>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/audio/AudioDevice.h"
#include "sound/Music.h"
#include "sound/SoundBufferCache.h"
#include "sound/SoundTable.h"

namespace
{
constexpr const char* kSource = "Sound\\NAudio";
constexpr const char* kSoundTablePath = "Data\\Sounds\\Sounds.dat";

CNAudio* g_audio = nullptr;
}

CNAudio* GetAudio() { return g_audio; }

CNAudio::CNAudio() : m_sounds(100) { g_audio = this; }

CNAudio::~CNAudio()
{
    m_listener = nullptr;
    m_sounds.clear();
    m_loader.reset();
    // The sounds still alive go before the device that plays them.
    while (!CNSound::GetLiveList().empty())
        delete CNSound::GetLiveList().back();
    m_device.reset();
    if (g_audio == this)
        g_audio = nullptr;
}

void CNAudio::Report(int line, HRESULT result, const char* call)
{
    DXError(kSource, line, AudioResultName(result), call);
}

HRESULT CNAudio::Init(void* mainWindow)
{
    CNSound::SetGlobalVolume(soundVolume);
    if (CPMusic* music = GetMusic())
        music->SetVolume(musicVolume);

    m_window = mainWindow;
    HRESULT hr = AudioDevice::Create(&m_device);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "DirectSoundCreate8: no sound device could be made; the game runs silent");
        return hr;
    }
    if (m_device->PlaysToNoOutput())
        GetMessageLog()->Print(0, "Sound: no sound output could be opened; sounds and music play on unheard\n");
    hr = m_device->SetCooperativeLevel(mainWindow, DSSCL_EXCLUSIVE);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "SetCooperativeLevel");
        return hr;
    }
    m_loader = std::make_unique<CPSoundBufferCache>(m_device.get());

    std::unique_ptr<PrimarySoundBuffer> primary;
    hr = m_device->CreatePrimaryBuffer(DSBCAPS_PRIMARYBUFFER, &primary);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "CreateSoundBuffer (primary)");
        return hr;
    }
    WaveFormat format;
    format.formatTag = WAVE_FORMAT_PCM;
    format.channels = uint16_t(channels);
    format.samplesPerSecond = uint32_t(frequency);
    format.bitsPerSample = uint16_t(bitrate);
    format.blockAlign = uint16_t(channels * (bitrate / 8));
    format.averageBytesPerSecond = format.samplesPerSecond * format.blockAlign;
    // The output device decides the channels and the sample size.
    if ((channels != 1 && channels != 2) || (bitrate != 8 && bitrate != 16))
        GetMessageLog()->Print(0, "Sound: the output format of %d channels and %d bits is taken as the device's own\n",
                               channels, bitrate);
    hr = primary->SetFormat(format);
    if (FAILED(hr)) {
        const std::string call = "SetFormat (" + std::to_string(frequency) + " Hz)";
        Report(__LINE__, hr, call.c_str());
        return hr;
    }
    primary.reset();

    hr = m_device->CreatePrimaryBuffer(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, &primary);
    if (SUCCEEDED(hr))
        hr = primary->GetListener(&m_listener);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "QueryInterface (IDirectSound3DListener)");
        return hr;
    }
    primary.reset();
    m_listenerParameters.size = 64;
    hr = m_listener->GetAllParameters(&m_listenerParameters);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "GetAllParameters (listener)");
        return hr;
    }

    // An unreadable table leaves it empty, quietly.
    CPFileReader reader(kSoundTablePath);
    if (SUCCEEDED(reader.Load()))
        LoadSoundTable(reader.GetData(), size_t(reader.GetDataSize()));
    return S_OK;
}

void CNAudio::LoadSoundTable(const char* text, size_t size)
{
    for (const SoundTableLine& line : ParseSoundTable(text, size)) {
        CPSmartPtr<CNSound> sound;
        CreateSound(sound, line.file, line.mode, 1);
        m_sounds[line.name] = sound;
    }
}

void CNAudio::CreateSound(CPSmartPtr<CNSound>& out, const std::string& file, int32_t mode, int32_t newCopy)
{
    out = nullptr;
    if (!m_loader) {
        if (!m_silenceReported) {
            m_silenceReported = true;
            GetMessageLog()->Print(0, "Sound: there is no sound device; \"%s\" and every later sound stay silent\n",
                                   file.c_str());
        }
        return;
    }
    out = m_loader->LoadSound(file, mode, newCopy != 0);
}

CPSmartPtr<CNSound> CNAudio::GetSound(const std::string& name)
{
    // Looked up, never entered: a script asking for names the table does not
    // hold must leave nothing behind.
    auto found = m_sounds.find(name);
    return found == m_sounds.end() ? CPSmartPtr<CNSound>() : found->second;
}

void CNAudio::ChangeSoundParameters(const CPSmartPtr<CNSound>& sound, int line, const char* call,
                                    const std::function<void(Buffer3DParameters&)>& change)
{
    if (!sound || !sound->Has3DBuffer())
        return;
    Buffer3DParameters& parameters = sound->Get3DParameters();
    HRESULT hr = sound->GetBuffer()->Get3DParameters(&parameters);
    if (SUCCEEDED(hr)) {
        change(parameters);
        hr = sound->GetBuffer()->Set3DParameters(parameters, DS3D_IMMEDIATE);
    }
    if (FAILED(hr))
        Report(line, hr, call);
}

void CNAudio::SetSoundPosition(CPSmartPtr<CNSound> sound, const VECTOR3& position, const VECTOR3& velocity)
{
    ChangeSoundParameters(sound, __LINE__, "SetAllParameters (sound position)", [&](Buffer3DParameters& p) {
        p.position = position;
        p.velocity = velocity;
    });
}

void CNAudio::SetSoundDistances(CPSmartPtr<CNSound> sound, float minimum, float maximum)
{
    ChangeSoundParameters(sound, __LINE__, "SetAllParameters (sound distances)", [&](Buffer3DParameters& p) {
        p.minDistance = minimum;
        p.maxDistance = maximum;
    });
}

void CNAudio::WriteListener()
{
    if (!m_listener)
        return;
    const HRESULT hr = m_listener->SetAllParameters(m_listenerParameters, DS3D_IMMEDIATE);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "SetAllParameters (listener)");
        m_listener->GetAllParameters(&m_listenerParameters);  // keep in step with the device
    }
}

void CNAudio::SetListenerPosition(const VECTOR3& position, const VECTOR3& velocity)
{
    if (m_listener)
        m_listener->GetAllParameters(&m_listenerParameters);
    m_listenerParameters.position = position;
    m_listenerParameters.velocity = velocity;
    WriteListener();
}

void CNAudio::SetListenerOrientation(const VECTOR3& top, const VECTOR3& front)
{
    if (m_listener)
        m_listener->GetAllParameters(&m_listenerParameters);
    m_listenerParameters.front = front;
    m_listenerParameters.top = top;
    WriteListener();
}

void CNAudio::SetSoundVolume(float v)
{
    soundVolume = v;
    CNSound::SetGlobalVolume(v);
}

void CNAudio::SetMusicVolume(float v)
{
    musicVolume = v;
    if (CPMusic* music = GetMusic())
        music->SetVolume(v);
}

void CNAudio::ReleaseAllSounds() { m_sounds.clear(); }

void CNAudio::StopAndRewindAll()
{
    for (auto& entry : m_sounds)
        if (CNSound* sound = entry.second.Get()) {
            sound->Stop();
            sound->Rewind();
        }
    // Stopping changes no list; a copy keeps the walk safe all the same.
    const std::vector<CNSound*> live = CNSound::GetLiveList();
    for (CNSound* sound : live)
        sound->Stop();
}
