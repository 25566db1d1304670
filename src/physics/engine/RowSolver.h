#pragma once
// One step of the sequential-impulse solver for one row: measure the row's
// relative velocity, then apply the impulse of the row's kind.
#include <cstdint>

#include "physics/engine/RigidBody.h"
#include "platform/gfx/math/Math3D.h"

class PhysicsWorld;
struct ContactRow;

// Allowed resting penetration per unit of gravity.
constexpr float kRestingSlopPerGravity = 0.001f;
// Largest penetration corrected in one step.
constexpr float kMaxCorrectionDepth = 0.05f;
// Share of the penetration removed per iteration, and weight of the separating speed.
constexpr float kCorrectionShare = 0.5f;

// Measures and solves the row; the returned error (the penetration impulse
// of a resting contact, else 0) is for diagnostics only. Joint kinds go to
// the joint stage's solver when one is installed; kinds 1 and 9 do nothing.
float SolveRow(PhysicsWorld& world, ContactRow& row);
// The resting-contact step on an already measured row: the friction-cone
// impulse that stops an approaching contact and, in phase 1 only, pushes
// out half the penetration beyond the allowed slop per step (never faster
// than lifts the body by that much against gravity). The push goes through
// the friction cone too, so the contact that carries a body's weight also
// gives its friction. Body B takes no impulse during the last iteration.
float SolveRestingContact(PhysicsWorld& world, ContactRow& row);
// A stack's support row packed for the sweeps of its solve: what a sweep
// reads and writes, in a record small enough that a stack of a hundred
// bodies keeps its rows in the first-level cache, with the normal speed each
// phase aims for worked out once.
struct StackRow
{
    RigidBody* bodyA = nullptr;
    RigidBody* bodyB = nullptr;  // null: static, absent, or held still this step
    VECTOR3 tangent1;
    VECTOR3 tangent2;
    VECTOR3 normal;
    VECTOR3 pointA;
    VECTOR3 pointB;
    Matrix33 kInverse;
    // The impulse applied so far (tangent 1, tangent 2, normal).
    VECTOR3 accumulated;
    float friction = 0.0f;
    // The normal-normal entry of K; 0 when the row does nothing.
    float knn = 0.0f;
    float target[2] = {0.0f, 0.0f};  // per phase
    ContactRow* source = nullptr;
};

// Packs a set-up RestingContact row of a stack (its depth clamped to the
// largest correction on the way).
void PackStackRow(const PhysicsWorld& world, ContactRow& row, StackRow& packed);
// Takes the effective mass again from the packed row's source after it was
// set up anew.
void RepackStackRowMass(StackRow& packed);
// The resting-contact step of a stack's solve, where rows keep the sum of
// their impulses: each iteration moves that sum towards the impulse that
// stops the slip and meets the row's target speed (a gap closed within the
// step, the push out of the penetration beyond the slop in phase 1, or a
// sinking shallow point of a leaning body), kept a push inside the friction
// cone. Such rows can take back what they gave too much, so more iterations
// bring a stack closer to balance instead of pushing it apart. Body B takes
// no impulse in the last iteration. Returns the size of the change as a
// speed.
float SolveStackedContact(StackRow& row, int32_t phase, bool lastIteration);
