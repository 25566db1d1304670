#pragma once
// The script functions that take a race participant or a game object first:
// moving, turning and pushing objects and their bodies, copies and children,
// the participants' lights, their removal from the race and the computer
// drivers' variants of the player functions. A null first argument (nil, a
// destroyed object, an object of another kind) makes a function do nothing
// and give no result.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetParticipantScriptFunctions();
