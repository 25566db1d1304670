#pragma once
// One entry of the world's 256-entry material table. Geometries carry an
// index into it; the contact stage combines the two materials of a contact.

struct PhysicsMaterial
{
    float friction = 0.5f;
    float restitution = 0.4f;
    float third = 1.0f;  // kept for callers; SetMaterial writes 0
};

constexpr int kPhysicsMaterialCount = 256;
