#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/AudioCore.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/DopplerShift.h"

namespace
{
bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

ALenum AlFormat(const WaveFormat& format)
{
    if (format.channels == 1)
        return format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

void RemoveSpatial(AudioDeviceCore& core, SpatialVoice* voice)
{
    core.spatialVoices.erase(std::remove(core.spatialVoices.begin(), core.spatialVoices.end(), voice),
                             core.spatialVoices.end());
}

// What an OpenAL source was last given, so that a value given again is not
// sent again: every call goes through OpenAL's lock, and the 3D voices are
// given their whole state at every move and every listener change. A value
// that is not a number is "not known" (never equal), as after an error.
struct SourceSettings
{
    static constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
    ALint relative = -1;
    ALfloat position[3] = {kUnknown, kUnknown, kUnknown};
    ALfloat direction[3] = {kUnknown, kUnknown, kUnknown};
    ALfloat rolloff = kUnknown, referenceDistance = kUnknown, maxDistance = kUnknown;
    ALfloat coneInner = kUnknown, coneOuter = kUnknown, coneOuterGain = kUnknown;

    static void Float(ALuint source, ALenum name, ALfloat& given, ALfloat value)
    {
        if (!(given == value)) {
            alSourcef(source, name, value);
            given = value;
        }
    }
    static void Vector(ALuint source, ALenum name, ALfloat (&given)[3], const ALfloat (&value)[3])
    {
        if (!(given[0] == value[0] && given[1] == value[1] && given[2] == value[2])) {
            alSourcefv(source, name, value);
            std::copy(value, value + 3, given);
        }
    }
    void Relative(ALuint source, ALint value)
    {
        if (relative != value) {
            alSourcei(source, AL_SOURCE_RELATIVE, value);
            relative = value;
        }
    }
};
}

// The OpenAL source and buffer of one sound buffer, with the state the
// device keeps for it: the samples (the locked memory), the pitch, volume
// and 3D parameters. The source's pitch is the frequency asked for times the
// Doppler shift of the 3D update.
struct SoundBuffer::Voice : AudioDeviceChild, SpatialVoice
{
    std::shared_ptr<AudioDeviceCore> core;
    WaveFormat format;
    uint32_t flags = 0;
    uint32_t frameBytes = 0;
    std::vector<uint8_t> samples;
    ALuint source = 0;
    ALuint buffer = 0;
    bool attached = false;  // OpenAL holds the samples
    bool locked = false;
    bool looping = false;
    // Set when the source is started and cleared when it is paused or seen
    // not playing: a source only starts to play when told to, so while this
    // is clear it is known not to play without asking OpenAL.
    bool mayPlay = false;
    bool spatial = false;  // in the core's spatial voices
    SourceSettings given;
    uint32_t frequency = 0;
    float doppler = 1.0f;
    float pitch = 1.0f;  // what the source was given last
    int32_t volume = 0;
    Buffer3DParameters parameters;

    ~Voice() override
    {
        if (!core)
            return;
        Detach();
        UnregisterAudioChild(*core, this);
    }

    void Detach() override
    {
        AlScope al(*core);
        if (al.alive()) {
            RemoveSpatial(*core, this);
            spatial = false;
            if (source) {
                alSourceStop(source);
                alSourcei(source, AL_BUFFER, 0);
                alDeleteSources(1, &source);
            }
            if (buffer)
                alDeleteBuffers(1, &buffer);
        }
        source = buffer = 0;
    }

    bool Usable() const { return source != 0 && core->alive; }

