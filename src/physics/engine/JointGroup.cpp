#include "physics/engine/JointGroup.h"

#include <algorithm>

#include "physics/engine/ConstraintSet.h"
#include "physics/engine/Joint.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"

void JointGroup::BuildRows(PhysicsWorld& world, int32_t& iterations)
{
    for (Joint* j = first; j; j = j->next)
    {
        if (!j->enabled)
            continue;
        j->UpdateFrames();
        j->UpdateAnchors();
        j->BuildRows(world);
        iterations = std::max(iterations, j->iterations);
    }
    visited = 1;
}

bool JointGroup::HasMovingBody() const
{
    for (RigidBody* b = bodies.first; b;)
    {
        if (!b->IsResting())
            return true;
        const StackInfo* info = GetStackInfo(*b);
        b = info ? info->islandNext : nullptr;
    }
    return false;
}

void JointGroup::AddJoint(Joint& joint)
{
    joint.group = this;
    joint.next = first;
    first = &joint;
    ++jointCount;
    if (!joint.bodyA->island)
        bodies.Add(*joint.bodyA);
    if (RigidBody* b = joint.RigidB(); b && !b->island)
        bodies.Add(*b);
}

void JointGroup::RemoveJoint(Joint& joint)
{
    for (Joint** p = &first; *p; p = &(*p)->next)
        if (*p == &joint)
        {
            *p = joint.next;
            --jointCount;
            break;
        }
    joint.next = nullptr;
    joint.group = nullptr;
}

JointGroup* JointGroupOfIsland(PhysicsWorld& world, Island* island)
{
    if (!island || !world.GroupPool().IsInUse(island))
        return nullptr;
    JointStage* stage = GetJointStage(world);
    if (!stage)
        return nullptr;
    for (JointGroup* g = stage->first; g; g = g->next)
        if (&g->bodies == island)
            return g;
    return nullptr;
}
