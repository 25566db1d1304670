#include "physics/engine/AddContact.h"

#include <cmath>

#include "physics/engine/BoxBox.h"
#include "physics/engine/ContactImpulse.h"
#include "physics/engine/ContactJoint.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RowSolver.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/Solver.h"
#include "physics/engine/StackGroup.h"

using namespace shapemath;

namespace
{
RigidBody* Rigid(PhysicsBody* body) { return body ? body->AsRigid() : nullptr; }

// Registers the support of an upper rigid body on the body below it. A box
// lying face on face on another box is carried on three points spread over
// the face they share, wherever the narrow phase found its one contact: the
// support no longer follows the deepest corner round the face, and the
// triangle, turned half round every other step, leans the box neither way.
// Other contacts give their own point, and a box that lands tilted onto
// another box gets its other pressing corners as supports at once, so that
// it does not turn about one corner.
void RegisterUpperSupport(PhysicsWorld& world, RigidBody& upper, PhysicsBody* lower, const ContactRow& row,
                          const SupportContact& first)
{
    const Geometry* ga = row.geometryA;
    const Geometry* gb = row.geometryB;
    const bool boxes = lower && lower->AsRigid() && ga && gb && ga->type == GEOMETRY_BOX &&
                       gb->type == GEOMETRY_BOX && row.bodyA && row.bodyB;
    if (!boxes)
    {
        RegisterSupport(upper, first);
        return;
    }
    const MATRIX frameA = BodyFrame(world, row.bodyA), frameB = BodyFrame(world, row.bodyB);
    const BoxFrame a(*ga, Compose(ga->local, frameA)), b(*gb, Compose(gb->local, frameB));
    const bool upperIsA = row.bodyA == &upper;
    const MATRIX upperFrame = upper.GetWorldMatrix(), lowerFrame = BodyFrame(world, lower);
    const VECTOR3 up = upperIsA ? row.normal : -row.normal;

    VECTOR3 own[3], other[3];
    const bool turned = (world.GetSubStepCounter() & 1) != 0;
    if (BoxBoxFaceSupports(upperIsA ? a : b, upperIsA ? b : a, up, turned, own, other) == 3)
    {
        // The new points share what the old ones carried.
        const VECTOR3 carried = ReleaseSupportsOn(upper, *lower) * (1.0f / 3.0f);
        for (int i = 0; i < 3; ++i)
        {
            SupportContact point = first;
            point.impulse = carried;
            point.ownLocal = ToLocal(upperFrame, own[i]);
            point.otherLocal = ToLocal(lowerFrame, other[i]);
            point.depth = -Dot(own[i] - other[i], up);
            RegisterSupport(upper, point);
        }
        return;
    }

    RegisterSupport(upper, first);
    VECTOR3 corners[16];
    const int count = BoxBoxPressingCorners(a, b, row.normal, row.worldPointA, row.worldPointB, row.depth, corners);
    const VECTOR3 firstWorld = ToWorld(upperFrame, first.ownLocal);
    int added = 0;
    for (int i = 0; i < count && added < kSupportSlotCount - 1; ++i)
    {
        if (LengthSq(corners[i] - firstWorld) < 0.0025f)
            continue;  // where the contact is already
        SupportContact extra = first;
        extra.ownLocal = ToLocal(upperFrame, corners[i]);
        extra.otherLocal = ToLocal(lowerFrame, corners[i]);
        extra.depth = 0.0f;
        RegisterSupport(upper, extra);
        ++added;
    }
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

int32_t ResolveContact(PhysicsWorld& world, ContactRow& row, int32_t kind, float scale)
{
    row.MeasureContactVelocity();
    if (kind == RestingContact)
    {
        SolveRestingContact(world, row);
        return 0;
    }
    if (row.localRelativeVelocity.z >= 0.0f)
        return 0;  // already separating
    const VECTOR3 p = ContactImpulse(world, row, false);
    if (!Finite(p))
        return 0;
    const VECTOR3 impulse = (row.tangent1 * p.x + row.tangent2 * p.y + row.normal * p.z) * scale;
    if (RigidBody* a = Rigid(row.bodyA))
        ApplyImpulseAtArm(*a, impulse, row.pointA);
    if (RigidBody* b = Rigid(row.bodyB))
        ApplyImpulseAtArm(*b, -impulse, row.pointB);
    return 0;
}

void PushApart(PhysicsWorld& world, ContactRow& row)
{
    RigidBody* a = Rigid(row.bodyA);
    RigidBody* b = Rigid(row.bodyB);
    const VECTOR3 d = row.normal * row.depth;
    if (!Finite(d))
        return;
    if (a && b)
    {
        // Shares by inverse mass: the same as the other body's share of the
        // total mass, and an immovable body does not move.
        const float sum = a->inverseMass + b->inverseMass;
        if (!(sum > 0.0f))
            return;
        a->MoveBy(d * (a->inverseMass / sum));
        b->MoveBy(d * -(b->inverseMass / sum));
        a->pushedThisStep = 1;
        b->pushedThisStep = 1;
    }
    else if (a)
    {
        a->MoveBy(d);
        a->pushedThisStep = 1;
    }
    else if (b)
    {
        b->MoveBy(-d);
        b->pushedThisStep = 1;
    }
}

void AddParticleContact(PhysicsWorld& world, ContactRow& row)
{
    row.Setup(false, false);
    ResolveContact(world, row, ImpactContact, 1.0f);
    if (RigidBody* b = Rigid(row.bodyB))
    {
        const VECTOR3 d = row.normal * row.depth;
        if (Finite(d))
            b->MoveBy(-d);
    }
}

void AddContact(PhysicsWorld& world, PhysicsBody* bodyA, PhysicsBody* bodyB, ContactResult& contact)
{
    if (!bodyA)
        return;
    ContactRow row(contact);
    row.kind = ImpactContact;
    row.bodyA = bodyA;
    row.bodyB = bodyB;
    RigidBody* a = Rigid(bodyA);
    RigidBody* b = Rigid(bodyB);

    if ((a || b) && bodyB)
        if (const SolverStages* stages = GetSolverStages(world))
            if (stages->jointContactFilter && stages->jointContactFilter(*bodyA, *bodyB))
                return;
    if (a && b && b->particle)
    {
        AddParticleContact(world, row);
        return;
    }
    row.relativeVelocity = row.PointVelocityDifference();

    const VECTOR3& down = world.GetGravityDirection();
    RigidBody* pushed = nullptr;
    if (Dot(row.normal, down) >= 0.0f)
    {
        // B lies on top of A.
        if (b)
        {
            row.Setup(false, false);
            ResolveContact(world, row, ImpactContact, 1.0f);
            SupportContact support;
            support.supporting = bodyA;
            support.ownLocal = row.localPointB;
            support.otherLocal = row.localPointA;
            support.localNormal = DirToLocal(BodyFrame(world, bodyA), -row.normal);
            support.ownMaterial = row.materialB;
            support.otherMaterial = row.materialA;
            support.depth = row.depth;
            RegisterUpperSupport(world, *b, bodyA, row, support);
            return;
        }
        pushed = a;
    }
    else
    {
        if (a)
        {
            row.Setup(false, false);
            ResolveContact(world, row, ImpactContact, 1.0f);
            SupportContact support;
            support.supporting = bodyB;
            support.ownLocal = row.localPointA;
            support.otherLocal = row.localPointB;
            support.localNormal = DirToLocal(BodyFrame(world, bodyB), row.normal);
            support.ownMaterial = row.materialA;
            support.otherMaterial = row.materialB;
            support.depth = row.depth;
            RegisterUpperSupport(world, *a, bodyB, row, support);
            return;
        }
        pushed = b;
    }
    if (pushed)
    {
        PushApart(world, row);
        row.Setup(false, false);
        ResolveContact(world, row, ImpactContact, 1.0f);
    }
}
