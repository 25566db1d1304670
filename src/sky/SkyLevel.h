#pragma once
// What the sky needs of the running level: the level's directional light
// record, which the sun light writes, and the level's submission of that
// record to the renderer's light list. The race installs the level when one
// runs; without one (the default) the sun light writes and submits nothing,
// and the frame's queued lights are still applied.
#include "platform/gfx/GfxTypes.h"

class IPSkyLevel
{
public:
    virtual ~IPSkyLevel() = default;
    // The level's directional light; null when the level has none.
    virtual GfxLight* GetLevelLight() = 0;
    // Copies the level's light into the renderer's light list (dropped when
    // the list is full).
    virtual void SubmitLight() = 0;
};

// null: no level.
void SetSkyLevel(IPSkyLevel* level);
IPSkyLevel* GetSkyLevel();
