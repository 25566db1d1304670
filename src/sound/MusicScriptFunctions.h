#pragma once
// The music's engine function for scripts: PlayMusic(file) loads a track of
// "Data\Music" to loop; the music task's next Update starts it.
#include <lua5.1/lua.hpp>

// Registers the table at the engine additions' order. Call at start-up,
// before the scripts load.
void InstallSoundScripting();
// The table, null-terminated.
const luaL_Reg* GetMusicEngineFunctions();
