// Pools, world creation, frees, materials, groups and the step driver.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "physics/engine/PhysicsWorld.h"

namespace
{
std::vector<std::string> g_messages;
void CaptureMessage(const char* text) { g_messages.emplace_back(text); }

struct WorldDeleter
{
    void operator()(PhysicsWorld* w) const { DestroyPhysicsWorld(w); }
};
using WorldPtr = std::unique_ptr<PhysicsWorld, WorldDeleter>;

WorldPtr MakeWorld(const PhysicsSizeInfo& size, VECTOR3 gravity = VECTOR3())
{
    PhysicsWorldParams params;
    params.gravity = gravity;
    WorldPtr world(CreatePhysicsWorld(&size, nullptr, &params));
    if (world)
    {
        world->SetErrorHook(&CaptureMessage);
        world->SetErrorLevel(1);
    }
    g_messages.clear();
    return world;
}

PhysicsSizeInfo SmallSizes()
{
    PhysicsSizeInfo s;
    s.rigidBodiesCount = 2;
    s.animatedBodiesCount = 2;
    s.rigidParticleCount = 2;
    s.constraintSetsCount = 2;
    s.geometriesCount = 2;
    s.sensorsCount = 2;
    return s;
}

// An allocator that refuses after a given number of blocks and tracks what is live.
class CountingAllocator final : public PhysicsAllocator
{
public:
    explicit CountingAllocator(int allowed) : m_allowed(allowed) {}
    void* Allocate(size_t bytes, int32_t) override
    {
        if (m_allowed >= 0 && m_taken >= m_allowed)
            return nullptr;
        ++m_taken;
        void* p = ::operator new(bytes);
        m_live.insert(p);
        return p;
    }
    void Free(void* block) override
    {
        ASSERT_EQ(m_live.erase(block), 1u) << "freed a block it did not give";
        ::operator delete(block);
    }
    size_t Live() const { return m_live.size(); }
    int Taken() const { return m_taken; }

private:
    int m_allowed;
    int m_taken = 0;
    std::set<void*> m_live;
};

class NullController final : public PhysicsController
{
public:
    void Step(ControllerNode*, float) override {}
};
}  // namespace

