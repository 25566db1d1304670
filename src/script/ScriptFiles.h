#pragma once
// The scripts' own file functions, for the sandboxed states. io.open,
// io.lines, io.input, io.output, os.remove and os.rename take game paths
// ("\" and any letter case), refuse a name outside the game folder with a
// log line naming the script, open without ever leaving the folder (see
// platform/system/GameFolderOpen.h) and open nothing but regular files. A
// script holds at most its cap of open files, and what it writes through
// them (file:write, io.write) counts against its write cap. A file open for
// writing cannot be sought past its end (the bytes between would count for
// nothing), and io.open takes only C's modes. What every read and write
// moves costs the instruction budget. The handles are the io library's own,
// so every method works as in Lua.
#include <lua5.1/lua.hpp>

// Replaces the functions in the io and os tables. Raises a Lua error on
// failure: call it protected.
void InstallScriptFileFunctions(lua_State* L);
