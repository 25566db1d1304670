#pragma once
// What a car reads of the race it drives in: the level's off-road distance
// (the player's car slows and lays dust off the road), whether the level has
// started (the engine sounds wait for it), whether the race has ended (no
// crash message then) and where the camera target is (far cars place their
// sounds less often). Unless something else is installed (tests do), the
// car reads the running level and the game data; without a level it drives
// on an open road of a race that has not ended, heard from where it is, and
// without game data the level counts as started.
#include "platform/gfx/math/Math3D.h"

class IPCarSurroundings
{
public:
    virtual ~IPCarSurroundings() = default;
    virtual float GetOffRoadDistance() const = 0;
    virtual bool IsLevelStarted() const = 0;
    virtual bool IsRaceEnded() const = 0;
    // False when there is no camera target.
    virtual bool GetCameraTarget(VECTOR3& position) const = 0;
};

// Not owned; null restores the running level.
void SetCarSurroundings(IPCarSurroundings* surroundings);
const IPCarSurroundings& GetCarSurroundings();
