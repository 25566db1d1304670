// When a body goes to rest and stays frozen: the support polygon, the
// stability window, the rest test and the resting step.
#include <gtest/gtest.h>

#include <vector>

#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Rest.h"
#include "physics/engine/Solver.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;

struct RestWorld : ::testing::Test
{
    RestWorld()
    {
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -9.8f);
        world = CreatePhysicsWorld(nullptr, nullptr, &params);
        EXPECT_TRUE(InstallSolverStages(*world));
        world->Step(kStep, 1);
        ground.kind = PHYSICS_BODY_ANIMATED;
        ground.world = world;
    }
    ~RestWorld() override { DestroyPhysicsWorld(world); }

    // A unit box at z = 0.5 on the given bottom points (local), calm, its
    // support rows built once so that their slots are the used ones.
    RigidBody* Supported(const std::vector<VECTOR3>& points, const VECTOR3& at = VECTOR3(0, 0, 0.5f))
    {
        RigidBody* b = world->CreateRigidBody();
        b->SetPosition(at);
        for (const VECTOR3& p : points)
        {
            SupportContact c;
            c.supporting = &ground;
            c.ownLocal = p;
            c.otherLocal = at + p;
            c.localNormal = VECTOR3(0, 0, 1);
            c.depth = 0.01f;
            EXPECT_TRUE(RegisterSupport(*b, c));
        }
        BuildSupportRows(*b, true);
        GetSolverStages(*world)->contactRows.Clear();
        b->totalForce = VECTOR3(0, 0, -9.8f);
        b->stepsSinceWake = kRestWindowSteps;
        return b;
    }

    PhysicsWorld* world = nullptr;
    PhysicsBody ground;
};

const VECTOR3 kCorner1(-0.5f, -0.5f, -0.5f), kCorner2(0.5f, -0.5f, -0.5f), kCorner3(0.5f, 0.5f, -0.5f),
    kCorner4(-0.5f, 0.5f, -0.5f);
}  // namespace

TEST(SupportTriangle, OriginInsideTheEnlargedTriangleOnly)
{
    struct Case
    {
        VECTOR2 a, b, c;
        bool inside;
    };
    const Case cases[] = {
        {VECTOR2(-1, -1), VECTOR2(1, -1), VECTOR2(0, 1), true},
        {VECTOR2(0, -1), VECTOR2(1, 0), VECTOR2(0, 1), true},          // on an edge: inside once enlarged
        {VECTOR2(0.05f, -1), VECTOR2(2, 0), VECTOR2(0.05f, 1), true},  // just outside, inside the enlargement
        {VECTOR2(0.5f, -1), VECTOR2(2, 0), VECTOR2(0.5f, 1), false},
        {VECTOR2(1, 1), VECTOR2(2, 2), VECTOR2(3, 3), false},      // degenerate
        {VECTOR2(0, 1), VECTOR2(1, -1), VECTOR2(-1, -1), true},    // other winding
    };
    for (const Case& c : cases)
        EXPECT_EQ(SupportTriangleTest(c.a, c.b, c.c), c.inside)
            << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y << " " << c.c.x << "," << c.c.y;
}

TEST_F(RestWorld, SupportClassFollowsThePolygonUnderTheCentre)
{
    struct Case
    {
        const char* what;
        std::vector<VECTOR3> points;
        VECTOR3 force;
        int32_t expected;
    };
    const Case cases[] = {
        {"three corners around the centre", {kCorner1, kCorner2, kCorner4}, VECTOR3(0, 0, -9.8f), 3},
        {"three corners on one side", {kCorner1, kCorner2, VECTOR3(0, -0.4f, -0.5f)}, VECTOR3(0, 0, -9.8f), 0},
        {"a diagonal through the centre", {kCorner1, kCorner3}, VECTOR3(0, 0, -9.8f), 2},
        {"an edge beside the centre", {kCorner1, kCorner2}, VECTOR3(0, 0, -9.8f), 0},
        {"a point under the centre", {VECTOR3(0, 0, -0.5f), kCorner1}, VECTOR3(0, 0, -9.8f), 2},
        {"no force at all", {kCorner1}, VECTOR3(), 3},
        // Pulled sideways, the centre projects off the diagonal.
        {"a diagonal under a slanted pull", {kCorner1, kCorner3}, VECTOR3(3, -3, -9.8f), 0},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RigidBody* b = Supported(c.points, VECTOR3(x, 0, 0.5f));
        x += 5.0f;
        b->totalForce = c.force;
        EXPECT_EQ(SupportClass(*b), c.expected);
    }
}

