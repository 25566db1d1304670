#include "platform/audio/DopplerShift.h"

#include <algorithm>
#include <cmath>

float DopplerShift(const Listener3DParameters& listener, const Buffer3DParameters& source)
{
    if (source.mode == DS3DMODE_DISABLE)
        return 1.0f;
    const bool relative = source.mode == DS3DMODE_HEADRELATIVE;
    // From the listener to the source, and how fast the source moves
    // relative to the listener.
    const VECTOR3 line = relative ? source.position : source.position - listener.position;
    const VECTOR3 velocity = relative ? source.velocity : source.velocity - listener.velocity;
    const float distance = Vec3Length(&line);
    if (!(distance > 0.0f) || !std::isfinite(distance))
        return 1.0f;
    const float closing = -Vec3Dot(&velocity, &line) / distance * listener.distanceFactor * listener.dopplerFactor;
    if (!std::isfinite(closing))
        return 1.0f;
    const float held = std::clamp(closing, -0.5f * kDopplerSpeedOfSound, 0.5f * kDopplerSpeedOfSound);
    return kDopplerSpeedOfSound / (kDopplerSpeedOfSound - held);
}
