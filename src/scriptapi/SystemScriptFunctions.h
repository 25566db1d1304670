#pragma once
// The system, settings and clock functions of the game scripts: opening web
// links, testing for files, measuring an image, stopping a script, a few
// settings and renderer values, and stopping, restarting and clearing the
// global clock.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetSystemScriptFunctions();
