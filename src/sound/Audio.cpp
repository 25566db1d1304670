#include "sound/Audio.h"

namespace
{
CNAudio* g_audio = nullptr;
}

CNAudio::CNAudio() { g_audio = this; }

CNAudio::~CNAudio()
{
    ReleaseAllSounds();
    if (g_audio == this)
        g_audio = nullptr;
}

HRESULT CNAudio::Init(void*) { return S_OK; }

void CNAudio::SetListenerPosition(const AudioVector& position, const AudioVector& velocity)
{
    m_position = position;
    m_velocity = velocity;
}

void CNAudio::SetListenerOrientation(const AudioVector& top, const AudioVector& front)
{
    m_top = top;
    m_front = front;
}

void CNAudio::ReleaseAllSounds()
{
    for (auto& [name, sound] : m_sounds)
        if (sound)
            sound->Release();
    m_sounds.clear();
}

CNAudio* GetAudio() { return g_audio; }
