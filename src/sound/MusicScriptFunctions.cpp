#include "sound/MusicScriptFunctions.h"

#include "script/ScriptTables.h"
#include "sound/Music.h"

namespace
{
// PlayMusic(file name): the name as it stands; a value that is no string
// or number reads as "".
int PlayMusic(lua_State* L)
{
    const char* file = lua_tostring(L, 1);
    if (CPMusic* music = GetMusic())
        music->Play(file ? file : "", true);
    return 0;
}

// In engine-table order.
const luaL_Reg kSoundFunctions[] = {
    {"PlayMusic", PlayMusic},
    {nullptr, nullptr},
};
}

const luaL_Reg* GetMusicEngineFunctions() { return kSoundFunctions; }

void InstallSoundScripting() { RegisterScriptTable(kEngineAdditionsOrder, kSoundFunctions); }
