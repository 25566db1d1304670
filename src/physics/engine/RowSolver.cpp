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

namespace
{
RigidBody* RigidOf(PhysicsBody* body) { return body && body->kind == PHYSICS_BODY_RIGID ? static_cast<RigidBody*>(body) : nullptr; }

// The impulse at the arm, as ApplyImpulseAtArm gives it, written out here:
// a stack's solve applies it some ten thousand times a step.
inline void PushAt(RigidBody& body, const VECTOR3& impulse, const VECTOR3& arm)
{
    body.linearVelocity += impulse * body.inverseMass;
    body.state.angularMomentum += shapemath::Cross(arm, impulse);
    body.angularVelocity = body.worldInverseInertia.Apply(body.state.angularMomentum);
}
}  // namespace

void RepackStackRowMass(StackRow& packed)
{
    const ContactRow& row = *packed.source;
    packed.tangent1 = row.tangent1;
    packed.tangent2 = row.tangent2;
    packed.normal = row.normal;
    packed.kInverse = row.kInverse;
    const float knn = row.k.m[2][2];
    packed.knn = row.valid && knn > 0.0f ? knn : 0.0f;
}

void PackStackRow(const PhysicsWorld& world, ContactRow& row, StackRow& packed)
{
    if (row.depth > kMaxCorrectionDepth)
        row.depth = kMaxCorrectionDepth;
    packed.source = &row;
    packed.bodyA = RigidOf(row.bodyA);
    packed.bodyB = RigidOf(row.bodyB);
    packed.pointA = row.pointA;
    packed.pointB = row.pointB;
    packed.accumulated = row.accumulated;
    packed.friction = row.friction;
    RepackStackRowMass(packed);

    const float inverseStep = world.GetInverseSubStepTime();
    const float g = world.GetGravityMagnitude();
    // Normal speed the row aims for, in each phase.
    for (int32_t phase = 0; phase < 2; ++phase)
    {
        float target = 0.0f;
        if (row.depth < 0.0f)
        {
            // Still apart: the point may close the gap within the step. Held
            // up in the air it would leave the body free to lean by the gap.
            target = row.depth * inverseStep;
        }
        else
        {
            const float h = row.depth + row.levelShift - kRestingSlopPerGravity * g;
            if (h > 0.0f && phase == 1)
            {
                // Half the excess per step, never faster than what lifts the
                // body by that excess against gravity.
                target = kCorrectionShare * inverseStep * h;
                if (g > 0.0f)
                    target = std::fmin(target, std::sqrt(2.0f * g * h));
            }
            else if (h < 0.0f)
            {
                // Shallower than its body's other points: it may sink at the
                // pace a deeper one is lifted, so a leaning body turns level.
                target = kCorrectionShare * inverseStep * h;
            }
        }
        packed.target[phase] = target;
    }
}

float SolveStackedContact(StackRow& row, int32_t phase, bool lastIteration)
{
    if (!(row.knn > 0.0f))
        return 0.0f;
    RigidBody* a = row.bodyA;
    RigidBody* b = row.bodyB;
    VECTOR3 d;
    if (a)
        d = a->linearVelocity + shapemath::Cross(a->angularVelocity, row.pointA);
    if (b)
        d -= b->linearVelocity + shapemath::Cross(b->angularVelocity, row.pointB);
    const VECTOR3 v(shapemath::Dot(d, row.tangent1), shapemath::Dot(d, row.tangent2), shapemath::Dot(d, row.normal));

    // The impulse that meets the target and stops the slip, added to what
    // the row has given so far; the sum stays a push inside the cone.
    VECTOR3 total = row.accumulated - row.kInverse.Apply(VECTOR3(v.x, v.y, v.z - row.target[phase]));
    if (!(total.z > 0.0f))
        total = VECTOR3();
    else
    {
        const float slip = std::sqrt(total.x * total.x + total.y * total.y);
        const float limit = row.friction * total.z;
        if (slip > limit)
        {
            const float scale = limit / slip;
            total.x *= scale;
            total.y *= scale;
        }
    }
    if (!std::isfinite(total.x) || !std::isfinite(total.y) || !std::isfinite(total.z))
        return 0.0f;
    const VECTOR3 p = total - row.accumulated;
    row.accumulated = total;
    const VECTOR3 impulse = row.tangent1 * p.x + row.tangent2 * p.y + row.normal * p.z;
    if (a)
        PushAt(*a, impulse, row.pointA);
    if (b && !lastIteration)
        PushAt(*b, -impulse, row.pointB);
    return std::sqrt(shapemath::LengthSq(p)) * row.knn;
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