TEST(PhysicsWorldPools, ExhaustionReportsThenFreeAllowsRetake)
{
    // Each row empties one pool of size 2: the third take is null with the
    // pool's message, and after giving one back the next take succeeds.
    struct Row
    {
        const char* name;
        const char* message;  // null: the pool has none
        bool attached;        // taken through a body, returned with it
        std::function<void*(PhysicsWorld&, RigidBody*)> take;
        std::function<void(PhysicsWorld&, void*)> give;
    };
    NullController controller;
    const std::vector<Row> rows = {
        {"rigid", PhysicsWorld::kNoRigidBodiesMessage, false,
         [](PhysicsWorld& w, RigidBody*) -> void* { return w.CreateRigidBody(); },
         [](PhysicsWorld& w, void* p) { w.FreeBody(static_cast<RigidBody*>(p)); }},
        {"particle", PhysicsWorld::kNoRigidParticlesMessage, false,
         [](PhysicsWorld& w, RigidBody*) -> void* { return w.CreateRigidParticle(); },
         [](PhysicsWorld& w, void* p) { w.FreeBody(static_cast<RigidBody*>(p)); }},
        {"animated", nullptr, false, [](PhysicsWorld& w, RigidBody*) -> void* { return w.CreateAnimatedBody(); },
         [](PhysicsWorld& w, void* p) { w.FreeBody(static_cast<AnimatedBody*>(p)); }},
        {"geometry", PhysicsWorld::kNoGeometriesMessage, true,
         [](PhysicsWorld&, RigidBody* b) -> void* { return b->CreateGeometry(); },
         [](PhysicsWorld& w, void* p) { w.GeometryPool().Give(static_cast<Geometry*>(p)); }},
        {"sensor", PhysicsWorld::kNoSensorsMessage, true,
         [](PhysicsWorld&, RigidBody* b) -> void* { return b->CreateSensor(); },
         [](PhysicsWorld& w, void* p) { w.SensorPool().Give(static_cast<Sensor*>(p)); }},
        {"controller", PhysicsWorld::kNoControllersMessage, true,
         [&controller](PhysicsWorld&, RigidBody* b) -> void* { return b->AddController(&controller, 0); },
         [](PhysicsWorld& w, void* p) { w.ControllerPool().Give(static_cast<ControllerNode*>(p)); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        WorldPtr world = MakeWorld(SmallSizes());
        ASSERT_TRUE(world);
        RigidBody* owner = row.attached ? world->CreateRigidParticle() : nullptr;
        void* first = row.take(*world, owner);
        void* second = row.take(*world, owner);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        g_messages.clear();
        EXPECT_EQ(row.take(*world, owner), nullptr);
        if (row.message)
        {
            ASSERT_EQ(g_messages.size(), 1u);
            EXPECT_EQ(g_messages[0], row.message);
        }
        else
            EXPECT_TRUE(g_messages.empty());
        if (row.attached)
            continue;  // attached records return with their body
        row.give(*world, first);
        EXPECT_EQ(row.take(*world, owner), first);
    }
}

TEST(PhysicsWorldPools, MessagesStayInsideWithoutHookOrLevel)
{
    PhysicsSizeInfo size = SmallSizes();
    size.rigidBodiesCount = 0;
    WorldPtr world = MakeWorld(size);
    ASSERT_TRUE(world);
    world->SetErrorLevel(0);
    EXPECT_EQ(world->CreateRigidBody(), nullptr);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_STREQ(world->GetErrorBuffer(), PhysicsWorld::kNoRigidBodiesMessage);
}

TEST(PhysicsWorldPools, InvalidFreesAreReportedAndChangeNothing)
{
    WorldPtr world = MakeWorld(SmallSizes());
    WorldPtr other = MakeWorld(SmallSizes());
    ASSERT_TRUE(world && other);
    RigidBody* body = world->CreateRigidBody();
    body->CreateGeometry();
    RigidBody* kept = world->CreateRigidBody();
    RigidBody* particle = world->CreateRigidParticle();
    AnimatedBody* animated = world->CreateAnimatedBody();
    RigidBody* foreignWorldBody = other->CreateRigidBody();
    world->FreeBody(body);
    world->FreeBody(particle);
    world->FreeBody(animated);
    const int rigidUsed = world->RigidPool().UsedCount();
    const int geometriesUsed = world->GeometryPool().UsedCount();
    const int enabledCount = world->EnabledRigidBodies().count;
    RigidBody onStack;

    struct Row
    {
        const char* name;
        PhysicsBody* pointer;
        const char* message;
    };
    const Row rows[] = {
        {"second free of a rigid body", body, PhysicsWorld::kInvalidRigidBodyMessage},
        {"second free of a particle", particle, PhysicsWorld::kInvalidParticleMessage},
        {"second free of an animated body", animated, PhysicsWorld::kInvalidAnimatedMessage},
        {"body of another world", foreignWorldBody, PhysicsWorld::kInvalidRigidBodyMessage},
        {"record not from any pool", &onStack, PhysicsWorld::kInvalidRigidBodyMessage},
        {"pointer inside a record",
         reinterpret_cast<PhysicsBody*>(reinterpret_cast<char*>(kept) + sizeof(float)),
         PhysicsWorld::kInvalidRigidBodyMessage},
        {"null", nullptr, PhysicsWorld::kInvalidRigidBodyMessage},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        g_messages.clear();
        world->FreeBody(row.pointer);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], row.message);
        EXPECT_EQ(world->RigidPool().UsedCount(), rigidUsed);
        EXPECT_EQ(world->GeometryPool().UsedCount(), geometriesUsed);
        EXPECT_EQ(world->EnabledRigidBodies().count, enabledCount);
        EXPECT_EQ(world->EnabledRigidBodies().first, kept);
    }
    EXPECT_EQ(other->RigidPool().UsedCount(), 1);
}

TEST(PhysicsWorldPools, FreeBodyReturnsAttachedRecords)
{
    WorldPtr world = MakeWorld(SmallSizes());
    NullController controller;
    RigidBody* body = world->CreateRigidBody();
    ASSERT_NE(body->CreateGeometry(), nullptr);
    ASSERT_NE(body->CreateGeometry(), nullptr);
    ASSERT_NE(body->CreateSensor(), nullptr);
    ASSERT_NE(body->AddController(&controller, 1), nullptr);
    EXPECT_EQ(body->GetGeometryCount(), 2);
    world->FreeBody(body);
    EXPECT_EQ(world->GeometryPool().UsedCount(), 0);
    EXPECT_EQ(world->SensorPool().UsedCount(), 0);
    EXPECT_EQ(world->ControllerPool().UsedCount(), 0);
    EXPECT_EQ(world->EnabledRigidBodies().count, 0);
    // The record comes back fresh.
    RigidBody* again = world->CreateRigidBody();
    EXPECT_EQ(again, body);
    EXPECT_EQ(again->GetGeometryCount(), 0);
    EXPECT_EQ(again->sensors, nullptr);
    EXPECT_EQ(again->controllers, nullptr);
}

