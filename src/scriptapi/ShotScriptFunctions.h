#pragma once
// The script functions of shots and car tuning: shots, explosions and the
// lightning strike fired by prototype name, the super weapon and the bonus
// drops, a participant's controls, the player's fire request, red debug
// lines, and the live tuning of the followed car's parameters (the index
// of the field to tune is the renderer's, 0 to 18).
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetShotScriptFunctions();
