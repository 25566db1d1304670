#pragma once
// The game script functions that do nothing useful but must exist, because
// scripts call them: each reads its arguments as its row says and leaves
// the stack as its row says.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetInertScriptFunctions();
