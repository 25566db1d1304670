#pragma once
// The script functions that feed the race display: the order of the
// participants for the standings panel, the opponents' blips on the radar
// beside the minimap, and the mission checkpoint shown to the player.
// Without a level they give no results and change nothing.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetStandingsScriptFunctions();
