#pragma once
// What the participant's files share for their particle effects: the random
// factor and one particle request into a named template.
#include "core/Random.h"
#include "platform/gfx/math/Math3D.h"

namespace participant_effects
{
// Uniform in 0..1, drawn afresh at each call. Draw into locals, one after
// the other: the order of a function's arguments is not fixed.
inline float RandomFactor() { return float(Rand()) / float(RAND_MAXIMUM); }

// One request into the template (nothing without a particle manager).
void Emit(const char* templateName, const VECTOR3& position, const VECTOR3& velocity, const VECTOR3& acceleration,
          float size, float growth, float lifetime, bool fade);
}