TEST(PhysicsWorldPools, BodyIndicesFollowPoolLayout)
{
    PhysicsSizeInfo size = SmallSizes();
    size.rigidBodiesCount = 3;
    size.animatedBodiesCount = 4;
    WorldPtr world = MakeWorld(size);
    world->CreateRigidBody();
    EXPECT_EQ(world->CreateRigidBody()->index, 1);
    EXPECT_EQ(world->CreateAnimatedBody()->index, 3);
    EXPECT_EQ(world->CreateRigidParticle()->index, 7);
    EXPECT_EQ(world->CreateRigidParticle()->index, 8);
}

TEST(PhysicsWorldCreation, AllocationFailureAtAnyPointLeavesNothing)
{
    // Find how many blocks a world needs, then refuse each one in turn.
    CountingAllocator probe(-1);
    PhysicsSizeInfo size = SmallSizes();
    PhysicsWorld* full = CreatePhysicsWorld(&size, &probe, nullptr);
    ASSERT_NE(full, nullptr);
    const int needed = probe.Taken();
    DestroyPhysicsWorld(full);
    EXPECT_EQ(probe.Live(), 0u);
    ASSERT_GT(needed, 5);
    for (int allowed = 0; allowed < needed; ++allowed)
    {
        SCOPED_TRACE(allowed);
        CountingAllocator failing(allowed);
        EXPECT_EQ(CreatePhysicsWorld(&size, &failing, nullptr), nullptr);
        EXPECT_EQ(failing.Live(), 0u);
    }
}

TEST(PhysicsWorldCreation, ManyWorldsWithBodiesComeAndGo)
{
    for (int round = 0; round < 50; ++round)
    {
        PhysicsSizeInfo size;  // the defaults
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -9.8f);
        PhysicsWorld* world = CreatePhysicsWorld(round % 2 ? &size : nullptr, nullptr, &params);
        ASSERT_NE(world, nullptr);
        for (int i = 0; i < 10; ++i)
        {
            RigidBody* b = world->CreateRigidBody();
            b->CreateGeometry()->SetBox(1, 1, 1);
            b->SetPosition(VECTOR3(float(i) * 0.5f, 0, 0));
            b->UpdateBounds();
        }
        world->Step(1.0f / 60.0f, 1, nullptr);
        DestroyPhysicsWorld(world);
    }
    DestroyPhysicsWorld(nullptr);
}

TEST(PhysicsWorldCreation, AbsurdSizesFailCleanly)
{
    PhysicsSizeInfo size;
    size.rigidBodiesCount = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(CreatePhysicsWorld(&size, nullptr, nullptr), nullptr);
    PhysicsSizeInfo negative;
    negative.geometriesCount = -5;
    WorldPtr world(CreatePhysicsWorld(&negative, nullptr, nullptr));
    ASSERT_TRUE(world);
    RigidBody* b = world->CreateRigidBody();
    EXPECT_EQ(b->CreateGeometry(), nullptr);
}

TEST(PhysicsWorldTables, MaterialRange)
{
    WorldPtr world = MakeWorld(SmallSizes());
    float f = 0, r = 0, t = 0;
    ASSERT_TRUE(world->GetMaterial(17, &f, &r, &t));
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_FLOAT_EQ(r, 0.4f);
    EXPECT_FLOAT_EQ(t, 1.0f);
    for (int bad : {-1, 256, 1000})
    {
        EXPECT_FALSE(world->SetMaterial(bad, 0.1f, 0.2f)) << bad;
        EXPECT_FALSE(world->GetMaterial(bad, &f, &r, &t)) << bad;
    }
    ASSERT_TRUE(world->SetMaterial(255, 0.9f, 0.1f));
    ASSERT_TRUE(world->GetMaterial(255, &f, &r, &t));
    EXPECT_FLOAT_EQ(f, 0.9f);
    EXPECT_FLOAT_EQ(r, 0.1f);
    EXPECT_FLOAT_EQ(t, 0.0f);
}