    ALint State() const
    {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    // The state, without asking OpenAL while the source is known not to
    // play (then it is paused or was never started, or it stopped).
    bool IsPlaying()
    {
        if (!mayPlay)
            return false;
        const ALint state = State();
        if (state != AL_PLAYING && state != AL_PAUSED)
            mayPlay = false;
        return state == AL_PLAYING;
    }

    // Everything OpenAL was given is forgotten (after an error).
    void ForgetGiven()
    {
        given = SourceSettings();
        pitch = std::numeric_limits<float>::quiet_NaN();
    }

    // Hands the samples to OpenAL (whole frames only), keeping the voice's
    // play position and state.
    HRESULT Upload()
    {
        const ALint state = State();
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        if (state == AL_PLAYING || state == AL_PAUSED)
            alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        const ALsizei bytes = ALsizei(samples.size() / frameBytes * frameBytes);
        alBufferData(buffer, AlFormat(format), samples.data(), bytes, ALsizei(format.samplesPerSecond));
        alSourcei(source, AL_BUFFER, ALint(buffer));
        attached = true;
        if (state == AL_PLAYING || state == AL_PAUSED) {
            alSourcei(source, AL_SAMPLE_OFFSET, offset);
            if (state == AL_PLAYING)
                alSourcePlay(source);
            else
                alSourcePause(source);
        }
        return alGetError() == AL_NO_ERROR ? S_OK : E_FAIL;
    }

    float PitchFor(uint32_t hertz) const
    {
        return float(double(hertz) / double(format.samplesPerSecond) * double(doppler));
    }

    // Gives the source the pitch of the frequency and the Doppler shift. A
    // source that does not play gets it when it starts (Play).
    void ApplyPitch()
    {
        const float wanted = PitchFor(frequency);
        if (!(wanted == pitch) && mayPlay) {
            alSourcef(source, AL_PITCH, wanted);
            pitch = wanted;
        }
    }

    void StartPlaying()
    {
        mayPlay = true;
        ApplyPitch();
        alSourcePlay(source);
    }

    void FollowListener() override
    {
        SourceSettings::Float(source, AL_ROLLOFF_FACTOR, given.rolloff, core->listenerParameters.rolloffFactor);
        doppler = DopplerShift(core->listenerParameters, parameters);
        ApplyPitch();
    }

    void JoinSpatial(bool join)
    {
        if (join == spatial)
            return;
        if (join)
            core->spatialVoices.push_back(this);
        else
            RemoveSpatial(*core, this);
        spatial = join;
    }

    void Apply3D()
    {
        // The velocity stays here: it only shifts the pitch, which the
        // device works out itself (OpenAL's own Doppler is off).
        ALfloat position[3], direction[3];
        ToAl(parameters.position, position);
        ToAl(parameters.coneOrientation, direction);
        const bool disabled = parameters.mode == DS3DMODE_DISABLE;
        if (disabled) {
            // Heard as if at the listener's head, without distance.
            const ALfloat origin[3] = {0.0f, 0.0f, 0.0f};
            given.Relative(source, AL_TRUE);
            SourceSettings::Vector(source, AL_POSITION, given.position, origin);
            SourceSettings::Float(source, AL_ROLLOFF_FACTOR, given.rolloff, 0.0f);
            JoinSpatial(false);
        } else {
            given.Relative(source, parameters.mode == DS3DMODE_HEADRELATIVE ? AL_TRUE : AL_FALSE);
            SourceSettings::Vector(source, AL_POSITION, given.position, position);
            SourceSettings::Float(source, AL_ROLLOFF_FACTOR, given.rolloff, core->listenerParameters.rolloffFactor);
            JoinSpatial(true);
        }
        doppler = DopplerShift(core->listenerParameters, parameters);
        ApplyPitch();
        SourceSettings::Float(source, AL_REFERENCE_DISTANCE, given.referenceDistance, parameters.minDistance);
        SourceSettings::Float(source, AL_MAX_DISTANCE, given.maxDistance, parameters.maxDistance);
        SourceSettings::Vector(source, AL_DIRECTION, given.direction, direction);
        SourceSettings::Float(source, AL_CONE_INNER_ANGLE, given.coneInner,
                              ALfloat(std::min<uint32_t>(parameters.insideConeAngle, 360)));
        SourceSettings::Float(source, AL_CONE_OUTER_ANGLE, given.coneOuter,
                              ALfloat(std::min<uint32_t>(parameters.outsideConeAngle, 360)));
        SourceSettings::Float(source, AL_CONE_OUTER_GAIN, given.coneOuterGain,
                              VolumeToGain(parameters.coneOutsideVolume));
    }
};

SoundBuffer::SoundBuffer(std::unique_ptr<Voice> voice) : m_voice(std::move(voice)) {}
SoundBuffer::~SoundBuffer() = default;

HRESULT AudioDevice::CreateSoundBuffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer)
{
    if (!buffer)
        return DSERR_INVALIDPARAM;
    buffer->reset();
    if (desc.flags & DSBCAPS_PRIMARYBUFFER)
        return DSERR_INVALIDPARAM;
    if (!desc.format || desc.bufferBytes < DSBSIZE_MIN || desc.bufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    const WaveFormat& format = *desc.format;
    if (!format.IsPcm() || (format.bitsPerSample != 8 && format.bitsPerSample != 16))
        return DSERR_BADFORMAT;
    if (format.channels < 1 || format.channels > 2)
        return DSERR_BADFORMAT;
    if (format.samplesPerSecond < DSBFREQUENCY_MIN || format.samplesPerSecond > DSBFREQUENCY_MAX)
        return DSERR_BADFORMAT;
    // A 3D voice is a point: it has one channel.
    if ((desc.flags & DSBCAPS_CTRL3D) && format.channels != 1)
        return DSERR_INVALIDPARAM;

    // From here on the voice's destructor gives back whatever was made.
    auto voice = std::make_unique<SoundBuffer::Voice>();
    voice->core = m_core;
    voice->format = format;
    voice->flags = desc.flags;
    voice->frameBytes = uint32_t(format.channels) * (format.bitsPerSample / 8u);
    voice->frequency = format.samplesPerSecond;
    // New buffers hold silence.
    voice->samples.assign(desc.bufferBytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
    {
        AlScope al(*m_core);
        if (!al.alive())
            return DSERR_NODRIVER;
        alGenSources(1, &voice->source);
        if (al.TakeError() != AL_NO_ERROR) {
            voice->source = 0;
            return DSERR_OUTOFMEMORY;
        }
        alGenBuffers(1, &voice->buffer);
        if (al.TakeError() != AL_NO_ERROR) {
            voice->buffer = 0;
            return DSERR_OUTOFMEMORY;
        }
        if (desc.flags & DSBCAPS_CTRL3D) {
            voice->Apply3D();
        } else {
            // A plain voice sits at the listener's head, without distance.
            const ALfloat origin[3] = {0.0f, 0.0f, 0.0f};
            voice->given.Relative(voice->source, AL_TRUE);
            SourceSettings::Vector(voice->source, AL_POSITION, voice->given.position, origin);
            SourceSettings::Float(voice->source, AL_ROLLOFF_FACTOR, voice->given.rolloff, 0.0f);
        }
        if (al.TakeError() != AL_NO_ERROR)
            return E_FAIL;
    }
    RegisterAudioChild(*m_core, voice.get());
    buffer->reset(new SoundBuffer(std::move(voice)));
    return S_OK;
}

HRESULT SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** area, uint32_t* areaBytes)
{
    if (!area || !areaBytes)
        return DSERR_INVALIDPARAM;
    *area = nullptr;
    *areaBytes = 0;
    Voice& v = *m_voice;
    if (v.locked || offset >= v.samples.size())
        return DSERR_INVALIDPARAM;
    v.locked = true;
    *area = v.samples.data() + offset;
    *areaBytes = uint32_t(std::min<size_t>(bytes, v.samples.size() - offset));
    return S_OK;
}

HRESULT SoundBuffer::Unlock(void* area, uint32_t)
{
    Voice& v = *m_voice;
    if (!v.locked || area < v.samples.data() || area >= v.samples.data() + v.samples.size())
        return DSERR_INVALIDPARAM;
    v.locked = false;
    AlScope al(*v.core);
    if (!al.alive() || !v.source)
        return DSERR_NODRIVER;
    return v.Upload();
}

HRESULT SoundBuffer::GetStatus(uint32_t* status) const
{
    if (!status)
        return DSERR_INVALIDPARAM;
    *status = 0;
    if (!m_voice->mayPlay) {
        // Known not to play: nothing to ask OpenAL.
        std::lock_guard<std::recursive_mutex> lock(AlMutex());
        return m_voice->core->alive && m_voice->source ? S_OK : DSERR_NODRIVER;
    }
    AlScope al(*m_voice->core);
    if (!al.alive() || !m_voice->source)
        return DSERR_NODRIVER;
    if (m_voice->IsPlaying())
        *status = DSBSTATUS_PLAYING | (m_voice->looping ? DSBSTATUS_LOOPING : 0u);
    return S_OK;
}

HRESULT SoundBuffer::Restore() { return m_voice->core->alive && m_voice->source ? S_OK : DSERR_NODRIVER; }

HRESULT SoundBuffer::GetFrequency(uint32_t* hertz) const
{
    if (!hertz)
        return DSERR_INVALIDPARAM;
    if (!(m_voice->flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    *hertz = m_voice->frequency;
    return S_OK;
}

HRESULT SoundBuffer::SetFrequency(uint32_t hertz)
{
    Voice& v = *m_voice;
    if (!(v.flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (hertz == DSBFREQUENCY_ORIGINAL)
        hertz = v.format.samplesPerSecond;
    if (hertz < DSBFREQUENCY_MIN || hertz > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    AlScope al(*v.core);
    if (!al.alive() || !v.source)
        return DSERR_NODRIVER;
    const float pitch = v.PitchFor(hertz);
    alSourcef(v.source, AL_PITCH, pitch);
    if (al.TakeError() != AL_NO_ERROR) {
        v.ForgetGiven();
        return E_FAIL;
    }
    // The frequency reported stays the one asked for, whatever the shift.
    v.frequency = hertz;
    v.pitch = pitch;
    return S_OK;
}

HRESULT SoundBuffer::GetVolume(int32_t* hundredthsOfDecibel) const
{
    if (!hundredthsOfDecibel)
        return DSERR_INVALIDPARAM;
    if (!(m_voice->flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    *hundredthsOfDecibel = m_voice->volume;
    return S_OK;
}

HRESULT SoundBuffer::SetVolume(int32_t hundredthsOfDecibel)
{
    Voice& v = *m_voice;
    if (!(v.flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (hundredthsOfDecibel < DSBVOLUME_MIN || hundredthsOfDecibel > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    AlScope al(*v.core);
    if (!al.alive() || !v.source)
        return DSERR_NODRIVER;
    alSourcef(v.source, AL_GAIN, VolumeToGain(hundredthsOfDecibel));
    if (al.TakeError() != AL_NO_ERROR)
        return E_FAIL;
    v.volume = hundredthsOfDecibel;
    return S_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const
{
    AlScope al(*m_voice->core);
    if (!al.alive() || !m_voice->source)
        return DSERR_NODRIVER;
    ALint offset = 0;
    if (m_voice->attached)
        alGetSourcei(m_voice->source, AL_BYTE_OFFSET, &offset);
    if (play)
        *play = uint32_t(std::max(offset, 0));
    if (write)
        *write = uint32_t(std::max(offset, 0));
    return S_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(uint32_t offset)
{
    Voice& v = *m_voice;
    AlScope al(*v.core);
    if (!al.alive() || !v.source)
        return DSERR_NODRIVER;
    if (!v.attached)
        return S_OK;  // nothing to move yet: it plays from the start
    const uint32_t frames = uint32_t(v.samples.size() / v.frameBytes);
    const uint32_t frame = std::min(offset / v.frameBytes, frames ? frames - 1 : 0u);
    const ALint state = v.State();
    // A voice that played to its end goes back to its initial state, which
    // keeps the offset for the next Play.
    if (state == AL_STOPPED)
        alSourceRewind(v.source);
    alSourcei(v.source, AL_SAMPLE_OFFSET, ALint(frame));
    return al.TakeError() == AL_NO_ERROR ? S_OK : E_FAIL;
}

HRESULT SoundBuffer::Play(uint32_t, uint32_t, uint32_t flags)
{
    Voice& v = *m_voice;
    AlScope al(*v.core);
    if (!al.alive() || !v.source)
        return DSERR_NODRIVER;
    if (!v.attached) {
        HRESULT hr = v.Upload();  // never filled: it plays silence
        if (FAILED(hr))
            return hr;
    }
    if (v.IsPlaying())
        return S_OK;
    v.looping = (flags & DSBPLAY_LOOPING) != 0;
    alSourcei(v.source, AL_LOOPING, v.looping ? AL_TRUE : AL_FALSE);
    v.StartPlaying();
    if (al.TakeError() != AL_NO_ERROR) {
        v.ForgetGiven();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT SoundBuffer::Stop()
{
    Voice& v = *m_voice;
    AlScope al(*v.core);
    if (!al.alive() || !v.source)
        return DSERR_NODRIVER;
    // Pausing, not stopping: a stopped voice forgets where it was, and the
    // next Play must go on from here.
    if (v.IsPlaying())
        alSourcePause(v.source);
    v.mayPlay = false;
    return al.TakeError() == AL_NO_ERROR ? S_OK : E_FAIL;
}

bool SoundBuffer::Has3D() const { return (m_voice->flags & DSBCAPS_CTRL3D) != 0; }

HRESULT SoundBuffer::Get3DParameters(Buffer3DParameters* parameters) const
{
    if (!parameters)
        return DSERR_INVALIDPARAM;
    if (!Has3D())
        return DSERR_CONTROLUNAVAIL;
    *parameters = m_voice->parameters;
    return S_OK;
}

HRESULT SoundBuffer::Set3DParameters(const Buffer3DParameters& p, uint32_t)
{
    if (!Has3D())
        return DSERR_CONTROLUNAVAIL;
    if (!IsFinite(p.position) || !IsFinite(p.velocity) || !IsFinite(p.coneOrientation))
        return DSERR_INVALIDPARAM;
    if (!(p.minDistance > 0.0f) || !(p.maxDistance >= p.minDistance) || !std::isfinite(p.maxDistance))
        return DSERR_INVALIDPARAM;
    if (p.mode > DS3DMODE_DISABLE || p.coneOutsideVolume < DSBVOLUME_MIN || p.coneOutsideVolume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    Voice& v = *m_voice;
    AlScope al(*v.core);
    if (!al.alive() || !v.source)
        return DSERR_NODRIVER;
    const Buffer3DParameters previous = v.parameters;
    v.parameters = p;
    v.parameters.size = 64;
    v.Apply3D();
    if (al.TakeError() != AL_NO_ERROR) {
        v.parameters = previous;
        v.ForgetGiven();
        v.Apply3D();
        return E_FAIL;
    }
    return S_OK;
}

const WaveFormat& SoundBuffer::GetFormat() const { return m_voice->format; }
uint32_t SoundBuffer::GetSize() const { return uint32_t(m_voice->samples.size()); }
