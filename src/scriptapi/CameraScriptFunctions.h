#pragma once
// The script functions of the cameras: the renderer's default camera, and
// the level's chase camera (its target point, yaw, field of view and fixed
// view), its camera sets and the demonstration view. Without a level every
// function that reads the chase camera gives no result (ChangeGameCamera -1)
// and every one that sets it does nothing.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetCameraScriptFunctions();
