#pragma once
// The script functions of the input task: the key actions switch, the
// key-assignment dialog (capture a key, rebind an action, save and reload
// "Actions.cfg", list the actions) and the mouse sensitivity.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetInputScriptFunctions();
