#pragma once
// Behaviour attached to a rigid body. Each node of a body's controller list
// calls its controller every (period + 1)-th sub-step, and its force and
// torque are added to the body on every sub-step.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

class RigidBody;
struct ControllerNode;
struct Joint;

class PhysicsController
{
public:
    virtual void Step(ControllerNode* node, float subStepTime) = 0;

protected:
    ~PhysicsController() = default;
};

struct ControllerNode
{
    int32_t period = 0;     // 0 runs every sub-step, 1 every second one
    int32_t countdown = 0;  // sub-steps left before the next Step
    PhysicsController* controller = nullptr;
    Joint* joint = nullptr;  // joint controllers only
    RigidBody* body = nullptr;
    VECTOR3 force;
    VECTOR3 torque;
    VECTOR3 secondForce;   // joint controllers: the force on the joint's second body
    VECTOR3 secondTorque;
    ControllerNode* next = nullptr;
    ControllerNode* prev = nullptr;

    void SetForce(const VECTOR3& f) { force = f; }
    void SetTorque(const VECTOR3& t) { torque = t; }
    const VECTOR3& GetForce() const { return force; }
    const VECTOR3& GetTorque() const { return torque; }
    RigidBody* GetBody() const { return body; }
};
