#pragma once
// Where a contact of the narrow phase goes. Each contact is resolved at once
// with one collision impulse; then, by which side lies on top (against
// gravity), it becomes a support of the upper rigid body for the stacking
// solver, or, when the upper side is not rigid, the rigid body below is
// pushed out of the overlap.
#include <cstdint>

class PhysicsBody;
class PhysicsWorld;
class RigidBody;
struct ContactResult;
struct ContactRow;

// The narrow phase's contact handler: normal from B towards A, arms in
// pointA and pointB, local points, materials and depth filled.
void AddContact(PhysicsWorld& world, PhysicsBody* bodyA, PhysicsBody* bodyB, ContactResult& contact);
// Measures the row's relative velocity; kind 1 applies one collision
// impulse (scaled) unless the bodies already separate, kind 2 runs the
// resting-contact step. Returns 0.
int32_t ResolveContact(PhysicsWorld& world, ContactRow& row, int32_t kind, float scale);
// Impulse, then the particle is moved out of the overlap along the normal.
void AddParticleContact(PhysicsWorld& world, ContactRow& row);
// Moves the rigid side(s) out of the overlap, heavier bodies less; only
// positions change, and each moved body is marked as pushed this step.
void PushApart(PhysicsWorld& world, ContactRow& row);
