#pragma once
// The behaviour a game object may carry when it is an enemy on foot or a
// stationary one. The vehicles code implements it (CPEnemyController) and
// hands one to the object; nothing in the scene makes one, so by default an
// object has none and the forwarders do nothing.
//
// Ownership: the object deletes its controller when it is destroyed or given
// another one. Copies of an object get no controller.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

class IPMMObject;

class IPEnemyController
{
public:
    virtual ~IPEnemyController() = default;
    // Chooses the next action when the current one has played out.
    virtual void Think() = 0;
    // Carries out the strike or the shot of the current action.
    virtual void Attack() = 0;
    // The damage the object received, forwarded unchanged: where it hit,
    // the direction it came from, the amount, what caused it (may be null)
    // and whether it was quiet.
    virtual void OnDamage(const VECTOR3& position, const VECTOR3& direction, float amount, IPMMObject* source,
                          uint8_t quiet) = 0;
};
