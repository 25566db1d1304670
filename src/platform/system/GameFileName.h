#pragma once
// File names as the game sees them (single-byte Windows-1251, matched
// regardless of letter case, Cyrillic included) versus as they are stored
// here (UTF-8). Plain ASCII names pass through untouched.
#include <string>

// A stored (UTF-8) name in the game's code page; a name that is not valid
// UTF-8 is returned as it is.
std::string GameFormOfStoredName(const std::string& stored);
// A game name as it is stored; a name that already is valid UTF-8 (such as
// a real path handed in by a tool) is kept.
std::string StoredFormOfGameName(const std::string& game);
// A game name in the game's code page, whichever of the two forms it came in.
std::string GameFormOfGameName(const std::string& game);
// One byte of game text folded to lower case (Latin and Cyrillic letters).
char FoldGameCase(char c);
bool HasHighBytes(const std::string& text);
