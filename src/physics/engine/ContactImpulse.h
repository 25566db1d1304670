#pragma once
// The collision impulse of one contact row under Coulomb friction and
// restitution, in the row's basis (tangent 1, tangent 2, normal).
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

class PhysicsWorld;
struct ContactRow;
struct PhysicsMaterial;

// Friction and restitution of a contact: the smaller of the two materials'
// (an index outside the table counts as the default material).
void CombineMaterials(const PhysicsWorld& world, int32_t materialA, int32_t materialB, float& friction,
                      float& restitution);

// The impulse that removes the row's relative velocity as far as the
// friction cone allows, with restitution on the normal part (none in the
// second phase). Zero for a row whose K could not be inverted.
VECTOR3 ContactImpulse(const PhysicsWorld& world, const ContactRow& row, bool secondPhase);
