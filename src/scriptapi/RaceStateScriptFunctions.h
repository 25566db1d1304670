#pragma once
// The script functions through which the race scripts set a race up and
// read its state: the time limit, rounds and round times, the modes, the
// difficulty, points, races passed and the level's flags. Times come back
// as minutes, seconds and hundredths. A function that needs a level does
// nothing, or hands back nothing, without one.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetRaceStateScriptFunctions();
