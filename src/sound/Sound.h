#pragma once
// One playable sound: a buffer of the sound device filled once from a WAVE
// file, 2D (mode 0) or 3D (mode 1). Every sound that loaded is on the live
// list, so that a volume change or a stop of all sounds reaches all of them.
//
// Ownership: the counted pointers that cars, the sound table and scripts
// hold never delete. A sound belongs to the audio device (CNAudio deletes
// every sound still alive before it closes the device); a holder that made
// a sound for itself may delete it sooner.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MMObject.h"
#include "platform/audio/AudioTypes.h"
#include "sound/WaveFile.h"

class AudioDevice;
class SoundBuffer;

// The volume law of sounds and music: v in 0..1 (clamped; the setting keeps
// what was given) to hundredths of a decibel, -7000 x (1 - v)^4 truncated
// toward zero: 1 gives 0, 0.5 gives -437, 0 gives -7000.
int32_t VolumeToAttenuation(float v);

class CNSound : public IPMMObject
{
public:
    // Loads the WAVE file at the game path into a new buffer of the device
    // (null: nothing loads); IsLoaded tells whether it worked.
    CNSound(AudioDevice* device, const std::string& path, int32_t mode);
    ~CNSound() override;

    bool IsLoaded() const { return m_loaded; }
    int32_t GetMode() const { return m_mode; }
    const std::string& GetPath() const { return m_path; }
    uint32_t GetDataSize() const { return m_dataSize; }
    uint32_t GetBaseFrequency() const { return m_baseFrequency; }
    // The device buffer, null when creation failed.
    SoundBuffer* GetBuffer() const { return m_buffer.get(); }
    bool Has3DBuffer() const { return m_has3D; }
    // The 3D parameters last read or written.
    Buffer3DParameters& Get3DParameters() { return m_3dParameters; }

    // flags: DSBPLAY_LOOPING. A playing sound goes on where it is.
    void Play(uint32_t priority, uint32_t flags);
    // Stops where it is; the next Play goes on from there.
    void Stop();
    void Rewind();
    bool IsPlaying() const;

    void SetVolume(float v);
    void ApplyGlobalVolume();
    // The pitch: the base frequency x r, truncated.
    void SetFrequencyRatio(float r);

    HRESULT Fill();
    // restored (optional) tells whether the buffer had been lost and was
    // brought back. False when it is still lost after a few tries.
    bool RestoreBuffer(bool* restored);

    // Stores the global volume and applies it to every sound of the live list.
    static void SetGlobalVolume(float v);
    static float GetGlobalVolume();
    // The sounds that loaded, in order of creation.
    static const std::vector<CNSound*>& GetLiveList();

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CNSound"; }

private:
    void Report(int line, HRESULT result, const char* call) const;

    std::unique_ptr<SoundBuffer> m_buffer;
    uint32_t m_dataSize = 0;
    CPWaveFile m_wave;
    int32_t m_mode = 0;
    uint32_t m_baseFrequency = 0;
    std::string m_path;
    bool m_loaded = false;
    bool m_has3D = false;
    bool m_frequencyRefusalReported = false;
    Buffer3DParameters m_3dParameters;
};
