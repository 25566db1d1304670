// The resting-contact row step, the two-phase solve and the stacking
// structure: support slots, groups, their merging, splitting and release.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/engine/AddContact.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RowSolver.h"
#include "physics/engine/Solver.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;

std::vector<std::string> g_messages;
void Collect(const char* message) { g_messages.emplace_back(message); }

struct SolverWorld : ::testing::Test
{
    explicit SolverWorld(int32_t groups = 100)
    {
        PhysicsSizeInfo size;
        size.groupsCount = groups;
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -9.8f);
        world = CreatePhysicsWorld(&size, nullptr, &params);
        EXPECT_TRUE(InstallSolverStages(*world));
        world->Step(kStep, 1);  // sets the sub-step length
        world->SetErrorHook(Collect);
        world->SetErrorLevel(1);
        g_messages.clear();
        ground.kind = PHYSICS_BODY_ANIMATED;
        ground.world = world;
    }
    ~SolverWorld() override { DestroyPhysicsWorld(world); }

    RigidBody* Box(const VECTOR3& at)
    {
        RigidBody* b = world->CreateRigidBody();
        b->SetInertia(VECTOR3(1 / 6.0f, 1 / 6.0f, 1 / 6.0f));
        b->SetPosition(at);
        return b;
    }
    // A support of `body` at a point of its bottom face (local), on `below`.
    void Support(RigidBody& body, PhysicsBody* below, const VECTOR3& local, float depth = 0.01f)
    {
        SupportContact c;
        c.supporting = below;
        c.ownLocal = local;
        const VECTOR3 world = body.GetPosition() + local;
        const RigidBody* r = below->AsRigid();
        c.otherLocal = r ? world - r->GetPosition() : world;
        c.localNormal = VECTOR3(0, 0, 1);
        c.depth = depth;
        ASSERT_TRUE(RegisterSupport(body, c));
    }
    ContactRow RestingRow(RigidBody* a, PhysicsBody* b, float depth, const VECTOR3& velocityA)
    {
        a->linearVelocity = velocityA;
        ContactRow row;
        row.kind = RestingContact;
        row.bodyA = a;
        row.bodyB = b;
        row.normal = VECTOR3(0, 0, 1);
        row.depth = depth;
        row.materialA = row.materialB = 0;
        row.Setup(false, false);
        return row;
    }
    int GroupCount() const { return GetSolverStages(*world)->groupCount; }

    PhysicsWorld* world = nullptr;
    PhysicsBody ground;
};

struct TinyGroupPool : SolverWorld
{
    TinyGroupPool() : SolverWorld(0) {}
};
}  // namespace

TEST_F(SolverWorld, RestingRowCorrectsOnlyTheExcessPenetrationAndOnlyInPhaseOne)
{
    struct Case
    {
        float depth;
        int32_t phase;
        float storedDepth;
        float normalSpeed;  // of A after the step; the row starts at rest
    };
    const float slop = 0.001f * 9.8f;
    const Case cases[] = {
        {0.02f, 0, 0.02f, 0.0f},
        {0.02f, 1, 0.02f, 0.5f * 60.0f * (0.02f - slop)},
        {0.005f, 1, 0.005f, 0.0f},  // inside the slop
        // Deep: clamped to 0.05, and pushed no faster than lifts it by the excess.
        {0.3f, 1, 0.05f, std::sqrt(2.0f * 9.8f * (0.05f - slop))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.depth) + " phase " + std::to_string(c.phase));
        RigidBody* a = Box(VECTOR3(0, 0, 0.5f));
        ContactRow row = RestingRow(a, &ground, c.depth, VECTOR3());
        GetSolverStages(*world)->phase = c.phase;
        SolveRow(*world, row);
        EXPECT_FLOAT_EQ(row.depth, c.storedDepth);
        EXPECT_NEAR(a->GetLinearVelocity().z, c.normalSpeed, 1e-4f);
        world->FreeBody(a);
    }
}

TEST_F(SolverWorld, LastIterationLeavesTheSupportingBodyAlone)
{
    for (const int32_t last : {0, 1})
    {
        SCOPED_TRACE(last);
        RigidBody* top = Box(VECTOR3(0, 0, 1.5f));
        RigidBody* bottom = Box(VECTOR3(0, 0, 0.5f));
        ContactRow row = RestingRow(top, bottom, 0.0f, VECTOR3(0, 0, -1));
        SolverStages* s = GetSolverStages(*world);
        s->phase = 1;
        s->lastIteration = last;
        SolveRow(*world, row);
        s->lastIteration = 0;
        EXPECT_GT(top->GetLinearVelocity().z, -1.0f);
        if (last)
            EXPECT_EQ(bottom->GetLinearVelocity(), VECTOR3());
        else
            EXPECT_LT(bottom->GetLinearVelocity().z, 0.0f);
        world->FreeBody(top);
        world->FreeBody(bottom);
    }
}

