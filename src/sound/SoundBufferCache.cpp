#include "sound/SoundBufferCache.h"

#include <algorithm>

#include "core/MessageLog.h"
#include "platform/system/PathResolver.h"
#include "sound/Audio.h"

namespace
{
CPSoundBufferCache* g_cache = nullptr;
}

CPSoundBufferCache* GetSoundBufferCache() { return g_cache; }

CPSoundBufferCache::CPSoundBufferCache(AudioDevice* device) : m_device(device) { g_cache = this; }

CPSoundBufferCache::~CPSoundBufferCache()
{
    m_entries.clear();
    if (g_cache == this)
        g_cache = nullptr;
}

CPSmartPtr<CNSound> CPSoundBufferCache::Find(const std::string& file) const
{
    for (const Entry& entry : m_entries)
        if (entry.file == file)
            return entry.sound;
    return CPSmartPtr<CNSound>();
}

CPSmartPtr<CNSound> CPSoundBufferCache::LoadSound(const std::string& file, int32_t mode, bool newCopy)
{
    if (!newCopy)
        if (CPSmartPtr<CNSound> listed = Find(file))
            return listed;
    // Sound lists may come from anywhere: their names stay inside the folder.
    if (!IsInsideGameFolder(file)) {
        GetMessageLog()->Print(0, "Sound: \"%s\" is not a file of the sound folder; not loaded\n", file.c_str());
        return CPSmartPtr<CNSound>();
    }
    auto* sound = new CNSound(m_device, "Data\\Sounds\\" + file, mode);
    if (!sound->IsLoaded()) {
        delete sound;
        return CPSmartPtr<CNSound>();
    }
    CPSmartPtr<CNSound> held(sound);
    if (mode == 1)
        if (CNAudio* audio = GetAudio())
            audio->SetSoundDistances(held, 3.0f, 300.0f);
    if (!newCopy)
        m_entries.push_back(Entry{file, held});
    return held;
}

void CPSoundBufferCache::StopAll()
{
    if (g_cache)
        g_cache->StopAndForgetAll();
}

void CPSoundBufferCache::StopAndForgetAll()
{
    for (Entry& entry : m_entries)
        if (entry.sound)
            entry.sound->Stop();
    m_entries.clear();
}

void CPSoundBufferCache::Forget(const CNSound* sound)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [sound](const Entry& entry) { return entry.sound.Get() == sound; }),
                    m_entries.end());
}
