#pragma once
// A body moved only by its owner: it collides but is never integrated.
#include <cstdint>

#include "physics/engine/PhysicsBody.h"
#include "platform/gfx/math/Math3D.h"

class AnimatedBody : public PhysicsBody
{
public:
    AnimatedBody() { kind = PHYSICS_BODY_ANIMATED; }

    // Rows 0-2 the body axes in world coordinates.
    VECTOR3 rotation[3] = {VECTOR3(1, 0, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1)};
    VECTOR3 position;
    // Set by the setters, cleared after each Step.
    int32_t moved = 0;

    // Recomputes the world bounds and marks the body moved.
    void SetPosition(const VECTOR3& p);
    void SetOrientation(const QUATERNION& q);
    const VECTOR3& GetPosition() const { return position; }
    bool HasMoved() const { return moved != 0; }
    // An animated body never moves by itself.
    VECTOR3 GetPointVelocity(const VECTOR3&) const { return VECTOR3(); }
};
