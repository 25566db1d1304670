#pragma once
// What the motion blur follows: the player's speed. The race installs the
// source of the player's velocity at start-up; until it does there is no
// level, and the blur stands still.
#include <functional>

#include "platform/gfx/math/Math3D.h"

// True, with the player's velocity in units per second, while a level exists
// and its race has not ended; false otherwise.
using PlayerVelocitySource = std::function<bool(VECTOR3& velocity)>;

// Null (the default): no level.
void SetPlayerVelocitySource(PlayerVelocitySource source);

// The blur's strength from 0 to 1: 0 without a level, after the race or
// while the time scale is 0 or below; otherwise 0.04 x the speed, so 25
// units per second and more give 1.
float GetPlayerSpeedRatio();
