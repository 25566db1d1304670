#pragma once
// The script functions of the interfaces: create, activate and draw them;
// show, move and size their windows; set their texts and fonts; run their
// edit boxes; move the keyboard focus; place the speedometer arrow. The game
// table's DeactivateInterface is the engine's DeactivateObject.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetInterfaceScriptFunctions();
