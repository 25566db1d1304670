#pragma once
// Inside the audio layer only: the OpenAL device and context that the
// device, its buffers and its music players share, and the lock that every
// OpenAL call sequence holds. OpenAL keeps one current context and one error
// state per context for all threads, and the music player's refill thread
// calls it too, so calls never interleave.
#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <vector>

#include "platform/audio/AudioTypes.h"

class SoundListener;

// Something that holds OpenAL objects of a device and must let go of them
// before the device closes.
class AudioDeviceChild
{
public:
    virtual ~AudioDeviceChild() = default;
    // Deletes the OpenAL objects; later calls fail with DSERR_NODRIVER.
    // Called without the OpenAL lock held.
    virtual void Detach() = 0;
};

// A 3D voice: its rolloff and its Doppler shift follow the listener.
class SpatialVoice
{
public:
    virtual ~SpatialVoice() = default;
    // The listener changed. Called with the OpenAL lock held.
    virtual void FollowListener() = 0;
};

struct AudioDeviceCore
{
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    uint32_t frequency = 22050;
    bool alive = false;
    SoundListener* listener = nullptr;
    Listener3DParameters listenerParameters;
    std::vector<AudioDeviceChild*> children;
    std::vector<SpatialVoice*> spatialVoices;
};

// Holds the OpenAL lock with the core's context current and the error state
// cleared. alive() is false once the device has closed: nothing may be
// called then.
class AlScope
{
public:
    explicit AlScope(const AudioDeviceCore& core);
    bool alive() const { return m_alive; }
    // The error of the calls since the scope began (or the last check).
    ALenum TakeError() { return alGetError(); }

private:
    std::unique_lock<std::recursive_mutex> m_lock;
    bool m_alive;
};

std::recursive_mutex& AlMutex();

// Mixes frames of a loopback device into interleaved stereo floats. The
// caller holds an AlScope of the core.
bool RenderLoopbackSamples(const AudioDeviceCore& core, float* stereo, uint32_t frames);

void RegisterAudioChild(AudioDeviceCore& core, AudioDeviceChild* child);
void UnregisterAudioChild(AudioDeviceCore& core, AudioDeviceChild* child);

// The vector as OpenAL wants it: z negated.
inline void ToAl(const VECTOR3& v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}
