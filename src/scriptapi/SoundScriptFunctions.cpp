#include "scriptapi/SoundScriptFunctions.h"

#include "core/Settings.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptSounds.h"
#include "sound/Audio.h"
#include "sound/Music.h"
#include "sound/SoundBufferCache.h"

// Every argument is read before any object is made: a missing required
// name ends the script without skipping a destructor. Without the audio
// device's object or the music task the functions do nothing.

namespace
{
CPSmartPtr<CNSound> FindSound(const char* name)
{
    CNAudio* audio = GetAudio();
    return audio ? audio->GetSound(name) : CPSmartPtr<CNSound>();
}

int PlaySpecialSound(lua_State* L)
{
    PlayFromStart(ArgRequiredString(L, 1));
    return 0;
}

// Only a real boolean counts for the two flags: the number 1 does not loop.
int PlaySpecialSound3D(lua_State* L)
{
    const char* name = ArgRequiredString(L, 1);
    const VECTOR3 position(ArgFloat(L, 2), ArgFloat(L, 3), ArgFloat(L, 4));
    const bool loop = ArgIsBoolean(L, 5) && ArgFlag(L, 5);
    const bool noRestart = ArgIsBoolean(L, 6) && ArgFlag(L, 6);
    CPSmartPtr<CNSound> sound = FindSound(name);
    if (sound) {
        GetAudio()->SetSoundPosition(sound, position, VECTOR3(0.0f, 0.0f, 0.0f));
        if (sound->IsPlaying()) {
            if (noRestart) {
                PushFlag(L, false);
                return 1;
            }
            sound->Stop();
            sound->Rewind();
        }
        sound->Play(0, loop ? DSBPLAY_LOOPING : 0);
    }
    PushFlag(L, true);
    return 1;
}

int IsSpecialSoundPlaying(lua_State* L)
{
    const char* name = ArgRequiredString(L, 1);
    CPSmartPtr<CNSound> sound = FindSound(name);
    PushFlag(L, sound && sound->IsPlaying());
    return 1;
}

int StopSpecialSound(lua_State* L)
{
    const char* name = ArgRequiredString(L, 1);
    if (CPSmartPtr<CNSound> sound = FindSound(name))
        sound->Stop();
    return 0;
}

// The velocity counts only when all three of its numbers are given.
int UpdateSoundPosition(lua_State* L)
{
    const char* name = ArgString(L, 1);
    const VECTOR3 position(ArgFloat(L, 2), ArgFloat(L, 3), ArgFloat(L, 4));
    VECTOR3 velocity(0.0f, 0.0f, 0.0f);
    if (ArgIsNumber(L, 5) && ArgIsNumber(L, 6) && ArgIsNumber(L, 7))
        velocity = VECTOR3(ArgFloat(L, 5), ArgFloat(L, 6), ArgFloat(L, 7));
    if (CPSmartPtr<CNSound> sound = FindSound(name))
        GetAudio()->SetSoundPosition(sound, position, velocity);
    return 0;
}

// The loader's sounds stop and rewind; then every loaded sound stops where
// it is. The music plays on.
int StopSounds(lua_State*)
{
    if (CPSoundBufferCache* loader = GetSoundBufferCache())
        for (const CPSoundBufferCache::Entry& entry : loader->GetEntries())
            if (entry.sound) {
                entry.sound->Stop();
                entry.sound->Rewind();
            }
    for (CNSound* sound : CNSound::GetLiveList())
        sound->Stop();
    return 0;
}

int GetSoundVolume(lua_State* L)
{
    PushNumber(L, soundVolume);
    return 1;
}

int SetSoundVolume(lua_State* L)
{
    const float volume = ArgFloat(L, 1);
    if (CNAudio* audio = GetAudio())
        audio->SetSoundVolume(volume);
    else
        soundVolume = volume;
    return 0;
}

int PlayMusicNoLoop(lua_State* L)
{
    const char* file = ArgString(L, 1);
    if (CPMusic* music = GetMusic()) {
        music->Play(file, false);
        music->Start();
    }
    return 0;
}

int GetMusicName(lua_State* L)
{
    CPMusic* music = GetMusic();
    PushString(L, music ? music->GetFileName().c_str() : "");
    return 1;
}

// StopPlayingMusic and StopMusic.
int StopMusic(lua_State*)
{
    if (CPMusic* music = GetMusic())
        music->Stop();
    return 0;
}

int GetMusicVolume(lua_State* L)
{
    PushNumber(L, musicVolume);
    return 1;
}

int SetMusicVolume(lua_State* L)
{
    const float volume = ArgFloat(L, 1);
    if (CNAudio* audio = GetAudio()) {
        audio->SetMusicVolume(volume);
    } else {
        musicVolume = volume;
        if (CPMusic* music = GetMusic())
            music->SetVolume(volume);
    }
    return 0;
}

constexpr GameScriptFunction kFunctions[] = {
    {"PlaySpecialSound", PlaySpecialSound},
    {"PlaySpecialSound3D", PlaySpecialSound3D},
    {"IsSpecialSoundPlaying", IsSpecialSoundPlaying},
    {"StopSpecialSound", StopSpecialSound},
    {"UpdateSoundPosition", UpdateSoundPosition},
    {"StopSounds", StopSounds},
    {"GetSoundVolume", GetSoundVolume},
    {"SetSoundVolume", SetSoundVolume},
    {"PlayMusicNoLoop", PlayMusicNoLoop},
    {"GetMusicName", GetMusicName},
    {"StopPlayingMusic", StopMusic},
    {"StopMusic", StopMusic},
    {"GetMusicVolume", GetMusicVolume},
    {"SetMusicVolume", SetMusicVolume},
};
}

std::span<const GameScriptFunction> GetSoundScriptFunctions() { return kFunctions; }
