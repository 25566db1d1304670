#pragma once
// What a car reads of the race it drives in: the level's off-road distance
// (the player's car slows and lays dust off the road), whether the level has
// started (the engine sounds wait for it), whether the race has ended (no
// crash message then) and where the camera target is (far cars place their
// sounds less often). The participants install the one that reads the
// running level; without one the car drives on the road of a started race
// that has not ended, heard from where it is.
#include "platform/gfx/math/Math3D.h"

class IPCarSurroundings
{
public:
    virtual ~IPCarSurroundings() = default;
    virtual float GetOffRoadDistance() const { return 0.0f; }
    virtual bool IsLevelStarted() const { return true; }
    virtual bool IsRaceEnded() const { return false; }
    // False when there is no camera target.
    virtual bool GetCameraTarget(VECTOR3& position) const { return false; }
};

// Not owned; null restores the default.
void SetCarSurroundings(IPCarSurroundings* surroundings);
const IPCarSurroundings& GetCarSurroundings();
