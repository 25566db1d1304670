#pragma once
// Joints that share bodies form a joint group (a constraint set): its bodies
// are solved together, with the stacks they rest in, by the first solver
// stage. The group's body list is an island: each member points back to it
// as its joint island.
#include <cstdint>

#include "physics/engine/StackGroup.h"

class PhysicsWorld;
struct Joint;

struct JointGroup
{
    Island bodies;  // first member: a body's island pointer leads back here
    Joint* first = nullptr;
    int32_t jointCount = 0;
    int32_t visited = 0;
    JointGroup* prev = nullptr;
    JointGroup* next = nullptr;
    int32_t inUse = 0;

    // For every enabled joint: frames, anchors and rows. `iterations` is
    // raised to the largest iteration count of these joints; the group is
    // marked visited.
    void BuildRows(PhysicsWorld& world, int32_t& iterations);
    // A rigid member that is not resting.
    bool HasMovingBody() const;
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);
};

// The joint group an island belongs to, or null for any other island.
JointGroup* JointGroupOfIsland(PhysicsWorld& world, Island* island);