TEST_F(SolverWorld, SolveStopsTheApproachAndEmptiesTheRows)
{
    RigidBody* top = Box(VECTOR3(0, 0, 1.5f));
    RigidBody* bottom = Box(VECTOR3(0, 0, 0.5f));
    bottom->SetMass(0.0f);  // held still
    ContactRow row = RestingRow(top, bottom, 0.0f, VECTOR3(0.2f, 0, -1));
    row.pointA = VECTOR3(0, 0, -0.5f);
    row.Setup(false, false);
    ASSERT_TRUE(AppendContactRow(*world, row));
    Solve(*world, -1);
    EXPECT_EQ(GetSolverStages(*world)->contactRows.Size(), 0);
    // The first phase bounces with the restitution (0.4), the second adds
    // nothing to a separating contact; friction stops the slip.
    EXPECT_NEAR(top->GetPointVelocity(VECTOR3(0, 0, -0.5f)).z, 0.4f, 1e-4f);
    EXPECT_NEAR(top->GetPointVelocity(VECTOR3(0, 0, -0.5f)).x, 0.0f, 1e-4f);
}

TEST_F(SolverWorld, SlotsReplaceTheClosestThenTheShallowest)
{
    RigidBody* box = Box(VECTOR3(0, 0, 0.5f));
    Support(*box, &ground, VECTOR3(-0.5f, -0.5f, -0.5f), 0.02f);
    Support(*box, &ground, VECTOR3(0.5f, -0.5f, -0.5f), 0.01f);
    Support(*box, &ground, VECTOR3(0.5f, 0.5f, -0.5f), 0.03f);
    StackInfo* info = GetStackInfo(*box);
    // A fourth corner takes the shallowest slot.
    Support(*box, &ground, VECTOR3(-0.5f, 0.5f, -0.5f), 0.02f);
    int replaced = 0;
    for (const SupportSlot& s : info->slots)
        replaced += s.ownLocal == VECTOR3(0.5f, -0.5f, -0.5f) ? 0 : 1;
    EXPECT_EQ(replaced, 3);
    // A point within 0.05 of a slot's point replaces that slot.
    Support(*box, &ground, VECTOR3(-0.48f, 0.49f, -0.5f), 0.001f);
    int moved = 0, active = 0;
    for (const SupportSlot& s : info->slots)
    {
        moved += s.ownLocal == VECTOR3(-0.48f, 0.49f, -0.5f) ? 1 : 0;
        active += s.IsActive() ? 1 : 0;
    }
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(active, 3);
}

TEST_F(SolverWorld, SidewaysContactsGiveWayToSupportsThatHoldTheBodyUp)
{
    // Three slots taken: an upright contact takes the place of a sideways
    // one (not of the shallowest upright one); a sideways contact takes none
    // from upright ones.
    auto contact = [&](RigidBody& body, const VECTOR3& local, const VECTOR3& normal, float depth) {
        SupportContact c;
        c.supporting = &ground;
        c.ownLocal = local;
        c.otherLocal = body.GetPosition() + local;
        c.localNormal = normal;
        c.depth = depth;
        EXPECT_TRUE(RegisterSupport(body, c));
    };
    // 70 degrees from straight up leans too far to hold the body up.
    const VECTOR3 up(0, 0, 1), side(1, 0, 0), leaning(0.94f, 0, 0.342f);
    struct Case
    {
        const char* what;
        VECTOR3 thirdNormal;    // of the third, deepest slot
        VECTOR3 fourthNormal;   // of the contact that comes after
        VECTOR3 keptNormal;     // the slot at the fourth point holds, or
        bool fourthTakesSlot;   // whether the fourth point got one
        VECTOR3 lostPoint;      // the point of the slot it replaced
    };
    const VECTOR3 p1(-0.5f, -0.5f, -0.5f), p2(0.5f, -0.5f, -0.5f), p3(0.5f, 0.0f, 0.0f), p4(-0.5f, 0.5f, -0.5f);
    const Case cases[] = {
        {"upright replaces sideways", side, up, up, true, p3},
        {"upright replaces one leaning at 70 degrees", leaning, up, up, true, p3},
        {"upright replaces the shallowest upright", up, up, up, true, p2},
        {"sideways does not replace upright", up, side, side, false, p3},
        {"sideways replaces the shallowest sideways", side, side, side, true, p3},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RigidBody* box = Box(VECTOR3(x, 0, 0.5f));
        x += 5.0f;
        contact(*box, p1, up, 0.02f);
        contact(*box, p2, up, 0.01f);
        contact(*box, p3, c.thirdNormal, 0.03f);
        contact(*box, p4, c.fourthNormal, 0.02f);
        bool fourth = false, lost = true;
        for (const SupportSlot& s : GetStackInfo(*box)->slots)
        {
            ASSERT_TRUE(s.IsActive());
            if (s.ownLocal == p4)
            {
                fourth = true;
                EXPECT_EQ(s.localNormal, c.keptNormal);
            }
            lost = lost && !(s.ownLocal == c.lostPoint);
        }
        EXPECT_EQ(fourth, c.fourthTakesSlot);
        EXPECT_EQ(lost, c.fourthTakesSlot);
    }
}

