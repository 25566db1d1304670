#include "physics/engine/RigidBody.h"

#include <cmath>

#include "physics/engine/Controller.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Sensor.h"

namespace
{
constexpr float kWakeForce = 1e-6f;

VECTOR3 Cross(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool AnyAtLeast(const VECTOR3& v, float limit)
{
    return std::fabs(v.x) >= limit || std::fabs(v.y) >= limit || std::fabs(v.z) >= limit;
}

// Hamilton product a * b.
QUATERNION Hamilton(const QUATERNION& a, const QUATERNION& b)
{
    return QUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Time derivative of q for a world angular velocity w: 0.5 (w, 0) q.
QUATERNION Rate(const VECTOR3& w, const QUATERNION& q) { return Hamilton(QUATERNION(w.x, w.y, w.z, 0.0f), q) * 0.5f; }

QUATERNION Normalized(const QUATERNION& q)
{
    QUATERNION out;
    QuaternionNormalize(&out, &q);
    return out;
}

// R I R^T for the row-vector rotation m (rows = body axes in world).
Matrix33 ToWorld(const MATRIX& m, const Matrix33& body)
{
    Matrix33 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    s += m.m[k][i] * body.m[k][l] * m.m[l][j];
            out.m[i][j] = s;
        }
    return out;
}
}  // namespace

void RigidBody::SetMass(float m)
{
    if (std::isfinite(m) && m > 0.0f)
    {
        mass = m;
        inverseMass = 1.0f / m;
    }
    else
    {
        // Immovable: no division, and no weight either.
        mass = std::isfinite(m) ? m : 0.0f;
        inverseMass = 0.0f;
    }
    const bool weighs = gravityOn && restState != kRestResting && inverseMass > 0.0f && world;
    gravityForce = weighs ? world->GetGravity() * mass : VECTOR3();
}

void RigidBody::SetInertia(const VECTOR3& diagonal)
{
    inertia = diagonal;
    const float det = diagonal.x * diagonal.y * diagonal.z;
    if (std::fabs(det) >= 1e-17f && std::isfinite(det))
    {
        inverseInertia = Matrix33();
        inverseInertia.m[0][0] = 1.0f / diagonal.x;
        inverseInertia.m[1][1] = 1.0f / diagonal.y;
        inverseInertia.m[2][2] = 1.0f / diagonal.z;
    }
    worldInverseInertia = ToWorld(state.transform, inverseInertia);
}

void RigidBody::SetPosition(const VECTOR3& p)
{
    // Writing back the same position (as the game does every frame) is no move.
    if (p.x != state.position.x || p.y != state.position.y || p.z != state.position.z)
        lastDisplacement = VECTOR3();
    state.position = p;
    state.transform._41 = p.x;
    state.transform._42 = p.y;
    state.transform._43 = p.z;
    Wake();
}

void RigidBody::MoveBy(const VECTOR3& d)
{
    state.position += d;
    state.transform._41 = state.position.x;
    state.transform._42 = state.position.y;
    state.transform._43 = state.position.z;
}

void RigidBody::SetOrientation(const QUATERNION& q)
{
    const float sq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    state.orientation = (std::isfinite(sq) && sq > 1e-12f) ? q : QUATERNION(0, 0, 0, 1);
    RebuildRotation();
    Wake();
}

const MATRIX& RigidBody::GetTransform()
{
    state.transform._14 = state.transform._24 = state.transform._34 = 0.0f;
    state.transform._44 = 1.0f;
    return state.transform;
}

void RigidBody::SetLinearVelocity(const VECTOR3& v)
{
    linearVelocity = v;
    WakeGroup();
}

void RigidBody::SetAngularMomentum(const VECTOR3& l)
{
    state.angularMomentum = l;
    DeriveAngularVelocity();
    WakeGroup();
}

VECTOR3 RigidBody::GetPointVelocity(const VECTOR3& r) const { return linearVelocity + Cross(angularVelocity, r); }

void RigidBody::SetForceAtPoint(const VECTOR3& force, const VECTOR3& point)
{
    externalForce = force;
    externalTorque = Cross(point - state.position, force);
    if (AnyAtLeast(force, kWakeForce))
        Wake();
}

void RigidBody::SetTorque(const VECTOR3& torque)
{
    externalTorque = torque;
    if (AnyAtLeast(torque, kWakeForce))
        Wake();
}

void RigidBody::ApplyImpulse(const VECTOR3& impulse, const VECTOR3& point)
{
    linearVelocity += impulse * inverseMass;
    state.angularMomentum += Cross(point - state.position, impulse);
    DeriveAngularVelocity();
    WakeGroup();
}

ControllerNode* RigidBody::AddController(PhysicsController* controller, int32_t period)
{
    if (!world)
        return nullptr;
    ControllerNode* node = world->ControllerPool().Take();
    if (!node)
        return nullptr;
    node->period = period;
    node->countdown = period;
    node->controller = controller;
    node->body = this;
    node->next = nullptr;
    node->prev = nullptr;
    if (!controllers)
        controllers = node;
    else
    {
        ControllerNode* last = controllers;
        while (last->next)
            last = last->next;
        last->next = node;
        node->prev = last;
    }
    return node;
}

void RigidBody::ResetWindow()
{
    wakeSnapshot.position = state.position;
    wakeSnapshot.orientation = state.orientation;
    wakeSnapshot.linearVelocity = linearVelocity;
    wakeSnapshot.angularVelocity = angularVelocity;
    stepsSinceWake = 0;
}

void RigidBody::Wake()
{
    restState = kRestAwake;
    restCounter = 0;
    stillFrom = stillLast = -1;
    heldStill = 0;
    ResetWindow();
}

bool RigidBody::IsFrozen() const
{
    return restState == kRestResting && world && frozenStep == world->GetSubStepCounter();
}

void RigidBody::WakeGroup()
{
    if (island && world && world->GetStageHooks().wakeIsland)
        world->GetStageHooks().wakeIsland(*island);
    else
        Wake();
}

void RigidBody::PutToRest()
{
    restState = kRestResting;
    lastDisplacement = VECTOR3();
    linearVelocity = VECTOR3();
    angularVelocity = VECTOR3();
    quaternionRate = QUATERNION();
    state.angularMomentum = VECTOR3();
    if (historyClear)
        return;
    for (int i = 0; i < kVelocityHistorySize; ++i)
    {
        linearHistory[i] = VECTOR3();
        angularHistory[i] = VECTOR3();
    }
    historyClear = 1;
}

void RigidBody::RebuildRotation()
{
    MATRIX m;
    MatrixRotationQuaternion(&m, &state.orientation);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            state.transform.m[r][c] = m.m[r][c];
    state.transform._41 = state.position.x;
    state.transform._42 = state.position.y;
    state.transform._43 = state.position.z;
    state.transform._44 = 1.0f;
    worldInverseInertia = ToWorld(state.transform, inverseInertia);
}

void RigidBody::DeriveAngularVelocity()
{
    angularVelocity = worldInverseInertia.Apply(state.angularMomentum);
    quaternionRate = Rate(angularVelocity, state.orientation);
}

void RigidBody::IntegrateForces(float h)
{
    ++stepsSinceWake;

    if (restState == kRestResting)
    {
        if (AnyAtLeast(controllerForce, kWakeForce) || AnyAtLeast(controllerTorque, kWakeForce))
            Wake();
        if (restState == kRestResting)
        {
            bool (*restingStep)(RigidBody&) = world ? world->GetStageHooks().restingStep : nullptr;
            if (!restingStep || restingStep(*this))
            {
                frozenStep = world ? world->GetSubStepCounter() : 0;
                return;
            }
        }
    }

    const VECTOR3 force = externalForce + gravityForce + controllerForce + constraintForce;
    constraintForce = force;
    totalForce = force;
    acceleration = force * inverseMass;
    linearVelocity = (linearVelocity + force * inverseMass * h) * (1.0f - linearDamping);

    const VECTOR3 torque = externalTorque + controllerTorque + constraintTorque;
    constraintTorque = torque;

    // Midpoint estimate of the angular velocity for the solver.
    state.angularMomentum = state.angularMomentum * (1.0f - angularDamping);
    const VECTOR3 midMomentum = state.angularMomentum + torque * (0.5f * h);
    const QUATERNION midOrientation = Normalized(state.orientation + quaternionRate * (0.5f * h));
    MATRIX midRotation;
    MatrixRotationQuaternion(&midRotation, &midOrientation);
    angularVelocity = ToWorld(midRotation, inverseInertia).Apply(midMomentum);
    quaternionRate = Rate(angularVelocity, midOrientation);
    state.angularMomentum = state.angularMomentum + torque * h;
}

void RigidBody::IntegratePosition(float h)
{
    const VECTOR3 next = state.position + linearVelocity * h + acceleration * (0.5f * h * h);
    lastDisplacement = next - state.position;
    smoothedDisplacement = lastDisplacement * 0.3f + smoothedDisplacement * 0.7f;
    state.position = next;

    DeriveAngularVelocity();
    state.orientation = Normalized(state.orientation + quaternionRate * h);
    RebuildRotation();

    RunControllers();

    for (Sensor* s = sensors; s; s = s->next)
        s->ClearHit();

    const int32_t frame = world ? world->GetFrameCounter() : 0;
    const int slot = int(uint32_t(frame) % kVelocityHistorySize);
    linearHistory[slot] = linearVelocity;
    angularHistory[slot] = angularVelocity;
    historyClear = 0;
}

void RigidBody::RunControllers()
{
    const bool weighs = gravityOn && restState != kRestResting && inverseMass > 0.0f && world;
    gravityForce = weighs ? world->GetGravity() * mass : VECTOR3();
    controllerForce = VECTOR3();
    controllerTorque = VECTOR3();
    const float h = world ? world->GetSubStepTime() : 0.0f;
    for (ControllerNode* node = controllers; node;)
    {
        ControllerNode* next = node->next;
        if (node->countdown != 0)
            --node->countdown;
        else
        {
            if (node->controller)
                node->controller->Step(node, h);
            node->countdown = node->period;
        }
        controllerForce += node->force;
        controllerTorque += node->torque;
        node = next;
    }
}
