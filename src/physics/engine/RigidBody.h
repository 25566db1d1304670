#pragma once
// A simulated body: forces, gravity, controllers, contacts and joints change
// its velocities and every sub-step integrates its pose. A rigid particle is
// the same record from its own pool, flagged as a particle.
//
// Conventions: vectors are world-frame unless named local; the transform is
// row-vector (rows 0-2 the body axes, row 3 the position); the quaternion
// is the body-to-world rotation in the maths library's convention.
#include <cstdint>

#include "physics/engine/PhysicsBody.h"
#include "platform/gfx/math/Math3D.h"

class PhysicsController;
struct ControllerNode;
struct StackInfo;

// A 3 x 3 matrix acting on column vectors: out_i = sum_j m[i][j] v_j.
struct Matrix33
{
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    VECTOR3 Apply(const VECTOR3& v) const
    {
        return VECTOR3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
};

constexpr int kVelocityHistorySize = 10;
constexpr int32_t kRestAwake = 0;
constexpr int32_t kRestResting = 1;

struct RigidBodyState
{
    QUATERNION orientation = QUATERNION(0, 0, 0, 1);
    VECTOR3 position;
    VECTOR3 angularMomentum;
    MATRIX transform = MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
};

// Pose and velocities when the body last woke; the rest window compares against it.
struct WakeSnapshot
{
    VECTOR3 position;
    QUATERNION orientation = QUATERNION(0, 0, 0, 1);
    VECTOR3 linearVelocity;
    VECTOR3 angularVelocity;
};

class RigidBody : public PhysicsBody
{
public:
    RigidBody() { kind = PHYSICS_BODY_RIGID; }

    float mass = 1.0f;
    float inverseMass = 1.0f;  // 0: immovable
    Matrix33 inverseInertia;   // body frame
    VECTOR3 inertia;           // body frame diagonal; 0 until SetInertia
    VECTOR3 externalForce;     // kept until set again
    VECTOR3 externalTorque;
    int32_t restState = kRestAwake;  // 0 awake, 1 at rest; stacking may set 2
    int32_t gravityOn = 1;
    VECTOR3 gravityForce;  // mass x gravity, rebuilt after each integration
    VECTOR3 controllerForce;
    VECTOR3 controllerTorque;
    VECTOR3 constraintTorque;  // contacts and joints; cleared every sub-step
    VECTOR3 constraintForce;
    VECTOR3 acceleration;  // total force x inverse mass of the last force integration
    // Total force of the last force integration (read by the rest stage).
    VECTOR3 totalForce;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    RigidBodyState state;
    // How far the last position integration moved the body: where it came
    // from, for a body that may have gone through the road in one step. A
    // new position set from outside clears it.
    VECTOR3 lastDisplacement;
    VECTOR3 linearVelocity;
    VECTOR3 angularVelocity;
    QUATERNION quaternionRate;
    Matrix33 worldInverseInertia;
    ControllerNode* controllers = nullptr;

    // Linear and angular velocity after each integration, slot = frame counter mod 10.
    VECTOR3 linearHistory[kVelocityHistorySize];
    VECTOR3 angularHistory[kVelocityHistorySize];
    // The histories hold only zeros (set by PutToRest, cleared by the next
    // position integration): a resting body need not clear them every step.
    int32_t historyClear = 0;

    int32_t particle = 0;
    float windowLimit = 0.2f;  // displacement limit of the rest window
    WakeSnapshot wakeSnapshot;
    int32_t stepsSinceWake = 0;
    int32_t restCounter = 0;
    // The sub-steps that began and last continued the body's run of steps
    // standing still in a stack's solve (see CountStill); -1: none.
    int32_t stillFrom = -1;
    int32_t stillLast = -1;
    // Put to rest by its stack, standing still or held there: it stays
    // frozen while the bodies it rests on do, even where its centre is off
    // its supports (a box leaning on another). Cleared when it wakes.
    int32_t heldStill = 0;
    // Contact history: set by the push-apart of the contact stage this
    // sub-step, then carried to the pushed mark at the end of the static stage.
    int32_t pushedThisStep = 0;
    int32_t pushed = 0;
    int32_t integrated = 0;  // set by the integration stage
    // The sub-step in which the body last stayed frozen at rest (its force
    // integration was skipped); -1 before the first.
    int32_t frozenStep = -1;
    // The body's stacking record and the solver it belongs to (found once).
    mutable StackInfo* stackInfo = nullptr;
    mutable const void* stackInfoOwner = nullptr;

    // --- set-up ---
    // m <= 0 or not finite makes the body immovable (inverse mass 0, no gravity).
    void SetMass(float m);
    float GetMass() const { return mass; }
    float GetInverseMass() const { return inverseMass; }
    // Body-frame diagonal; a singular diagonal keeps the previous inverse.
    void SetInertia(const VECTOR3& diagonal);
    void SetGravityEnabled(bool on) { gravityOn = on ? 1 : 0; }
    void SetDamping(float linear, float angular)
    {
        linearDamping = linear;
        angularDamping = angular;
    }

    // --- state; the setters wake the body ---
    void SetPosition(const VECTOR3& p);
    // Moves the body out of an overlap: the position only, without waking it.
    void MoveBy(const VECTOR3& d);
    void SetOrientation(const QUATERNION& q);
    const VECTOR3& GetPosition() const { return state.position; }
    const QUATERNION& GetOrientation() const { return state.orientation; }
    const MATRIX& GetTransform();
    const VECTOR3& GetLinearVelocity() const { return linearVelocity; }
    const VECTOR3& GetAngularVelocity() const { return angularVelocity; }
    const VECTOR3& GetAngularMomentum() const { return state.angularMomentum; }
    void SetLinearVelocity(const VECTOR3& v);
    void SetAngularMomentum(const VECTOR3& l);
    // Velocity of the point at r from the centre.
    VECTOR3 GetPointVelocity(const VECTOR3& r) const;
    // External force and the torque it makes about the centre. Wakes when a
    // component reaches 1e-6.
    void SetForceAtPoint(const VECTOR3& force, const VECTOR3& point);
    void SetTorque(const VECTOR3& torque);
    void ApplyImpulse(const VECTOR3& impulse, const VECTOR3& point);

    // Appended with countdown = period; null when the node pool is empty.
    ControllerNode* AddController(PhysicsController* controller, int32_t period);

    // --- rest ---
    void Wake();
    // Wakes the body's island, or the body itself when it is in none.
    void WakeGroup();
    void PutToRest();
    bool IsResting() const { return restState == kRestResting; }
    // Resting and kept still in the running sub-step: nothing this step moves it.
    bool IsFrozen() const;
    void ResetWindow();

    // --- stages of the sub-step (called by the world) ---
    void IntegrateForces(float h);
    void IntegratePosition(float h);
    void RunControllers();

    // Rotation rows and world inverse inertia from the quaternion.
    void RebuildRotation();
    // Angular velocity and quaternion rate from the angular momentum.
    void DeriveAngularVelocity();
};
