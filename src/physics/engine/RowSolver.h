#pragma once
// One step of the sequential-impulse solver for one row: measure the row's
// relative velocity, then apply the impulse of the row's kind.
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
