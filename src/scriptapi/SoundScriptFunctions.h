#pragma once
// The script functions of sound and music: the named sounds of the sound
// table (play, place, stop, ask), every sound at once, the music played once
// or stopped, and the two volumes. A name the table does not know has no
// sound, and every function then does nothing. The looping PlayMusic is an
// engine function of the sound library.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetSoundScriptFunctions();
