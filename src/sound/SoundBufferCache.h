#pragma once
// The loader that turns a file name of "Data\Sounds" into a sound. A sound
// asked for without "new copy" is listed under its file name: later such
// requests share it, StopSounds rewinds it and StopAll (at exit) stops it.
// A new copy is its holder's alone and is not listed (the sound table and
// the cars ask for new copies, so their sounds keep their places when the
// scripts stop every sound).
#include <cstdint>
#include <string>
#include <vector>

#include "core/SmartPtr.h"
#include "sound/Sound.h"

class AudioDevice;

class CPSoundBufferCache
{
public:
    // device may be null: nothing loads then.
    explicit CPSoundBufferCache(AudioDevice* device);
    virtual ~CPSoundBufferCache();
    CPSoundBufferCache(const CPSoundBufferCache&) = delete;
    CPSoundBufferCache& operator=(const CPSoundBufferCache&) = delete;

    // The listed sound of that file unless newCopy is set; otherwise, or when
    // none is listed, a new sound of "Data\Sounds\<file>" (mode 1: 3D, with
    // distances 3 and 300).
    // Null when it does not load; a file name that leaves the sound folder
    // is refused with a line in the log.
    CPSmartPtr<CNSound> LoadSound(const std::string& file, int32_t mode, bool newCopy);
    // A new reference to the first listed sound of that file, or null.
    CPSmartPtr<CNSound> Find(const std::string& file) const;
    // Stops every listed sound and empties the list. The one loader's, or
    // nothing without one.
    static void StopAll();
    void StopAndForgetAll();
    // Takes a sound that is being destroyed off the list.
    void Forget(const CNSound* sound);

    struct Entry
    {
        std::string file;
        CPSmartPtr<CNSound> sound;
    };
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    AudioDevice* GetDevice() const { return m_device; }

private:
    std::vector<Entry> m_entries;
    AudioDevice* m_device;
};

// The one loader, or null.
CPSoundBufferCache* GetSoundBufferCache();
