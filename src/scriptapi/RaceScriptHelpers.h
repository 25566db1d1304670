#pragma once
// What the race's script functions share: points read from the stack and
// pushed back, and the level's camera target and player as the vehicles'
// participants.
//
// A point or angle that is not finite (NaN, or a number beyond the single
// precision range) never reaches the camera, a body or an object: the
// function that reads it does nothing instead.
#include <cmath>

#include "race/Level.h"
#include "scriptapi/ScriptArguments.h"
#include "vehicles/Player.h"

inline bool IsFinitePoint(const VECTOR3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The three numbers from the position on, as single precision.
inline VECTOR3 ArgVector(lua_State* L, int first)
{
    return VECTOR3(ArgFloat(L, first), ArgFloat(L, first + 1), ArgFloat(L, first + 2));
}

inline void PushVector(lua_State* L, const VECTOR3& v)
{
    PushNumber(L, v.x);
    PushNumber(L, v.y);
    PushNumber(L, v.z);
}

// The participant the level's camera follows (the player after the load), or
// null without a level or a target.
inline IPParticipant* LevelTarget(const CPLevel* level) { return level ? level->GetCameraTarget() : nullptr; }

// The same when it is a car participant.
inline CPPlayer* TargetPlayer(const CPLevel* level) { return dynamic_cast<CPPlayer*>(LevelTarget(level)); }

// The car of a participant, or null.
inline CPCar* CarOf(const IPParticipant* participant)
{
    const auto* player = dynamic_cast<const CPPlayer*>(participant);
    return player ? player->GetCar() : nullptr;
}

// The participant's heading on the ground: acos of its forward direction's x,
// negative when that direction points to -y.
inline float HeadingOf(const CPGameObject& object) { return GroundHeading(object.GetOrientation()); }
