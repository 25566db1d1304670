#pragma once
// The sound device of the program: the output format, the one 3D listener,
// the loader of sound files and the sound table, which maps the names of
// "Data\Sounds\Sounds.dat" to loaded sounds. Game code and scripts play the
// table's sounds by name; cars and shots ask for sounds of their own by file.
//
// Where no sound output opens, the device plays to no output in real time,
// so sounds and music behave as with one (the log says so once). Only
// without any device the game runs silent: every sound call does nothing
// and hands out null, and the first request for a sound says so once.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/SmartPtr.h"
#include "platform/audio/AudioTypes.h"
#include "platform/gfx/math/Math3D.h"
#include "platform/system/Result.h"
#include "sound/Sound.h"

class AudioDevice;
class SoundListener;
class CPSoundBufferCache;

class CNAudio
{
public:
    CNAudio();
    virtual ~CNAudio();
    CNAudio(const CNAudio&) = delete;
    CNAudio& operator=(const CNAudio&) = delete;

    // Applies the volume settings, opens the device, sets the output format,
    // takes the listener and reads the sound table. A failed device call is
    // reported and ends Init there (the table is then not read). Start-up
    // ignores the result.
    HRESULT Init(void* mainWindow);
    // Reads sound table lines (the bytes of a "Sounds.dat") into the table:
    // every line gets a sound of its own; a later line of a name wins.
    void LoadSoundTable(const char* text, size_t size);

    // A sound of "Data\Sounds\<file>" through the loader; out is null when it
    // does not load or there is no device.
    void CreateSound(CPSmartPtr<CNSound>& out, const std::string& file, int32_t mode, int32_t newCopy);
    // The table's sound of that name, or null (nothing is added for an
    // unknown name).
    CPSmartPtr<CNSound> GetSound(const std::string& name);

    // Nothing happens for a null sound or one without a 3D buffer.
    void SetSoundPosition(CPSmartPtr<CNSound> sound, const VECTOR3& position, const VECTOR3& velocity);
    void SetSoundDistances(CPSmartPtr<CNSound> sound, float minimum, float maximum);
    void SetListenerPosition(const VECTOR3& position, const VECTOR3& velocity);
    // Top first, then front.
    void SetListenerOrientation(const VECTOR3& top, const VECTOR3& front);

    // Store the setting as given and apply it (to every sound, to the music).
    void SetSoundVolume(float v);
    void SetMusicVolume(float v);

    // Lets go of every sound of the table and empties it (after the loop).
    void ReleaseAllSounds();
    // Every sound of the table stopped and rewound, then every live sound
    // stopped (a level that ends leaves nothing playing).
    void StopAndRewindAll();

    AudioDevice* GetDevice() const { return m_device.get(); }
    CPSoundBufferCache* GetLoader() const { return m_loader.get(); }
    const Listener3DParameters& GetListenerParameters() const { return m_listenerParameters; }
    size_t GetSoundCount() const { return m_sounds.size(); }
    // Whether the table has an entry of that name (with or without a sound).
    bool HasEntry(const std::string& name) const { return m_sounds.count(name) != 0; }

private:
    void Report(int line, HRESULT result, const char* call);
    // Reads a 3D sound's parameters, changes them and writes them back;
    // nothing for a null or plain sound.
    void ChangeSoundParameters(const CPSmartPtr<CNSound>& sound, int line, const char* call,
                               const std::function<void(Buffer3DParameters&)>& change);
    void WriteListener();

    void* m_window = nullptr;
    std::unique_ptr<AudioDevice> m_device;
    std::unique_ptr<CPSoundBufferCache> m_loader;
    SoundListener* m_listener = nullptr;
    Listener3DParameters m_listenerParameters;
    std::unordered_map<std::string, CPSmartPtr<CNSound>> m_sounds;
    bool m_silenceReported = false;
};

CNAudio* GetAudio();