TEST(PhysicsWorldTables, CollisionGroupsSetAndGet)
{
    struct Row
    {
        int a, b, value;       // Set(a, b, value) on a fresh matrix
        int qa, qb, expected;  // then Get(qa, qb)
    };
    const Row rows[] = {
        {3, 5, 2, 5, 3, 2},     {3, 5, 2, 3, 5, 2},      {3, 5, 2, 3, 3, 1},   {-1, 7, 0, 7, -1, 0},
        {-1, 7, 0, -1, 7, 0},   {7, -1, 0, -1, 7, 0},    {-1, 7, 0, 7, 7, 1},  {-1, -1, 5, -1, -1, 0},
        {0, 0, 3, 0, 0, 3},     {63, 0, 4, 0, 63, 4},    {64, 0, 4, 0, 0, 1},  {-2, 0, 4, 0, -1, 1},
        {2, 2, 10, 2, 2, 10},   {5, 6, 9, 64, 6, 0},
    };
    for (const Row& row : rows)
    {
        CollisionGroups groups;
        groups.Set(row.a, row.b, row.value);
        EXPECT_EQ(groups.Get(row.qa, row.qb), row.expected)
            << "Set(" << row.a << "," << row.b << "," << row.value << ") Get(" << row.qa << "," << row.qb << ")";
    }
}

namespace
{
int g_collideCalls = 0;
float g_seenSubStep = 0.0f;
void CountCollide(PhysicsWorld& w)
{
    ++g_collideCalls;
    g_seenSubStep = w.GetSubStepTime();
}
}  // namespace

TEST(PhysicsWorldStep, SubStepsRunStagesAndFrameAdvancesOnce)
{
    WorldPtr world = MakeWorld(SmallSizes());
    world->GetStageHooks().collideBodies = &CountCollide;
    g_collideCalls = 0;
    world->Step(1.0f / 30.0f, 2, nullptr);
    EXPECT_EQ(g_collideCalls, 2);
    EXPECT_FLOAT_EQ(g_seenSubStep, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(world->GetInverseSubStepTime(), 60.0f);
    EXPECT_EQ(world->GetFrameCounter(), 1);
    world->Step(1.0f / 60.0f, 1, nullptr);
    EXPECT_EQ(g_collideCalls, 3);
    EXPECT_EQ(world->GetFrameCounter(), 2);
}

TEST(PhysicsWorldStep, UnusableTimeOrCountDoesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        float time;
        int32_t n;
    };
    const Row rows[] = {{0.0f, 1}, {-0.1f, 1}, {nan, 1}, {inf, 1}, {1.0f / 60.0f, 0}, {1.0f / 60.0f, -1}, {1e-45f, 4}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.time << " / " << row.n);
        WorldPtr world = MakeWorld(SmallSizes(), VECTOR3(0, 0, -9.8f));
        world->GetStageHooks().collideBodies = &CountCollide;
        g_collideCalls = 0;
        RigidBody* body = world->CreateRigidBody();
        body->SetPosition(VECTOR3(1, 2, 3));
        world->Step(row.time, row.n, nullptr);
        EXPECT_EQ(g_collideCalls, 0);
        EXPECT_EQ(world->GetFrameCounter(), 0);
        EXPECT_EQ(body->GetPosition(), VECTOR3(1, 2, 3));
        EXPECT_EQ(body->GetLinearVelocity(), VECTOR3());
    }
}

TEST(PhysicsWorldStep, StatisticsUseTheGivenClock)
{
    static uint64_t ticks = 0;
    WorldPtr world = MakeWorld(SmallSizes());
    // Every reading advances the clock by 1000 ticks of a 1 MHz counter.
    world->GetProfiler().SetClock([]() { return ticks += 1000; }, 1000000);
    EXPECT_EQ(world->GetProfiler().GetOverhead(), 200u);  // no pair beats the starting bound
    PhysicsStatistics stats;
    stats.mode = 1;
    world->Step(1.0f / 60.0f, 1, &stats);
    // Seven laps of (1000 - 200) ticks each.
    EXPECT_NEAR(stats.values[0], 7 * 800e-6f, 1e-7f);
    EXPECT_NEAR(stats.values[1 + PROFILE_BROAD_PHASE], 800e-6f, 1e-8f);
    stats.mode = 0;
    world->Step(1.0f / 30.0f, 2, &stats);
    world->Step(1.0f / 30.0f, 2, &stats);
    EXPECT_EQ(stats.sampleCount, 2);
    EXPECT_NEAR(stats.values[0], 14 * 800e-6f, 1e-7f);
}

