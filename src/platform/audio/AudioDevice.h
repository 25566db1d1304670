#pragma once
// The sound device as the sound code expects it: one output device with a
// primary buffer (the output format and the 3D listener) and secondary
// buffers, each filled once and played, stopped, pitched, attenuated and,
// for 3D buffers, placed. Written on OpenAL Soft.
//
// How it maps:
// - Coordinates are left-handed; every vector handed to OpenAL has its z
//   negated, so for the listener at start-up (top +z, front -y) a sound at
//   +x is on the right.
// - Stop keeps the play position (Play resumes from it); SetCurrentPosition
//   moves it; Play on a playing buffer changes nothing.
// - Frequencies are pitch against the format's rate: 0 restores that rate,
//   values outside 100..100000 Hz are refused and the old pitch stays.
// - Volumes are hundredths of a decibel, -10000 (silent) to 0 (full).
// - Buffers are never lost: GetStatus never reports BUFFERLOST, Restore
//   always succeeds.
// - Creation refuses what the original device refused: sizes below 4 or
//   above 0x0FFFFFFF bytes, formats other than 8- or 16-bit PCM (the
//   extensible form with a PCM sub-format counts as PCM), rates outside
//   100..100000, channel counts other than 1 and 2, and 3D buffers with more
//   than one channel.
// - Doppler: a 3D buffer's pitch is shifted by the closing speed of
//   listener and buffer along the line between them, held within half the
//   speed of sound (see DopplerShift.h). GetFrequency still reports the
//   frequency asked for.
//
// Headless (no display, or KOVRANT_HEADLESS=1) the device is OpenAL's null
// output unless ALSOFT_DRIVERS says otherwise. Where no output opens at all
// (no sound card), the device plays to no output: a clock of its own mixes
// in real time and throws the sound away. Either way everything works as
// with a sound card (positions advance, sounds and tracks end), nothing is
// heard. Tests that listen use a loopback device and render its samples
// themselves.
//
// Every buffer, listener and music player belongs to its device: destroying
// the device first releases what they hold, and their calls then fail with
// DSERR_NODRIVER.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio/AudioTypes.h"

class LoopbackClock;
class MusicPlayer;
struct MusicPlayerOptions;
struct AudioDeviceCore;

// The 3D listener of the primary buffer.
class SoundListener
{
public:
    HRESULT GetAllParameters(Listener3DParameters* parameters) const;
    // Refuses zero or parallel orientation vectors, non-finite values and
    // factors that are not positive (the Doppler factor may be 0).
    HRESULT SetAllParameters(const Listener3DParameters& parameters, uint32_t apply = DS3D_IMMEDIATE);

private:
    friend class AudioDevice;
    explicit SoundListener(std::shared_ptr<AudioDeviceCore> core) : m_core(std::move(core)) {}
    std::shared_ptr<AudioDeviceCore> m_core;
};

// The primary buffer: the output format and, when made with DSBCAPS_CTRL3D,
// the listener.
class PrimarySoundBuffer
{
public:
    // The rate becomes the output rate (100..100000 Hz, else
    // DSERR_INVALIDPARAM); channels and bits follow the output device.
    HRESULT SetFormat(const WaveFormat& format);
    // The device's listener (it stays valid after this buffer is gone), or
    // DSERR_NOINTERFACE for a buffer made without DSBCAPS_CTRL3D.
    HRESULT GetListener(SoundListener** listener);

private:
    friend class AudioDevice;
    PrimarySoundBuffer(std::shared_ptr<AudioDeviceCore> core, uint32_t flags)
        : m_core(std::move(core)), m_flags(flags)
    {
    }
    std::shared_ptr<AudioDeviceCore> m_core;
    uint32_t m_flags;
};

// One secondary buffer with its own voice.
class SoundBuffer
{
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // The area from offset to offset + bytes (cut to the buffer) to write
    // samples into; Unlock hands them to the voice. One lock at a time.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** area, uint32_t* areaBytes);
    HRESULT Unlock(void* area, uint32_t bytes);
    HRESULT GetStatus(uint32_t* status) const;
    HRESULT Restore();

    HRESULT GetFrequency(uint32_t* hertz) const;
    HRESULT SetFrequency(uint32_t hertz);
    HRESULT GetVolume(int32_t* hundredthsOfDecibel) const;
    HRESULT SetVolume(int32_t hundredthsOfDecibel);
    // In bytes from the start of the buffer.
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    HRESULT SetCurrentPosition(uint32_t offset);

    // reserved and priority are ignored; flags: DSBPLAY_LOOPING.
    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    HRESULT Stop();

    // The 3D face: only buffers made with DSBCAPS_CTRL3D have one; the
    // others answer DSERR_CONTROLUNAVAIL.
    bool Has3D() const;
    HRESULT Get3DParameters(Buffer3DParameters* parameters) const;
    // Refuses non-finite values and distances that are not positive or whose
    // minimum exceeds the maximum.
    HRESULT Set3DParameters(const Buffer3DParameters& parameters, uint32_t apply = DS3D_IMMEDIATE);

    const WaveFormat& GetFormat() const;
    uint32_t GetSize() const;

    struct Voice;

private:
    friend class AudioDevice;
    explicit SoundBuffer(std::unique_ptr<Voice> voice);
    std::unique_ptr<Voice> m_voice;
};

class AudioDevice
{
public:
    // The default output (the null output when headless); where none opens,
    // a device that plays to no output (CreateSilent). DSERR_NODRIVER only
    // when not even that can be made. While UseLoopbackAudioOutput(true) is
    // in force, a loopback device at 22050 Hz instead.
    static HRESULT Create(std::unique_ptr<AudioDevice>* device);
    // A device that plays in real time to no output, at 22050 Hz.
    static HRESULT CreateSilent(std::unique_ptr<AudioDevice>* device);
    // A device whose samples only RenderSamples produces: stereo, 32-bit
    // float, at the given rate. For tests that listen.
    static HRESULT CreateLoopback(uint32_t frequency, std::unique_ptr<AudioDevice>* device);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Kept for the callers' sake: the device plays for the whole program.
    HRESULT SetCooperativeLevel(void* window, uint32_t level);
    // flags must hold DSBCAPS_PRIMARYBUFFER; DSBCAPS_CTRL3D gives the listener.
    HRESULT CreatePrimaryBuffer(uint32_t flags, std::unique_ptr<PrimarySoundBuffer>* buffer);
    // A secondary buffer, silent until filled; see the refusals above.
    HRESULT CreateSoundBuffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer);
    // A streaming music player on this device.
    HRESULT CreateMusicPlayer(const MusicPlayerOptions& options, std::unique_ptr<MusicPlayer>* player);

    // Whether RenderSamples makes the samples (a device that plays to no
    // output keeps its own time and is no loopback device in this sense).
    bool IsLoopback() const;
    bool PlaysToNoOutput() const;
    uint32_t GetOutputFrequency() const;
    // Loopback devices only: mixes frames of interleaved stereo floats.
    HRESULT RenderSamples(float* stereo, uint32_t frames);

    const std::shared_ptr<AudioDeviceCore>& GetCore() const { return m_core; }

private:
    explicit AudioDevice(std::shared_ptr<AudioDeviceCore> core);
    std::shared_ptr<AudioDeviceCore> m_core;
    std::unique_ptr<SoundListener> m_listener;
    std::unique_ptr<LoopbackClock> m_clock;  // only for a device that plays to no output
};

// While set, AudioDevice::Create opens loopback devices (tests of code that
// opens its own device). Returns the previous setting.
bool UseLoopbackAudioOutput(bool loopback);
