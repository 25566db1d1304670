#include "physics/engine/Solver.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "physics/engine/AddContact.h"
#include "physics/engine/ContactImpulse.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Rest.h"
#include "physics/engine/RowSolver.h"
#include "physics/engine/ShapeMath.h"

namespace
{
constexpr int32_t kRowArrayStart = 100;
constexpr int32_t kRowArrayStep = 100;
// A moving stack is regrouped once every this many sub-steps.
constexpr int32_t kSplitPeriod = 5;

void ReleaseStages(PhysicsWorld& world, void* state)
{
    SolverStages* s = static_cast<SolverStages*>(state);
    if (!s)
        return;
    PhysicsAllocator* allocator = world.GetAllocator();
    PhysicsStageHooks& hooks = world.GetStageHooks();
    hooks.resetStackGroupMarks = nullptr;
    hooks.maintainStackGroups = nullptr;
    hooks.solveStacks = nullptr;
    hooks.restTest = nullptr;
    hooks.restingStep = nullptr;
    hooks.releaseStacking = nullptr;
    if (NarrowPhaseStage* narrow = NarrowPhaseStage::Find(world))
    {
        narrow->SetContactHandler(nullptr);
        narrow->SetStackGroupQuery(nullptr);
    }
    // Bodies keep no pointers into the released memory: nodes and groups
    // live in the world's pools, which go with the world.
    const int32_t total = s->rigidCount + s->particleCount;
    for (int32_t i = 0; i < total; ++i)
        s->info[i].~StackInfo();
    if (s->info)
        allocator->Free(s->info);
    s->~SolverStages();
    allocator->Free(s);
}

void WakeIslandMembers(Island& island)
{
    for (RigidBody* b = island.first; b;)
    {
        StackInfo* info = GetStackInfo(*b);
        RigidBody* next = info ? info->islandNext : nullptr;
        b->Wake();
        b = next;
    }
}

void ResetMarksHook(PhysicsWorld& world) { ResetStackGroupMarks(world); }
void ReleaseHook(PhysicsBody& body) { ReleaseBodyStacking(body); }

// Every member stays frozen this step and nothing pushed it. A member put
// to rest on supports that no longer hold it is not frozen: its rows must
// be solved, or it gathers the speed of its fall while it hangs in place.
bool RestsOrUntouched(const StackGroup& g)
{
    for (const StackNode* n = g.first; n; n = n->next)
        if (!n->body->IsFrozen() || n->body->pushed)
            return false;
    return true;
}
}  // namespace

SolverStages* GetSolverStages(PhysicsWorld& world)
{
    return static_cast<SolverStages*>(world.GetStageHooks().state[PHYSICS_STAGE_STACKING]);
}

bool InstallSolverStages(PhysicsWorld& world, NarrowPhaseStage* narrowPhase)
{
    PhysicsStageHooks& hooks = world.GetStageHooks();
    if (!hooks.state[PHYSICS_STAGE_STACKING])
    {
        PhysicsAllocator* allocator = world.GetAllocator();
        if (!allocator)
            return false;
        void* memory = allocator->Allocate(sizeof(SolverStages), 0);
        if (!memory)
            return false;
        SolverStages* s = new (memory) SolverStages();
        s->world = &world;
        s->rigidCount = world.RigidPool().Capacity();
        s->particleCount = world.ParticlePool().Capacity();
        const int32_t total = s->rigidCount + s->particleCount;
        if (total > 0)
        {
            void* block = allocator->Allocate(sizeof(StackInfo) * size_t(total), 0);
            s->info = static_cast<StackInfo*>(block);
            if (s->info)
                for (int32_t i = 0; i < total; ++i)
                    new (&s->info[i]) StackInfo();
        }
        if ((total > 0 && !s->info) || !s->jointRows.Init(allocator, kRowArrayStart, kRowArrayStep) ||
            !s->contactRows.Init(allocator, kRowArrayStart, kRowArrayStep) ||
            !s->stack.Init(allocator))
        {
            if (!s->info)
                s->rigidCount = s->particleCount = 0;
            ReleaseStages(world, s);
            world.ReportMessage(PhysicsWorld::kAllocFailedMessage);
            return false;
        }
        s->ground.world = &world;
        s->ground.groundMarker = 1;
        s->ground.inUse = 1;
        hooks.state[PHYSICS_STAGE_STACKING] = s;
        hooks.releaseState[PHYSICS_STAGE_STACKING] = ReleaseStages;
    }
    hooks.resetStackGroupMarks = ResetMarksHook;
    hooks.maintainStackGroups = MaintainStackGroups;
    hooks.solveStacks = SolveStacks;
    hooks.restTest = RestTest;
    hooks.restingStep = RestingStep;
    hooks.releaseStacking = ReleaseHook;
    if (!hooks.wakeIsland)
        hooks.wakeIsland = WakeIslandMembers;
    if (!narrowPhase)
        narrowPhase = NarrowPhaseStage::Find(world);
    if (narrowPhase)
    {
        narrowPhase->SetContactHandler(AddContact);
        // Pairs inside one stack stay tested: the contacts between stacked
        // bodies are what keeps their support slots, and a stack that took
        // only its first contact balances on one corner and topples.
        narrowPhase->SetStackGroupQuery(nullptr);
    }
    return true;
}