TEST(PhysicsWorldBodies, SetEnabledIsIdempotent)
{
    // Each row: initial state, then the flags applied in order; the body
    // ends on exactly the list its last flag names.
    struct Row
    {
        std::vector<int> flags;
        bool enabled;
    };
    const Row rows[] = {
        {{0}, false}, {{0, 0}, false}, {{1}, true}, {{0, 1}, true}, {{0, 5}, true}, {{0, 1, 1, 0}, false},
    };
    for (const Row& row : rows)
    {
        WorldPtr world = MakeWorld(SmallSizes());
        RigidBody* body = world->CreateRigidBody();
        body->CreateGeometry();
        world->Step(1.0f / 60.0f, 1, nullptr);
        for (int f : row.flags)
            body->SetEnabled(f);
        world->Step(1.0f / 60.0f, 1, nullptr);
        EXPECT_EQ(body->IsEnabled(), row.enabled);
        EXPECT_EQ(world->EnabledRigidBodies().count, row.enabled ? 1 : 0);
        EXPECT_EQ(world->DisabledRigidBodies().count, row.enabled ? 0 : 1);
        EXPECT_EQ(body->broadPhaseNode != nullptr, row.enabled);
        EXPECT_EQ(body->minEndpoint[0] != nullptr, row.enabled);
    }
}

TEST(PhysicsWorldBodies, DisableThenFreeDoesNotResurrect)
{
    // A parked body disabled twice and freed later must not come back into
    // the broad phase, and its record must be reusable once.
    WorldPtr world = MakeWorld(SmallSizes());
    RigidBody* parked = world->CreateRigidBody();
    parked->CreateGeometry();
    RigidBody* other = world->CreateRigidBody();
    other->CreateGeometry();
    world->Step(1.0f / 60.0f, 1, nullptr);
    ASSERT_EQ(world->GetBroadPhase().PairCount(), 1);
    parked->SetEnabled(0);
    parked->SetEnabled(0);
    for (int i = 0; i < 3; ++i)
        world->Step(1.0f / 60.0f, 1, nullptr);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 0);
    world->FreeBody(parked);
    RigidBody* reused = world->CreateRigidBody();
    ASSERT_EQ(reused, parked);
    reused->CreateGeometry();
    world->Step(1.0f / 60.0f, 1, nullptr);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 1);
    int endpoints = 0;
    for (const BroadPhaseEndpoint* e = world->GetBroadPhase().FirstEndpoint(0); e; e = e->next)
        ++endpoints;
    EXPECT_EQ(endpoints, 4);
}

namespace
{
std::vector<const PhysicsBody*> g_released;
void RecordRelease(PhysicsBody& body) { g_released.push_back(&body); }
int g_stateReleases = 0;
void ReleaseState(PhysicsWorld& world, void* state)
{
    ++g_stateReleases;
    // The bodies are still there while a stage lets go.
    EXPECT_EQ(world.EnabledRigidBodies().count, 1);
    delete static_cast<int*>(state);
}
}  // namespace

TEST(PhysicsWorldBodies, LeavingTheSimulationReleasesStacking)
{
    WorldPtr world = MakeWorld(SmallSizes());
    world->GetStageHooks().releaseStacking = &RecordRelease;
    g_released.clear();
    RigidBody* carrier = world->CreateRigidBody();
    RigidBody* other = world->CreateRigidBody();
    carrier->SetEnabled(0);
    carrier->SetEnabled(0);  // already off: nothing more to release
    world->FreeBody(other);
    EXPECT_EQ(g_released, (std::vector<const PhysicsBody*>{carrier, other}));
}

TEST(PhysicsWorldCreation, StageStateIsReleasedOnceWithTheWorld)
{
    PhysicsWorld* world = CreatePhysicsWorld(nullptr, nullptr, nullptr);
    ASSERT_NE(world, nullptr);
    world->CreateRigidBody();
    world->GetStageHooks().state[PHYSICS_STAGE_NARROW_PHASE] = new int(3);
    world->GetStageHooks().releaseState[PHYSICS_STAGE_NARROW_PHASE] = &ReleaseState;
    g_stateReleases = 0;
    DestroyPhysicsWorld(world);
    EXPECT_EQ(g_stateReleases, 1);
}
