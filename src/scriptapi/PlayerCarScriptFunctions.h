#pragma once
// The script functions of the player's car and the two sides of the race:
// the followed participant's speed, nitro, pushes, direction and mass, the
// locks, the search for the nearest car of a side, the abilities and mana of
// the game data, the committed set-up as the race mounts it, and the
// level's light. Without a level the readers give no result (the speed 0)
// and the setters do nothing.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetPlayerCarScriptFunctions();
