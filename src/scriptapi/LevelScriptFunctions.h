#pragma once
// The script functions of the level's life and its geometric questions:
// make, start, stop and delete the level; rays from a point and from the
// screen, the level's size, whether an object is in view, the player's
// position, and two helpers for objects (a rigid body, an animation).
// Without a level the questions give their "no level" answers.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetLevelScriptFunctions();