TEST_F(SolverWorld, StackingJoinsGroupsAndReleasesThemWithTheirBodies)
{
    RigidBody* bottom = Box(VECTOR3(0, 0, 0.5f));
    RigidBody* middle = Box(VECTOR3(0, 0, 1.5f));
    RigidBody* top = Box(VECTOR3(0, 0, 2.5f));
    Support(*bottom, &ground, VECTOR3(0, 0, -0.5f));
    ASSERT_NE(bottom->stackNode, nullptr);
    EXPECT_TRUE(bottom->stackNode->group->groundMarker);

    // A box on a box on the ground: one group of both.
    Support(*middle, bottom, VECTOR3(0, 0, -0.5f));
    ASSERT_EQ(GroupCount(), 1);
    StackGroup* g = middle->stackNode->group;
    EXPECT_EQ(bottom->stackNode->group, g);
    EXPECT_EQ(g->count, 2);
    // A third joins that group.
    Support(*top, middle, VECTOR3(0, 0, -0.5f));
    EXPECT_EQ(top->stackNode->group, g);
    EXPECT_EQ(g->count, 3);

    // Two separate stacks merge when one comes to rest on the other.
    RigidBody* a = Box(VECTOR3(5, 0, 0.5f));
    RigidBody* b = Box(VECTOR3(5, 0, 1.5f));
    Support(*a, &ground, VECTOR3(0, 0, -0.5f));
    Support(*b, a, VECTOR3(0, 0, -0.5f));
    ASSERT_EQ(GroupCount(), 2);
    Support(*a, top, VECTOR3(0.2f, 0, -0.5f));
    EXPECT_EQ(GroupCount(), 1);
    EXPECT_EQ(a->stackNode->group, b->stackNode->group);
    EXPECT_EQ(a->stackNode->group->count, 5);

    // Freeing a supporting body releases the slots that rest on it and
    // wakes their owners.
    middle->PutToRest();
    top->PutToRest();
    world->FreeBody(middle);
    EXPECT_FALSE(top->IsResting());
    for (const SupportSlot& s : GetStackInfo(*top)->slots)
        EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(bottom->supportedCount, 0);
}

