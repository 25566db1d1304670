#include "vehicles/CarSurroundings.h"

#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"

namespace
{
// The running level and the game data, as far as they exist: without a
// level the road is open and nothing has ended; without game data the
// level counts as started.
class RunningLevel : public IPCarSurroundings
{
public:
    float GetOffRoadDistance() const override
    {
        const CPLevel* level = GetLevel();
        return level ? level->GetOffRoadDistance() : 0.0f;
    }
    bool IsLevelStarted() const override
    {
        const CPGameData* data = GetGameData();
        return !data || data->IsLevelStarted();
    }
    bool IsRaceEnded() const override
    {
        const CPLevel* level = GetLevel();
        return level && level->IsRaceEnded();
    }
    bool GetCameraTarget(VECTOR3& position) const override
    {
        const CPLevel* level = GetLevel();
        const IPParticipant* target = level ? level->GetCameraTarget() : nullptr;
        if (!target)
            return false;
        position = target->GetPosition();
        return true;
    }
};

const RunningLevel g_runningLevel;
const IPCarSurroundings* g_surroundings = &g_runningLevel;
}

void SetCarSurroundings(IPCarSurroundings* surroundings)
{
    g_surroundings = surroundings ? surroundings : &g_runningLevel;
}

const IPCarSurroundings& GetCarSurroundings() { return *g_surroundings; }
