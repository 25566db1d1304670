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

namespace
{
// Smallest share of the normal's own response that sliding friction may leave.
constexpr float kSlidingResponseShare = 0.1f;
}  // namespace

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

    // Sliding: friction of mu times the normal impulse, straight against
    // the slip, with the normal impulse that still leaves the normal speed
    // at -e vn once the friction's pull on the normal is counted. Away from
    // the centre of mass the sticking impulse -K^-1 v points well off the
    // slip (about 30 degrees at a box corner), so friction taken along it
    // would push sideways and hold back too little.
    const float slip = std::sqrt(v.x * v.x + v.y * v.y);
    if (slip > 1e-6f)
    {
        const float dx = -v.x / slip, dy = -v.y / slip;
        const float knnSliding = knn + mu * (row.k.m[2][0] * dx + row.k.m[2][1] * dy);
        // A friction that cancels most of the normal's own response would
        // need a huge normal impulse: leave such contacts to the cone-edge
        // rule below.
        if (knnSliding > kSlidingResponseShare * knn)
        {
            const float n = -(1.0f + e) * v.z / knnSliding;
            const VECTOR3 sliding(mu * n * dx, mu * n * dy, n);
            // Friction only slows the slip; one that would turn it round
            // belongs to a contact that sticks part way.
            const VECTOR3 change = row.k.Apply(sliding);
            if ((v.x + change.x) * v.x + (v.y + change.y) * v.y >= 0.0f)
                return sliding;
        }
    }
    // Otherwise the point on the cone's edge on the line from the
    // frictionless impulse towards the sticking one.
    const float s = a * (1.0f + e);
    const float d = std::sqrt(p0.x * p0.x + p0.y * p0.y) - mu * (p0.z - a);
    if (std::fabs(d) <= 1e-6f)
        return VECTOR3(0.0f, 0.0f, s);  // no usable friction direction: keep the normal impulse
    const float u = mu * s / d;
    return VECTOR3(u * p0.x, u * p0.y, s + u * (p0.z - a));
}