TEST_F(SolverWorld, SplitRegroupsConnectedStacksAndDropsLoners)
{
    // A member left alone by the split: one that lies on the ground keeps
    // its supports and its rest on the ground list (dropping them would sink
    // it into the road for a step and set it spinning); one with no support
    // leaves stacking and wakes to find its supports again.
    struct Case
    {
        const char* name;
        bool onGround;
    };
    const Case cases[] = {{"on the ground", true}, {"without support", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RigidBody* bottom = Box(VECTOR3(0, 0, 0.5f));
        RigidBody* top = Box(VECTOR3(0, 0, 1.5f));
        RigidBody* loner = Box(VECTOR3(3, 0, 0.5f));
        Support(*bottom, &ground, VECTOR3(0, 0, -0.5f));
        Support(*top, bottom, VECTOR3(0, 0, -0.5f));
        StackGroup* g = top->stackNode->group;
        // Put the loner into the stack's group by hand: it supports nothing there.
        if (c.onGround)
        {
            Support(*loner, &ground, VECTOR3(0, 0, -0.5f));
            loner->stackNode->group->Remove(loner->stackNode);
            g->Append(loner->stackNode);
        }
        else
            ASSERT_TRUE(JoinGroup(*loner, *g));
        loner->PutToRest();
        ASSERT_EQ(g->count, 3);

        g->Split();
        FreeStackGroup(*world, g);
        ASSERT_NE(top->stackNode, nullptr);
        ASSERT_NE(bottom->stackNode, nullptr);
        EXPECT_EQ(top->stackNode->group, bottom->stackNode->group);
        EXPECT_EQ(top->stackNode->group->count, 2);
        if (c.onGround)
        {
            ASSERT_NE(loner->stackNode, nullptr);
            ASSERT_NE(loner->stackNode->group, nullptr);
            EXPECT_TRUE(loner->stackNode->group->groundMarker);
            EXPECT_TRUE(GetStackInfo(*loner)->slots[0].IsActive() || GetStackInfo(*loner)->slots[1].IsActive() ||
                        GetStackInfo(*loner)->slots[2].IsActive());
            EXPECT_TRUE(loner->IsResting());
        }
        else
        {
            EXPECT_EQ(loner->stackNode, nullptr);
            EXPECT_FALSE(loner->IsResting());
        }
        for (RigidBody* b : {top, bottom, loner})
            world->FreeBody(b);
        SolveStacks(*world);
    }
}

TEST_F(SolverWorld, AStackIsSweptByItsHeightInMovingBodies)
{
    // Three boxes on each other: three high, and the most sweeps; with the
    // bottom one held still it counts as ground, and the stack is two high.
    RigidBody* bottom = Box(VECTOR3(0, 0, 0.5f));
    RigidBody* middle = Box(VECTOR3(0, 0, 1.5f));
    RigidBody* top = Box(VECTOR3(0, 0, 2.5f));
    Support(*bottom, &ground, VECTOR3(0, 0, -0.5f));
    Support(*middle, bottom, VECTOR3(0, 0, -0.5f));
    Support(*top, middle, VECTOR3(0, 0, -0.5f));
    StackGroup* g = top->stackNode->group;
    ASSERT_EQ(g, bottom->stackNode->group);
    SolverStages* s = GetSolverStages(*world);
    EXPECT_EQ(g->BuildRows(), 3);
    s->root.Clear();
    s->contactRows.Clear();
    bottom->PutToRest();
    bottom->frozenStep = world->GetSubStepCounter();
    ASSERT_TRUE(bottom->IsFrozen());
    EXPECT_EQ(g->BuildRows(), 2);
    s->root.Clear();
    s->contactRows.Clear();

    EXPECT_EQ(StackSolveIterations(2), kStackSolveLeastIterations);
    EXPECT_EQ(StackSolveIterations(10), kStackSolveIterations);
    EXPECT_LT(StackSolveIterations(3), StackSolveIterations(4));
}

TEST_F(SolverWorld, SingleMemberGroupsDissolveBackToTheGround)
{
    RigidBody* bottom = Box(VECTOR3(0, 0, 0.5f));
    RigidBody* top = Box(VECTOR3(0, 0, 1.5f));
    Support(*bottom, &ground, VECTOR3(0, 0, -0.5f));
    Support(*top, bottom, VECTOR3(0, 0, -0.5f));
    ASSERT_EQ(GroupCount(), 1);
    world->FreeBody(top);
    SolveStacks(*world);
    EXPECT_EQ(GroupCount(), 0);
    ASSERT_NE(bottom->stackNode, nullptr);
    EXPECT_TRUE(bottom->stackNode->group->groundMarker);
}

TEST_F(TinyGroupPool, AnEmptyGroupPoolIsReportedAndTheBodyStaysOnTheGround)
{
    RigidBody* bottom = Box(VECTOR3(0, 0, 0.5f));
    RigidBody* top = Box(VECTOR3(0, 0, 1.5f));
    Support(*bottom, &ground, VECTOR3(0, 0, -0.5f));
    SupportContact c;
    c.supporting = bottom;
    c.ownLocal = VECTOR3(0, 0, -0.5f);
    c.otherLocal = VECTOR3(0, 0, 0.5f);
    c.localNormal = VECTOR3(0, 0, 1);
    EXPECT_FALSE(RegisterSupport(*top, c));
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back(), kNoStackGroupsMessage);
    ASSERT_NE(top->stackNode, nullptr);
    EXPECT_TRUE(top->stackNode->group->groundMarker);
    EXPECT_TRUE(bottom->stackNode->group->groundMarker);
    // The stages keep running with it.
    for (int i = 0; i < 10; ++i)
        world->Step(kStep, 1);
}
