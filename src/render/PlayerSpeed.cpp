#include "render/PlayerSpeed.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTimer.h"

namespace
{
PlayerVelocitySource& Source()
{
    static PlayerVelocitySource source;
    return source;
}
}

void SetPlayerVelocitySource(PlayerVelocitySource source) { Source() = std::move(source); }

float GetPlayerSpeedRatio()
{
    const PlayerVelocitySource& source = Source();
    if (!source || !(g_TimeScale > 0.0f))
        return 0.0f;
    VECTOR3 velocity(0.0f, 0.0f, 0.0f);
    if (!source(velocity))
        return 0.0f;
    const float ratio = 0.04f * Vec3Length(&velocity);
    // A broken velocity (NaN) gives no blur rather than a garbage one.
    return std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 1.0f) : (ratio > 0.0f ? 1.0f : 0.0f);
}