bool AppendContactRow(PhysicsWorld& world, const ContactRow& row)
{
    SolverStages* s = GetSolverStages(world);
    return s && s->contactRows.Push(row);
}

bool AppendJointRow(PhysicsWorld& world, const ContactRow& row)
{
    SolverStages* s = GetSolverStages(world);
    return s && s->jointRows.Push(row);
}

namespace
{
// The two phases of n sweeps over the joint rows (first to last) and the
// contact rows (last to first), shock propagation in the last two sweeps
// of phase 1.
void RunPhases(PhysicsWorld& world, SolverStages& s, int32_t n)
{
    WorkList<ContactRow>& joints = s.jointRows;
    WorkList<ContactRow>& contacts = s.contactRows;
    s.lastIteration = 0;
    for (int32_t phase = 0; phase < 2; ++phase)
    {
        s.phase = phase;
        for (int32_t j = 0; j < n; ++j)
        {
            if (phase == 1 && j == n - 1)
                s.lastIteration = 1;
            for (int32_t i = 0; i < joints.Size(); ++i)
                SolveRow(world, joints[i]);
            for (int32_t i = contacts.Size() - 1; i >= 0; --i)
                SolveRow(world, contacts[i]);
            if (phase == 1 && j == n - 2)
            {
                // From here on the supporting body is immovable in each
                // contact: corrections travel up the stack, not down.
                for (int32_t i = 0; i < contacts.Size(); ++i)
                    if (contacts[i].kind == RestingContact)
                        contacts[i].Setup(false, true);
            }
        }
    }
    s.lastIteration = 0;
    joints.Clear();
    contacts.Clear();
}

// The rows of a stack start from what their supports carried in the last
// solve (kStackWarmStart of it), kept a push inside the friction cone: a
// stack at rest starts the solve in balance instead of from nothing.
void WarmStart(WorkList<ContactRow>& contacts)
{
    for (int32_t i = 0; i < contacts.Size(); ++i)
    {
        ContactRow& row = contacts[i];
        VECTOR3 total = row.accumulated * kStackWarmStart;
        if (!row.valid || !(total.z > 0.0f) || !std::isfinite(total.x) || !std::isfinite(total.y))
        {
            row.accumulated = VECTOR3();
            continue;
        }
        const float slip = std::sqrt(total.x * total.x + total.y * total.y), limit = row.friction * total.z;
        if (slip > limit)
        {
            total.x *= limit / slip;
            total.y *= limit / slip;
        }
        row.accumulated = total;
        const VECTOR3 impulse = row.tangent1 * total.x + row.tangent2 * total.y + row.normal * total.z;
        if (RigidBody* a = row.bodyA ? row.bodyA->AsRigid() : nullptr)
            ApplyImpulseAtArm(*a, impulse, row.pointA);
        if (RigidBody* b = row.bodyB ? row.bodyB->AsRigid() : nullptr)
            ApplyImpulseAtArm(*b, -impulse, row.pointB);
    }
}
}  // namespace

void Solve(PhysicsWorld& world, int32_t iterations)
{
    SolverStages* s = GetSolverStages(world);
    if (!s || (s->jointRows.Size() == 0 && s->contactRows.Size() == 0))
        return;
    RunPhases(world, *s, iterations == -1 ? kDefaultIterations : iterations);
}

int32_t StackSolveIterations(int32_t height)
{
    return std::clamp(kStackSweepsPerLevel * (height + 1), kStackSolveLeastIterations, kStackSolveIterations);
}

void SolveStack(PhysicsWorld& world, int32_t iterations)
{
    SolverStages* s = GetSolverStages(world);
    if (!s || s->contactRows.Size() == 0)
        return;
    WorkList<ContactRow>& contacts = s->contactRows;
    for (int32_t i = 0; i < contacts.Size(); ++i)
    {
        float restitution = 0.0f;
        CombineMaterials(world, contacts[i].materialA, contacts[i].materialB, contacts[i].friction, restitution);
    }
    WarmStart(contacts);
    SolveStackRows(world, s->stack, contacts, iterations);
    s->jointRows.Clear();
    contacts.Clear();
}

