#pragma once
// The script functions of the race's heads-up display: an ordinary
// interface whose windows and text fields have fixed names, filled from the
// car set-up the race is driven with, the kills, the level's clock and the
// participant the camera follows (life, engine heat, weapon slots,
// ammunition, mines). A name the layout lacks is passed over; a null
// interface makes every function do nothing.
//
// GetWindowPosition and SetCursor of the second table behave as the
// interface group's functions of those names, which build both entries.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetHudScriptFunctions();
