#include "platform/audio/AudioDevice.h"

#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "platform/audio/AudioCore.h"
#include "platform/audio/LoopbackClock.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/window/Window.h"

namespace
{
std::atomic<bool> g_useLoopback{false};

// Each sound keeps its own voice, and a level holds many: far more than
// OpenAL Soft's default of 256.
constexpr ALCint kMonoSources = 1024;
constexpr ALCint kStereoSources = 64;

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float Length(const VECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The context attributes: output rate and voice counts; loopback devices
// also name their sample format and leave HRTF off, so what tests render
// does not depend on the machine's settings.
std::vector<ALCint> ContextAttributes(const AudioDeviceCore& core)
{
    std::vector<ALCint> attributes = {ALC_FREQUENCY, ALCint(core.frequency), ALC_MONO_SOURCES, kMonoSources,
                                      ALC_STEREO_SOURCES, kStereoSources};
    if (core.loopback) {
        attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                             ALC_FLOAT_SOFT, ALC_HRTF_SOFT, ALC_FALSE});
    }
    attributes.push_back(0);
    return attributes;
}

HRESULT OpenCore(bool loopback, uint32_t frequency, std::shared_ptr<AudioDeviceCore>* out)
{
    auto core = std::make_shared<AudioDeviceCore>();
    core->loopback = loopback;
    core->frequency = frequency;
    std::lock_guard<std::recursive_mutex> lock(AlMutex());
    // Headless runs go to the null output unless told otherwise. OpenAL
    // reads the variable once, at its first call, which may be a loopback
    // device's: so it is set before any.
    if (PlatformWindow::IsHeadlessEnvironment())
        setenv("ALSOFT_DRIVERS", "null", 0);
    if (loopback) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        core->device = open ? open(nullptr) : nullptr;
    } else {
        core->device = alcOpenDevice(nullptr);
    }
    if (!core->device)
        return DSERR_NODRIVER;
    const std::vector<ALCint> attributes = ContextAttributes(*core);
    core->context = alcCreateContext(core->device, attributes.data());
    if (!core->context) {
        alcCloseDevice(core->device);
        return DSERR_NODRIVER;
    }
    ALCint actual = 0;
    alcGetIntegerv(core->device, ALC_FREQUENCY, 1, &actual);
    if (actual > 0)
        core->frequency = uint32_t(actual);
    core->alive = true;
    alcMakeContextCurrent(core->context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // The voices shift their own pitch by the device's Doppler law.
    alDopplerFactor(0.0f);
    *out = std::move(core);
    return S_OK;
}
}

std::recursive_mutex& AlMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

AlScope::AlScope(const AudioDeviceCore& core) : m_lock(AlMutex()), m_alive(core.alive)
{
    if (!m_alive)
        return;
    if (alcGetCurrentContext() != core.context)
        alcMakeContextCurrent(core.context);
    alGetError();
}

void RegisterAudioChild(AudioDeviceCore& core, AudioDeviceChild* child)
{
    std::lock_guard<std::recursive_mutex> lock(AlMutex());
    core.children.push_back(child);
}

void UnregisterAudioChild(AudioDeviceCore& core, AudioDeviceChild* child)
{
    std::lock_guard<std::recursive_mutex> lock(AlMutex());
    core.children.erase(std::remove(core.children.begin(), core.children.end(), child), core.children.end());
}

bool UseLoopbackAudioOutput(bool loopback) { return g_useLoopback.exchange(loopback); }

HRESULT AudioDevice::Create(std::unique_ptr<AudioDevice>* device)
{
    if (g_useLoopback)
        return CreateLoopback(22050, device);
    if (!device)
        return DSERR_INVALIDPARAM;
    device->reset();
    std::shared_ptr<AudioDeviceCore> core;
    if (FAILED(OpenCore(false, 22050, &core)))
        return CreateSilent(device);
    device->reset(new AudioDevice(std::move(core)));
    return S_OK;
}

HRESULT AudioDevice::CreateSilent(std::unique_ptr<AudioDevice>* device)
{
    if (!device)
        return DSERR_INVALIDPARAM;
    device->reset();
    std::shared_ptr<AudioDeviceCore> core;
    HRESULT hr = OpenCore(true, 22050, &core);
    if (FAILED(hr))
        return hr;
    std::unique_ptr<AudioDevice> made(new AudioDevice(core));
    made->m_clock = std::make_unique<LoopbackClock>(std::move(core));
    *device = std::move(made);
    return S_OK;
}

HRESULT AudioDevice::CreateLoopback(uint32_t frequency, std::unique_ptr<AudioDevice>* device)
{
    if (!device || frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    device->reset();
    std::shared_ptr<AudioDeviceCore> core;
    HRESULT hr = OpenCore(true, frequency, &core);
    if (FAILED(hr))
        return hr;
    device->reset(new AudioDevice(std::move(core)));
    return S_OK;
}

AudioDevice::AudioDevice(std::shared_ptr<AudioDeviceCore> core)
    : m_core(std::move(core)), m_listener(new SoundListener(m_core))
{
    m_core->listener = m_listener.get();
    m_listener->SetAllParameters(m_core->listenerParameters);
}

AudioDevice::~AudioDevice()
{
    m_clock.reset();
    // The children let go of their voices first (a music player also ends
    // its thread, which needs the lock), then the device closes.
    std::vector<AudioDeviceChild*> children;
    {
        std::lock_guard<std::recursive_mutex> lock(AlMutex());
        children = m_core->children;
    }
    for (AudioDeviceChild* child : children)
        child->Detach();
    std::lock_guard<std::recursive_mutex> lock(AlMutex());
    m_core->children.clear();
    m_core->listener = nullptr;
    m_core->alive = false;
    if (alcGetCurrentContext() == m_core->context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_core->context);
    alcCloseDevice(m_core->device);
    m_core->context = nullptr;
    m_core->device = nullptr;
}

HRESULT AudioDevice::SetCooperativeLevel(void*, uint32_t) { return m_core->alive ? S_OK : DSERR_NODRIVER; }

HRESULT AudioDevice::CreatePrimaryBuffer(uint32_t flags, std::unique_ptr<PrimarySoundBuffer>* buffer)
{
    if (!buffer || !(flags & DSBCAPS_PRIMARYBUFFER))
        return DSERR_INVALIDPARAM;
    buffer->reset(new PrimarySoundBuffer(m_core, flags));
    return S_OK;
}

bool AudioDevice::IsLoopback() const { return m_core->loopback && !m_clock; }
bool AudioDevice::PlaysToNoOutput() const { return m_clock != nullptr; }

bool RenderLoopbackSamples(const AudioDeviceCore& core, float* stereo, uint32_t frames)
{
    static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!render || !core.loopback)
        return false;
    render(core.device, stereo, ALCsizei(frames));
    return true;
}
uint32_t AudioDevice::GetOutputFrequency() const { return m_core->frequency; }