void MaintainStackGroups(PhysicsWorld& world)
{
    SolverStages* s = GetSolverStages(world);
    if (!s)
        return;
    WorkList<void*>& collected = world.GroupArray();
    collected.Clear();
    for (StackGroup* g = s->groupsFirst; g; g = g->next)
        g->allResting = RestsOrUntouched(*g) ? 1 : 0;
    for (StackGroup* g = s->groupsFirst; g; g = g->next)
        if (!g->allResting)
            collected.Push(g);

    PhysicsBodyList* lists[] = {&world.EnabledRigidBodies(), &world.EnabledParticles()};
    for (PhysicsBodyList* list : lists)
        for (PhysicsBody* b = list->first; b;)
        {
            PhysicsBody* next = b->listNext;
            RigidBody* r = b->AsRigid();
            StackNode* node = r ? r->stackNode : nullptr;
            if (node && !node->noSupport)
            {
                const int32_t kept = RefreshSupports(*r);
                r->pushed = 0;
                if (kept == 0 && node->group && node->group->groundMarker)
                    FreeStackNode(*r);
                // Resting on one point or on nothing: it must move again.
                if (kept <= 1 && r->IsResting() && !r->island)
                    r->Wake();
            }
            b = next;
        }

    const int32_t turn = int32_t(uint32_t(world.GetSubStepCounter()) % uint32_t(kSplitPeriod));
    for (int32_t i = 0; i < collected.Size(); ++i)
    {
        if (i % kSplitPeriod != turn)
            continue;
        StackGroup* g = static_cast<StackGroup*>(collected[i]);
        // An earlier split of this pass may have merged it away.
        if (!world.GroupPool().IsInUse(g) || !g->inUse)
            continue;
        g->Split();
        FreeStackGroup(world, g);
    }
    collected.Clear();

    for (StackGroup* g = s->groupsFirst; g;)
    {
        StackGroup* next = g->next;
        if (g->count == 0)
            FreeStackGroup(world, g);
        g = next;
    }
}

void SolveStacks(PhysicsWorld& world)
{
    SolverStages* s = GetSolverStages(world);
    if (!s)
        return;
    s->contactRows.Clear();
    s->phase = 1;
    s->lastIteration = 0;

    // Bodies on static ground: one pass over their own rows.
    for (StackNode* n = s->ground.first; n;)
    {
        StackNode* next = n->next;
        RigidBody& body = *n->body;
        if (!body.IsResting() && body.integrated)
        {
            if (BuildSupportRows(body, false) > 0)
            {
                for (int32_t i = 0; i < s->contactRows.Size(); ++i)
                    ResolveContact(world, s->contactRows[i], RestingContact, 1.0f);
                s->contactRows.Clear();
                CountStill(body);
                // SupportsStable lets go of supports that came apart: it is
                // asked only of a body that may go to rest.
                if ((WindowCheck(body) && SupportsStable(body) && SupportClass(body) != 0) ||
                    (StoodStill(body) && SupportsStable(body) && SupportClass(body) == 3))
                    body.PutToRest();
            }
            s->contactRows.Clear();
        }
        n = next;
    }

    // A group of one is no stack.
    for (StackGroup* g = s->groupsFirst; g;)
    {
        StackGroup* next = g->next;
        if (g->count <= 1)
        {
            if (StackNode* member = g->first)
            {
                g->Remove(member);
                if (member->noSupport)
                    FreeStackNode(*member->body);
                else
                    s->ground.Append(member);
            }
            FreeStackGroup(world, g);
        }
        g = next;
    }

    const bool profile = world.GetRunningStatistics() != nullptr;
    for (StackGroup* g = s->groupsFirst; g; g = g->next)
    {
        if (g->allResting || g->handled)
            continue;
        world.GroupArray().Clear();
        s->root.Clear();
        s->contactRows.Clear();
        const int32_t height = g->BuildRows();
        if (profile)
            world.GetProfiler().LapInto(PROFILE_SOLVER);
        SolveStack(world, StackSolveIterations(height));
        if (profile)
            world.GetProfiler().LapInto(PROFILE_SOLVER_INNER_A);
        // A stack that has stood still for a while rests: waiting out the
        // windows would solve it in full for a second more.
        const bool still = s->root.AllStill();
        if (still || s->root.AllSettled())
            s->root.PutToRest(true);
        else
            s->root.SettleUnfrozen();
    }
    s->root.Clear();
    s->contactRows.Clear();
}
