#pragma once
// The sweeps of one moving stack's solve, on packed copies of its support
// rows and of the bodies they push: a stack of a hundred boxes is swept
// some ten thousand times a step, so a sweep reads small records that stay
// in the first-level cache and works on four float lanes at a time. The
// results are those of the same sums worked out one float at a time, in
// the same order, to the bit.
#include <cstdint>

#include "physics/engine/Pool.h"

class PhysicsWorld;
class RigidBody;
struct ContactRow;

// A body's velocities while its stack is solved (x, y, z and an unused
// fourth lane), with its world inverse inertia as columns.
struct StackBody
{
    float linear[4] = {};
    float angular[4] = {};
    float momentum[4] = {};
    float inverseInertia[3][4] = {};
    float inverseMass = 0.0f;
    RigidBody* body = nullptr;
};

// A stack's support row: the bodies by their place in the packed bodies
// (-1: static, absent, or held still this step), the basis as vectors and
// as rows, the arms, K inverse as columns, the normal speed it aims for,
// and the impulse applied so far (tangent 1, tangent 2, normal).
struct StackRow
{
    int32_t bodyA = -1;
    int32_t bodyB = -1;
    float basis[3][4] = {};     // tangent 1, tangent 2, normal
    float transposed[3][4] = {};  // their x, y and z components
    float pointA[4] = {};
    float pointB[4] = {};
    float kInverse[3][4] = {};  // columns
    float accumulated[4] = {};
    float friction = 0.0f;
    float knn = 0.0f;  // the normal-normal entry of K; 0: the row does nothing
    float target = 0.0f;
    ContactRow* source = nullptr;
};

// The packed lists, kept by the solver stages from one solve to the next.
struct StackSolveLists
{
    WorkList<StackRow> rows;
    WorkList<StackBody> bodies;
    uint32_t solves = 0;  // marks which solve a body's packed place belongs to

    bool Init(PhysicsAllocator* allocator);
};

// Solves the rows of the world's contact-row array as one stack's, each
// starting from the impulse it holds: `iterations` sweeps (last row to
// first) with penetration correction, ending early once settled, shock
// propagation in the last two. A stack's rows have no restitution, so a
// first phase without the correction would only be more sweeps towards a
// balance that the correction then moves: one phase of 24 sweeps holds a
// tower of ten as straight as two of 16 and costs a quarter less. Then
// writes the bodies' velocities back, and each row's impulse sum to its
// support slot. Rows that find no room in the packed lists are left out, as
// rows that find none in the contact-row array are.
void SolveStackRows(PhysicsWorld& world, StackSolveLists& lists, WorkList<ContactRow>& contacts, int32_t iterations);
