#pragma once
// The computer drivers as the level sees them: a kernel task (priority 100)
// that steers participants along the level's centre path. Vehicles installs
// the real drivers (`AI_Task`); while none is installed the level adds no AI
// task and the opponents stand.
#include <cstdint>

#include "core/Task.h"
#include "platform/gfx/math/Math3D.h"

class CPLine;
class IPParticipant;

class IPComputerDrivers : public IPTask
{
public:
    // Twelve drivers; the last one drives the player once the race is over.
    static constexpr int32_t kDriverCount = 12;

    // Lets go of every route and participant (a level is loaded or stopped).
    virtual void Clear() = 0;
    // Twelve drivers plus spareCount spare (traffic) drivers.
    virtual void CreateDrivers(int32_t spareCount) = 0;
    virtual void SetDriversInUse(int32_t count) = 0;
    virtual int32_t GetDriversInUse() const = 0;
    // The switch of the spare drivers (the level turns it off when it has no
    // traffic); the twelve race drivers always run.
    virtual void SetEnabled(bool enabled) = 0;
    // The route of driver index: slot 0 the centre path, 1 and 2 the edges.
    virtual void SetRoute(int32_t index, int32_t slot, CPLine* first) = 0;
    // Hands driver index its participant for this frame, with the player's
    // forward direction and speed and the band it keeps around the player.
    virtual void UpdateParticipant(int32_t index, IPParticipant* participant, const VECTOR3& forward, float speed,
                                   int32_t min, int32_t max) = 0;
};

// Not owned; null restores "no drivers".
void SetComputerDrivers(IPComputerDrivers* drivers);
IPComputerDrivers* GetComputerDrivers();
