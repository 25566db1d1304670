#pragma once
// Script strings that become file names. Scripts may come from anywhere, so
// such a string is checked before anything is read or written: it must stay
// inside the game folder, and where the name of one file of a fixed folder
// is due (a level, a car model) it must be that name alone, without a
// separator. A refusal is one line in the log naming the script and the
// function, and the caller then does nothing.
#include <string>

#include <lua5.1/lua.hpp>

// The string argument whole (a zero byte inside it included), a number as
// its text; "" for anything else.
std::string ArgText(lua_State* L, int index);

// A game path that stays inside the game folder: not empty, within the
// bounds of game paths (PathResolver.h), not absolute, no ".." component
// and no zero byte.
bool CheckScriptFilePath(lua_State* L, const char* function, const std::string& path);

// The name of one file of a folder the caller chooses: a game path as above
// without a separator, drive colon or control character, and not "." or "..".
bool CheckScriptFileName(lua_State* L, const char* function, const std::string& name);
