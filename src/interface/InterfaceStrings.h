#pragma once
// The game's text table as the interfaces read it (the texts of layout text
// lines and of the scripts' string keys). The table belongs to the game
// data, which sits above the interfaces in the build; the program installs
// the lookup at start-up. Without one every key reads as an empty text.
#include <string>

// The text stored under the key; a key the table lacks is entered with an
// empty text, which is returned.
using InterfaceStringLookup = std::string (*)(const std::string& key);

// lookup: null restores "no table".
void SetInterfaceStringLookup(InterfaceStringLookup lookup);
std::string GetInterfaceString(const std::string& key);
