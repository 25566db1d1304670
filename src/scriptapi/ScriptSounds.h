#pragma once
// A sound of the sound table played from its start, as the script functions
// play their sounds: one that is playing is stopped and rewound first. A name
// the table does not know plays nothing.
#include <string>

#include "sound/Audio.h"

inline void PlayFromStart(const std::string& name)
{
    CNAudio* audio = GetAudio();
    CPSmartPtr<CNSound> sound = audio ? audio->GetSound(name) : CPSmartPtr<CNSound>();
    if (!sound)
        return;
    if (sound->IsPlaying()) {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, 0);
}
