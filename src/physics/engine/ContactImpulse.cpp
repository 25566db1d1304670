#include "physics/engine/ContactImpulse.h"

#include <algorithm>
#include <cmath>

#include "physics/engine/ContactJoint.h"
#include "physics/engine/PhysicsMaterial.h"
#include "physics/engine/PhysicsWorld.h"

void CombineMaterials(const PhysicsWorld& world, int32_t materialA, int32_t materialB, float& friction,
                      float& restitution)
{
    static const PhysicsMaterial kDefault;
    const PhysicsMaterial* table = world.GetMaterialTable();
    auto at = [&](int32_t i) -> const PhysicsMaterial& {
        return i >= 0 && i < kPhysicsMaterialCount ? table[i] : kDefault;
    };
    const PhysicsMaterial& a = at(materialA);
    const PhysicsMaterial& b = at(materialB);
    friction = std::min(a.friction, b.friction);
    restitution = std::min(a.restitution, b.restitution);
}

VECTOR3 ContactImpulse(const PhysicsWorld& world, const ContactRow& row, bool secondPhase)
{
    const float knn = row.k.m[2][2];
    if (!row.valid || !(knn > 0.0f))
        return VECTOR3();
    const VECTOR3& v = row.localRelativeVelocity;
    // Normal impulse that stops the normal velocity on its own.
    const float a = -v.z / knn;
    // Sticking impulse: stops the whole relative velocity.
    const VECTOR3 p0 = -row.kInverse.Apply(v);

    float mu = 0.0f, e = 0.0f;
    CombineMaterials(world, row.materialA, row.materialB, mu, e);
    if (secondPhase)
        e = 0.0f;

    const VECTOR3 p(p0.x, p0.y, p0.z + e * a);
    if (p.x * p.x + p.y * p.y <= (mu * p.z) * (mu * p.z))
        return p;

    // Sliding: the point on the cone's edge on the line from the
    // frictionless impulse towards the sticking one.
    const float s = a * (1.0f + e);
    const float d = std::sqrt(p0.x * p0.x + p0.y * p0.y) - mu * (p0.z - a);
    if (std::fabs(d) <= 1e-6f)
        return VECTOR3(0.0f, 0.0f, s);  // no usable friction direction: keep the normal impulse
    const float u = mu * s / d;
    return VECTOR3(u * p0.x, u * p0.y, s + u * (p0.z - a));
}
