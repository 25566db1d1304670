#pragma once
// The script functions of the renderer's two video players: play a file of
// "Data\Video" into the texture "video" (with or without its sound) or
// "video1", and stop either. A file that cannot be played leaves the player
// stopped (the player says why in the log); without the players the
// functions do nothing.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetVideoScriptFunctions();
