#pragma once
// The script functions of the player's progress and the level's road: the
// six save slots, the record tables, the list of bonus objects the game data
// keeps, and angles and points of the level's centre path. Slot files are
// named save0.sav .. save5.sav and nothing else; the path functions need a
// level with a centre path and hand back nothing without one.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetSaveScriptFunctions();
