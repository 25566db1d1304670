#pragma once
// The script functions of the mission scripts: the mission information of
// the level (its mission records and named enemy sources), enemy types picked
// by weight from sources at a fair distance from the player, places for new
// enemies inside the level, and the shown mission checkpoint moved. The
// functions that measure from the player need a level and answer nothing
// without one.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetMissionScriptFunctions();