TEST_F(RestWorld, WindowNeedsSixtyCalmSteps)
{
    RigidBody* b = Supported({kCorner1, kCorner2, kCorner4});
    b->stepsSinceWake = kRestWindowSteps - 1;
    EXPECT_FALSE(WindowCheck(*b));
    b->stepsSinceWake = kRestWindowSteps;
    EXPECT_TRUE(WindowCheck(*b));
    // Drifting 0.3 in the window's second is too much: the window restarts.
    b->state.position.x += 0.3f;
    EXPECT_FALSE(WindowCheck(*b));
    EXPECT_EQ(b->stepsSinceWake, 0);
    // So is a change of speed of more than 5 m/s in it.
    b->stepsSinceWake = kRestWindowSteps;
    EXPECT_TRUE(WindowCheck(*b));
    b->linearVelocity = VECTOR3(0, 0, 6);
    EXPECT_FALSE(WindowCheck(*b));
    EXPECT_EQ(b->stepsSinceWake, 0);
}

TEST_F(RestWorld, RestTestWaitsForCalmStepsWindowAndSupport)
{
    struct Case
    {
        const char* what;
        std::vector<VECTOR3> points;
        int32_t window;     // steps since the snapshot
        int32_t calmSteps;  // rest tests run
        bool rests;
    };
    const Case cases[] = {
        {"triangle, ten calm steps", {kCorner1, kCorner2, kCorner4}, kRestWindowSteps, 10, false},
        {"triangle, eleven calm steps", {kCorner1, kCorner2, kCorner4}, kRestWindowSteps, 11, true},
        // A calm start is not enough without a calm window.
        {"triangle, window not yet full", {kCorner1, kCorner2, kCorner4}, 20, 30, false},
        {"diagonal, a hundred calm steps", {kCorner1, kCorner3}, kRestWindowSteps, 100, false},
        {"diagonal, a hundred and one", {kCorner1, kCorner3}, kRestWindowSteps, 101, true},
        {"one support", {kCorner1}, kRestWindowSteps, 200, false},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RigidBody* b = Supported(c.points, VECTOR3(x, 0, 0.5f));
        x += 5.0f;
        b->linearVelocity = VECTOR3(0.5f, 0, 0);  // |v|^2 < 1: calm
        b->stepsSinceWake = c.window;
        b->wakeSnapshot.linearVelocity = b->linearVelocity;
        for (int i = 0; i < c.calmSteps && !b->IsResting(); ++i)
            RestTest(*b);
        EXPECT_EQ(b->IsResting(), c.rests);
    }
}

TEST_F(RestWorld, RestTestIgnoresFallingInTheHistory)
{
    RigidBody* b = Supported({kCorner1, kCorner2, kCorner4});
    b->linearVelocity = VECTOR3(0, 0, -3);  // not calm by itself
    for (VECTOR3& h : b->linearHistory)
        h = VECTOR3(0.1f, 0, -3);  // mostly falling
    RestTest(*b);
    EXPECT_EQ(b->restCounter, 1);
    for (VECTOR3& h : b->linearHistory)
        h = VECTOR3(2, 0, 0);  // sliding
    RestTest(*b);
    EXPECT_EQ(b->restCounter, 0);
}

TEST_F(RestWorld, RestingStepFreezesASupportedBodyAndWakesAMovingOne)
{
    RigidBody* still = Supported({kCorner1, kCorner2, kCorner4});
    still->PutToRest();
    still->linearVelocity = VECTOR3(0.1f, 0, 0);
    world->restingCount = 0;
    EXPECT_TRUE(RestingStep(*still));
    EXPECT_EQ(still->GetLinearVelocity(), VECTOR3());
    EXPECT_EQ(world->restingCount, 1);
    EXPECT_TRUE(still->IsResting());

    RigidBody* pushed = Supported({kCorner1, kCorner2, kCorner4}, VECTOR3(5, 0, 0.5f));
    pushed->PutToRest();
    pushed->linearVelocity = VECTOR3(1.5f, 0, 0);
    EXPECT_FALSE(RestingStep(*pushed));
    EXPECT_FALSE(pushed->IsResting());

    // Over an edge it is not held: it does not stay frozen.
    RigidBody* edge = Supported({kCorner1, kCorner2}, VECTOR3(10, 0, 0.5f));
    edge->PutToRest();
    EXPECT_FALSE(RestingStep(*edge));
}

TEST_F(RestWorld, AStackPutToRestHoldsAMemberThatLeansOverAnEdge)
{
    // Put to rest by its settled stack, a body over the edge of its two
    // supports stays frozen on them; a joint island's rest does not hold it.
    struct Case
    {
        bool check;
        bool frozen;
    };
    const Case cases[] = {{true, true}, {false, false}};
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.check);
        RigidBody* edge = Supported({kCorner1, kCorner2}, VECTOR3(x, 0, 0.5f));
        x += 5.0f;
        Island& root = GetSolverStages(*world)->root;
        root.Add(*edge);
        root.PutToRest(c.check);
        root.Clear();
        EXPECT_EQ(RestingStep(*edge), c.frozen);
    }
}
