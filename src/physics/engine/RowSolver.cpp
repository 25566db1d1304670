#include "physics/engine/RowSolver.h"

#include <cmath>

#include "physics/engine/ContactImpulse.h"
#include "physics/engine/ContactJoint.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/Solver.h"

namespace
{
// The impulse p (contact basis) to A at its arm, and against B at its arm
// unless B is left alone (the last iteration).
void ApplyRowImpulse(const ContactRow& row, const VECTOR3& p, bool leaveB)
{
    const VECTOR3 impulse = row.tangent1 * p.x + row.tangent2 * p.y + row.normal * p.z;
    if (RigidBody* a = row.bodyA ? row.bodyA->AsRigid() : nullptr)
        ApplyImpulseAtArm(*a, impulse, row.pointA);
    if (!leaveB)
        if (RigidBody* b = row.bodyB ? row.bodyB->AsRigid() : nullptr)
            ApplyImpulseAtArm(*b, -impulse, row.pointB);
}
}  // namespace

float SolveRestingContact(PhysicsWorld& world, ContactRow& row)
{
    const SolverStages* stages = GetSolverStages(world);
    const int32_t phase = stages ? stages->phase : 0;
    const bool lastIteration = stages && stages->lastIteration;
    if (!row.valid)
        return 0.0f;

    if (row.depth > kMaxCorrectionDepth)
        row.depth = kMaxCorrectionDepth;
    const float h = row.depth - kRestingSlopPerGravity * world.GetGravityMagnitude();
    const float vn = row.localRelativeVelocity.z;
    // Normal speed the row aims for: none while approaching, plus in phase 1
    // a push that removes half the penetration beyond the slop per step.
    float target = 0.0f;
    float e = 0.0f;
    if (row.depth > 0.0f && h > 0.0f && phase == 1)
    {
        // Half the excess per step, but never faster than what lifts the
        // body by that excess against gravity: a push out of an overlap
        // must not launch it above the surface.
        float push = kCorrectionShare * world.GetInverseSubStepTime() * h;
        const float g = world.GetGravityMagnitude();
        if (g > 0.0f)
            push = std::fmin(push, std::sqrt(2.0f * g * h));
        const float after = vn < 0.0f ? 0.0f : vn;
        if (push > after)
        {
            e = push - kCorrectionShare * after;
            target = after + e;
        }
    }
    VECTOR3 p;
    if (vn < target)
    {
        // The push goes through the friction cone like the collision
        // impulse: a push that carries the body's weight carries its
        // friction too.
        const float measured = vn;
        row.localRelativeVelocity.z = vn - target;
        p = ContactImpulse(world, row, phase != 0);
        row.localRelativeVelocity.z = measured < 0.0f ? 0.0f : measured;
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return 0.0f;

    ApplyRowImpulse(row, p, lastIteration);
    return std::fabs(e);
}

float SolveRow(PhysicsWorld& world, ContactRow& row)
{
    switch (row.kind)
    {
    case RestingContact:
        row.MeasureContactVelocity();
        return SolveRestingContact(world, row);
    case ImpactContact:
    case 9:
        return 0.0f;
    default:
    {
        const SolverStages* stages = GetSolverStages(world);
        return stages && stages->jointRowSolver ? stages->jointRowSolver(world, row) : 0.0f;
    }
    }
}
