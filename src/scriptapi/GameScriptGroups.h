#pragma once
// The groups of game script functions. Each group's source file defines its
// getter; GameScriptTables.cpp lists every group. A group hands entries only
// for the functions it really builds.
#include <span>

#include "scriptapi/GameScriptTables.h"

// Every group's entries, in the order the groups are listed.
std::span<const std::span<const GameScriptFunction>> GetGameScriptGroups();
