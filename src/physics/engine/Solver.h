#pragma once
// The solver stages of a sub-step: support refresh and regrouping of stacks
// (MaintainStackGroups), then the support rows of every moving stack
// (SolveStacks). The sequential-impulse core (Solve) runs two phases:
// restitution without penetration correction, then correction without
// restitution, the last sweeps treating supporting bodies as immovable so
// that stacks do not sink into each other. A moving stack's rows, which have
// no restitution, run the correction phase alone (SolveStack).
//
// InstallSolverStages attaches all of it to a world: the contact handler of
// its narrow phase, the stacking hooks, the rest test and the resting step.
#include <cstdint>

#include "physics/engine/ContactJoint.h"
#include "physics/engine/Pool.h"
#include "physics/engine/StackSolver.h"
#include "physics/engine/StackGroup.h"

class NarrowPhaseStage;

// Solves one row of a joint kind (3 to 10); installed by the joint stage.
using JointRowSolver = float (*)(PhysicsWorld& world, ContactRow& row);
// True when a contact between the two bodies must be dropped because a
// joint links them and does not allow it; installed by the joint stage.
using JointContactFilter = bool (*)(const PhysicsBody& a, const PhysicsBody& b);

constexpr const char* kStackingBufferFullMessage = "Stacking Buffer full Error. Please contact techincal support\n";
constexpr const char* kNoStackGroupsMessage = "Run out of StackGroups. Increase 'groupsCount'.\n";

// Sweeps of a stack solve: its rows keep their impulse sums, so more sweeps
// bring a tall stack closer to balance, and a sweep carries a change about
// one body further up or down it. A stack gets kStackSweepsPerLevel sweeps
// per body of its height, plus as many, between the least and the most
// below: a tower of ten gets 24, which hold it within half a centimetre
// after 20 s, a landing pile mostly 12 to 20.
constexpr int32_t kStackSolveIterations = 24;
constexpr int32_t kStackSolveLeastIterations = 12;
constexpr int32_t kStackSweepsPerLevel = 4;
// A stack solve skips ahead to its last two sweeps once no row changes its
// contact's speed by more than this (m/s) in a sweep.
constexpr float kStackSolveSettled = 5e-3f;
// Share of the last solve's impulse that a stack's row starts from.
constexpr float kStackWarmStart = 1.0f;
// What an iteration count of -1 means.
constexpr int32_t kDefaultIterations = 4;

// The solver's state for one world; all memory is taken when installed.
struct SolverStages
{
    PhysicsWorld* world = nullptr;
    WorkList<ContactRow> jointRows;
    WorkList<ContactRow> contactRows;
    // A stack's rows and bodies packed for its solve.
    StackSolveLists stack;
    // Stacking records: the rigid pool's bodies first, then the particles'.
    StackInfo* info = nullptr;
    int32_t rigidCount = 0;
    int32_t particleCount = 0;
    StackGroup ground;
    // Groups in use, in creation order.
    StackGroup* groupsFirst = nullptr;
    StackGroup* groupsLast = nullptr;
    int32_t groupCount = 0;
    Island root;
    int32_t phase = 0;          // 0: restitution; 1: penetration correction
    int32_t lastIteration = 0;  // the last sweep of phase 1 is running
    JointRowSolver jointRowSolver = nullptr;
    JointContactFilter jointContactFilter = nullptr;
};

// Attaches the solver stages to a world (and to its narrow phase stage,
// when given or found; create that first): the contact handler and the
// stacking, rest and release hooks. Body pairs inside one stack stay
// tested by the narrow phase. Installing again keeps the first state.
// False when its memory cannot be had.
bool InstallSolverStages(PhysicsWorld& world, NarrowPhaseStage* narrowPhase = nullptr);
SolverStages* GetSolverStages(PhysicsWorld& world);

// Two-phase iteration over the joint rows (first to last) and the contact
// rows (last to first); -1 means 4 iterations. Empties both arrays.
void Solve(PhysicsWorld& world, int32_t iterations);
// The solve of one moving stack's support rows in `iterations` sweeps: as
// the correction phase of Solve, but the rows keep the sum of their
// impulses and a settled solve skips ahead to its last two sweeps, with the
// supporting bodies immovable (SolveStackRows). Empties the contact rows.
void SolveStack(PhysicsWorld& world, int32_t iterations = kStackSolveIterations);
// The sweeps for a stack of the given height in moving bodies.
int32_t StackSolveIterations(int32_t height);
// Support refresh, waking of bodies that lost their supports, and the
// regrouping of moving stacks (each once every five sub-steps).
void MaintainStackGroups(PhysicsWorld& world);
// One pass over the support rows of each awake body on the ground, then a
// full solve of each moving stack; bodies and stacks that settle rest.
void SolveStacks(PhysicsWorld& world);

// Copies a row into the contact or joint row array; false when the array
// cannot grow.
bool AppendContactRow(PhysicsWorld& world, const ContactRow& row);
bool AppendJointRow(PhysicsWorld& world, const ContactRow& row);
