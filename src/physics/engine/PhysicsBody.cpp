#include "physics/engine/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "physics/engine/AnimatedBody.h"
#include "physics/engine/BroadPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"

namespace
{
float Dot3(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

bool PhysicsBody::IsParticle() const { return kind == PHYSICS_BODY_RIGID && static_cast<const RigidBody*>(this)->particle; }

RigidBody* PhysicsBody::AsRigid() { return kind == PHYSICS_BODY_RIGID ? static_cast<RigidBody*>(this) : nullptr; }
AnimatedBody* PhysicsBody::AsAnimated()
{
    return kind == PHYSICS_BODY_ANIMATED ? static_cast<AnimatedBody*>(this) : nullptr;
}
const RigidBody* PhysicsBody::AsRigid() const
{
    return kind == PHYSICS_BODY_RIGID ? static_cast<const RigidBody*>(this) : nullptr;
}
const AnimatedBody* PhysicsBody::AsAnimated() const
{
    return kind == PHYSICS_BODY_ANIMATED ? static_cast<const AnimatedBody*>(this) : nullptr;
}

Geometry* PhysicsBody::CreateGeometry()
{
    if (!world)
        return nullptr;
    Geometry* g = world->GeometryPool().Take();
    if (!g)
        return nullptr;
    g->Reset();
    g->next = nullptr;
    g->listCount = 0;
    if (!root.next)
        root.next = g;
    else
    {
        Geometry* last = root.next;
        while (last->next)
            last = last->next;
        last->next = g;
    }
    ++root.listCount;
    if (enabled && !broadPhaseNode)
        world->GetBroadPhase().AddBody(this);
    return g;
}

Sensor* PhysicsBody::CreateSensor()
{
    if (!world)
        return nullptr;
    Sensor* s = world->SensorPool().Take();
    if (!s)
        return nullptr;
    s->next = nullptr;
    if (!sensors)
        sensors = s;
    else
    {
        Sensor* last = sensors;
        while (last->next)
            last = last->next;
        last->next = s;
    }
    return s;
}

Geometry* PhysicsBody::FirstGeometry()
{
    geometryCursor = root.next;
    return geometryCursor;
}

Geometry* PhysicsBody::NextGeometry()
{
    if (geometryCursor)
        geometryCursor = geometryCursor->next;
    return geometryCursor;
}

MATRIX PhysicsBody::GetWorldMatrix() const
{
    if (const RigidBody* r = AsRigid())
    {
        // Row by row in registers: patching the fourth column of a copy in
        // memory made every later read of the copy wait on the small stores.
        typedef float Row __attribute__((vector_size(16)));
        MATRIX m;
        for (int i = 0; i < 4; ++i)
        {
            Row row;
            std::memcpy(&row, r->state.transform.m[i], sizeof row);
            row[3] = i == 3 ? 1.0f : 0.0f;
            std::memcpy(m.m[i], &row, sizeof row);
        }
        return m;
    }
    const AnimatedBody* a = AsAnimated();
    MATRIX m;
    for (int r = 0; r < 3; ++r)
    {
        m.m[r][0] = a->rotation[r].x;
        m.m[r][1] = a->rotation[r].y;
        m.m[r][2] = a->rotation[r].z;
    }
    m._41 = a->position.x;
    m._42 = a->position.y;
    m._43 = a->position.z;
    m._44 = 1.0f;
    return m;
}

void PhysicsBody::UpdateBounds()
{
    root.FitBoundingGeometry();

    // The root box's frame: axes, origin and half sizes.
    VECTOR3 axis[3];
    for (int r = 0; r < 3; ++r)
        axis[r] = VECTOR3(root.local.m[r][0], root.local.m[r][1], root.local.m[r][2]);
    const VECTOR3 origin(root.local.m[3][0], root.local.m[3][1], root.local.m[3][2]);
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = -root.halfSize[i];
        hi[i] = root.halfSize[i];
    }
    const bool haveShape = root.listCount > 0;
    bool first = !haveShape;

    // Sensor rays widen the box in its own frame: both ends of every ray.
    for (const Sensor* s = sensors; s; s = s->next)
    {
        const VECTOR3 ends[2] = {s->origin, s->origin + s->ray};
        for (const VECTOR3& p : ends)
        {
            const VECTOR3 d = p - origin;
            for (int i = 0; i < 3; ++i)
            {
                const float c = Dot3(d, axis[i]);
                if (first)
                    lo[i] = hi[i] = c;
                else
                {
                    lo[i] = std::min(lo[i], c);
                    hi[i] = std::max(hi[i], c);
                }
            }
            first = false;
        }
    }

    // Only the root box when there is neither shape nor ray.
    if (first)
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = -root.halfSize[i];
            hi[i] = root.halfSize[i];
        }

    localCentre = origin;
    for (int i = 0; i < 3; ++i)
    {
        localCentre += axis[i] * ((lo[i] + hi[i]) * 0.5f);
        localHalfAxes[i] = axis[i] * ((hi[i] - lo[i]) * 0.5f);
    }
    UpdateWorldBounds();
}

void PhysicsBody::RefreshWorldBounds()
{
    const MATRIX m = GetWorldMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (m.m[r][c] != boundsFrame[3 * r + c])
            {
                UpdateWorldBounds();
                return;
            }
}

void PhysicsBody::UpdateWorldBounds()
{
    const MATRIX m = GetWorldMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            boundsFrame[3 * r + c] = m.m[r][c];
    ComputeWorldBounds(worldMin, worldMax);
    bool moved = false;
    for (int i = 0; i < 3; ++i)
    {
        if (minEndpoint[i] && minEndpoint[i]->value != worldMin[i])
        {
            minEndpoint[i]->value = worldMin[i];
            moved = true;
        }
        if (maxEndpoint[i] && maxEndpoint[i]->value != worldMax[i])
        {
            maxEndpoint[i]->value = worldMax[i];
            moved = true;
        }
    }
    if (moved && world)
        world->GetBroadPhase().MarkMoved();
}

void PhysicsBody::ComputeWorldBounds(VECTOR3& boxMin, VECTOR3& boxMax) const
{
    const MATRIX m = GetWorldMatrix();
    const VECTOR3 rows[3] = {VECTOR3(m._11, m._12, m._13), VECTOR3(m._21, m._22, m._23), VECTOR3(m._31, m._32, m._33)};
    const VECTOR3 position(m._41, m._42, m._43);
    VECTOR3 worldAxes[3];
    for (int k = 0; k < 3; ++k)
    {
        const VECTOR3& a = localHalfAxes[k];
        worldAxes[k] = rows[0] * a.x + rows[1] * a.y + rows[2] * a.z;
    }
    const VECTOR3 centre = position + rows[0] * localCentre.x + rows[1] * localCentre.y + rows[2] * localCentre.z;
    for (int i = 0; i < 3; ++i)
    {
        const float e = std::fabs(worldAxes[0][i]) + std::fabs(worldAxes[1][i]) + std::fabs(worldAxes[2][i]);
        boxMin[i] = centre[i] - e;
        boxMax[i] = centre[i] + e;
    }
}

void PhysicsBody::SetEnabled(int32_t flag)
{
    if (!world)
        return;
    if (flag == 0)
    {
        if (!enabled)
            return;
        enabled = 0;
        world->MoveToList(this, false);
        world->GetBroadPhase().RemoveBody(this);
        // Bodies resting on this one must not float asleep.
        world->ReleaseStacking(this);
        return;
    }
    if (enabled)
        return;
    enabled = 1;
    world->MoveToList(this, true);
    if (root.listCount > 0)
        world->GetBroadPhase().AddBody(this);
}