HRESULT AudioDevice::RenderSamples(float* stereo, uint32_t frames)
{
    if (!stereo)
        return DSERR_INVALIDPARAM;
    AlScope al(*m_core);
    if (!al.alive())
        return DSERR_NODRIVER;
    // A device that plays to no output keeps its own time.
    if (!IsLoopback() || !RenderLoopbackSamples(*m_core, stereo, frames))
        return DSERR_UNSUPPORTED;
    return S_OK;
}

HRESULT AudioDevice::CreateMusicPlayer(const MusicPlayerOptions& options, std::unique_ptr<MusicPlayer>* player)
{
    if (!player)
        return DSERR_INVALIDPARAM;
    player->reset();
    if (!m_core->alive)
        return DSERR_NODRIVER;
    std::unique_ptr<MusicPlayer> made(new MusicPlayer(m_core, options));
    if (!made->HasVoice())
        return DSERR_OUTOFMEMORY;
    *player = std::move(made);
    return S_OK;
}

HRESULT PrimarySoundBuffer::SetFormat(const WaveFormat& format)
{
    if (format.samplesPerSecond < DSBFREQUENCY_MIN || format.samplesPerSecond > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    AlScope al(*m_core);
    if (!al.alive())
        return DSERR_NODRIVER;
    if (format.samplesPerSecond == m_core->frequency)
        return S_OK;
    // Resetting keeps every voice and buffer; only the output changes.
    static auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(nullptr, "alcResetDeviceSOFT"));
    if (!reset)
        return DSERR_UNSUPPORTED;
    const uint32_t previous = m_core->frequency;
    m_core->frequency = format.samplesPerSecond;
    const std::vector<ALCint> attributes = ContextAttributes(*m_core);
    if (!reset(m_core->device, attributes.data())) {
        m_core->frequency = previous;
        return E_FAIL;
    }
    ALCint actual = 0;
    alcGetIntegerv(m_core->device, ALC_FREQUENCY, 1, &actual);
    if (actual > 0)
        m_core->frequency = uint32_t(actual);
    return S_OK;
}

HRESULT PrimarySoundBuffer::GetListener(SoundListener** listener)
{
    if (!listener)
        return DSERR_INVALIDPARAM;
    *listener = nullptr;
    if (!(m_flags & DSBCAPS_CTRL3D))
        return DSERR_NOINTERFACE;
    std::lock_guard<std::recursive_mutex> lock(AlMutex());
    if (!m_core->alive || !m_core->listener)
        return DSERR_NODRIVER;
    *listener = m_core->listener;
    return S_OK;
}

HRESULT SoundListener::GetAllParameters(Listener3DParameters* parameters) const
{
    if (!parameters)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(AlMutex());
    if (!m_core->alive)
        return DSERR_NODRIVER;
    *parameters = m_core->listenerParameters;
    return S_OK;
}

HRESULT SoundListener::SetAllParameters(const Listener3DParameters& p, uint32_t)
{
    if (!IsFinite(p.position) || !IsFinite(p.velocity) || !IsFinite(p.front) || !IsFinite(p.top))
        return DSERR_INVALIDPARAM;
    const float frontLength = Length(p.front), topLength = Length(p.top);
    if (!(frontLength > 0.0f) || !(topLength > 0.0f))
        return DSERR_INVALIDPARAM;
    const float dot = (p.front.x * p.top.x + p.front.y * p.top.y + p.front.z * p.top.z) / (frontLength * topLength);
    if (std::fabs(dot) > 0.9999f)
        return DSERR_INVALIDPARAM;
    if (!(p.distanceFactor > 0.0f) || !std::isfinite(p.distanceFactor) || !(p.rolloffFactor >= 0.0f) ||
        !std::isfinite(p.rolloffFactor) || !(p.dopplerFactor >= 0.0f) || !std::isfinite(p.dopplerFactor))
        return DSERR_INVALIDPARAM;
    AlScope al(*m_core);
    if (!al.alive())
        return DSERR_NODRIVER;
    // The velocity and the Doppler factor stay here: the 3D voices shift
    // their pitch by them.
    ALfloat position[3], orientation[6];
    ToAl(p.position, position);
    ToAl(p.front, orientation);
    ToAl(p.top, orientation + 3);
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_ORIENTATION, orientation);
    if (al.TakeError() != AL_NO_ERROR)
        return E_FAIL;
    m_core->listenerParameters = p;
    m_core->listenerParameters.size = 64;
    for (SpatialVoice* voice : m_core->spatialVoices)
        voice->FollowListener();
    return S_OK;
}
