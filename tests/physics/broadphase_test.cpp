// Sweep and prune against brute force, plus its tie and bookkeeping rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "physics/engine/PhysicsWorld.h"

namespace
{
struct WorldDeleter
{
    void operator()(PhysicsWorld* w) const { DestroyPhysicsWorld(w); }
};
using WorldPtr = std::unique_ptr<PhysicsWorld, WorldDeleter>;

std::vector<std::string> g_messages;
void CaptureMessage(const char* text) { g_messages.emplace_back(text); }

WorldPtr MakeWorld(int rigid, int animated, int particles, int pairNodes)
{
    PhysicsSizeInfo size;
    size.rigidBodiesCount = rigid;
    size.animatedBodiesCount = animated;
    size.rigidParticleCount = particles;
    size.overlapPairsCount = pairNodes;
    size.geometriesCount = rigid + animated + particles;
    WorldPtr world(CreatePhysicsWorld(&size, nullptr, nullptr));
    world->SetErrorHook(&CaptureMessage);
    world->SetErrorLevel(1);
    g_messages.clear();
    return world;
}

enum class Kind
{
    Rigid,
    Animated,
    Particle
};

PhysicsBody* MakeBox(PhysicsWorld& world, Kind kind, const VECTOR3& position, const VECTOR3& size = VECTOR3(1, 1, 1))
{
    PhysicsBody* body = nullptr;
    if (kind == Kind::Animated)
        body = world.CreateAnimatedBody();
    else
        body = kind == Kind::Rigid ? world.CreateRigidBody() : world.CreateRigidParticle();
    body->CreateGeometry()->SetBox(size);
    body->UpdateBounds();
    if (AnimatedBody* a = body->AsAnimated())
        a->SetPosition(position);
    else
        body->AsRigid()->SetPosition(position);
    return body;
}

void MoveTo(PhysicsBody* body, const VECTOR3& position)
{
    if (AnimatedBody* a = body->AsAnimated())
        a->SetPosition(position);
    else
        body->AsRigid()->SetPosition(position);
}

void Update(PhysicsWorld& world) { world.Step(1.0f / 60.0f, 1, nullptr); }

using Pair = std::pair<const PhysicsBody*, const PhysicsBody*>;
Pair Key(const PhysicsBody* a, const PhysicsBody* b) { return a < b ? Pair(a, b) : Pair(b, a); }

std::set<Pair> NodeSet(PhysicsWorld& world)
{
    std::set<Pair> pairs;
    int count = 0;
    for (const OverlapPairNode* n = world.GetBroadPhase().FirstPair(); n; n = n->next, ++count)
        EXPECT_TRUE(pairs.insert(Key(n->bodyA, n->bodyB)).second) << "pair listed twice";
    EXPECT_EQ(count, world.GetBroadPhase().PairCount());
    return pairs;
}

bool Overlap(const PhysicsBody* a, const PhysicsBody* b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a->worldMin[i] < b->worldMax[i] && a->worldMax[i] > b->worldMin[i]))
            return false;
    return true;
}
}  // namespace

TEST(BroadPhaseProperty, MatchesBruteForceOverManyUpdates)
{
    constexpr int kRigid = 120, kAnimated = 40, kParticles = 40;
    WorldPtr world = MakeWorld(kRigid, kAnimated, kParticles, 20000);
    CollisionGroups& groups = world->GetCollisionGroups();
    groups.Set(1, 2, 0);  // only a pair found at registration may join these groups
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coordinate(0.0f, 24.0f);
    std::uniform_real_distribution<float> jitter(-0.7f, 0.7f);
    std::uniform_real_distribution<float> extent(0.3f, 3.0f);

    // Start on a grid with gaps, so every pair so far comes from the sort.
    std::vector<PhysicsBody*> bodies;
    for (int i = 0; i < kRigid + kAnimated + kParticles; ++i)
    {
        const Kind kind = i < kRigid ? Kind::Rigid : i < kRigid + kAnimated ? Kind::Animated : Kind::Particle;
        const VECTOR3 cell(float(i % 6) * 4.0f, float(i / 6 % 6) * 4.0f, float(i / 36) * 4.0f);
        PhysicsBody* b = MakeBox(*world, kind, cell, VECTOR3(extent(rng), extent(rng), extent(rng)));
        b->SetCollisionGroup(int(rng() % 3));
        bodies.push_back(b);
    }
    std::set<Pair> grandfathered;  // overlapping when one of them was registered
    auto allowed = [&](const PhysicsBody* a, const PhysicsBody* b) {
        return groups.Get(a->collisionGroup, b->collisionGroup) != 0 || grandfathered.count(Key(a, b));
    };

    int checkedPairs = 0;
    for (int update = 0; update < 1000; ++update)
    {
        std::vector<PhysicsBody*> enabledNow;
        for (int k = 0; k < 12; ++k)
        {
            PhysicsBody* b = bodies[rng() % bodies.size()];
            const VECTOR3 p = b->AsAnimated() ? b->AsAnimated()->GetPosition() : b->AsRigid()->GetPosition();
            if (rng() % 4 == 0)
                MoveTo(b, VECTOR3(coordinate(rng), coordinate(rng), coordinate(rng)));
            else
                MoveTo(b, p + VECTOR3(jitter(rng), jitter(rng), jitter(rng)));
        }
        if (update % 7 == 0)
        {
            PhysicsBody* b = bodies[rng() % bodies.size()];
            const bool wasEnabled = b->IsEnabled();
            b->SetEnabled(wasEnabled ? 0 : 1);
            if (!wasEnabled)
                enabledNow.push_back(b);
        }
        Update(*world);

        for (PhysicsBody* b : enabledNow)
            for (PhysicsBody* o : bodies)
                if (o != b && o->IsEnabled() && Overlap(b, o))
                    grandfathered.insert(Key(b, o));
        std::set<Pair> expected;
        for (size_t i = 0; i < bodies.size(); ++i)
            for (size_t j = i + 1; j < bodies.size(); ++j)
            {
                const PhysicsBody* a = bodies[i];
                const PhysicsBody* b = bodies[j];
                const bool overlapping = a->IsEnabled() && b->IsEnabled() && Overlap(a, b);
                if (!overlapping)
                    grandfathered.erase(Key(a, b));
                if (overlapping && !(a->IsParticle() && b->IsParticle()) && allowed(a, b))
                    expected.insert(Key(a, b));
            }
        const std::set<Pair> actual = NodeSet(*world);
        ASSERT_EQ(actual, expected) << "after update " << update;
        checkedPairs += int(expected.size());
    }
    EXPECT_GT(checkedPairs, 5000);  // the scene really overlaps
    EXPECT_TRUE(g_messages.empty());
}

TEST(BroadPhaseRules, TiesAndHysteresis)
{
    // Boxes of size 1; B's x position per update, and whether the pair exists after it.
    struct Row
    {
        const char* what;
        std::vector<float> bx;
        std::vector<bool> pair;
    };
    const Row rows[] = {
        {"touching at registration", {1.0f, 0.9f}, {false, true}},
        {"overlap, then touching keeps the pair", {0.9f, 1.0f, 1.1f}, {true, true, false}},
        {"touching from outside makes none", {1.5f, 1.0f, 0.99f}, {false, false, true}},
        {"separated on the other side", {-0.9f, -1.0f, -1.25f}, {true, true, false}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        WorldPtr world = MakeWorld(4, 0, 0, 10);
        PhysicsBody* a = MakeBox(*world, Kind::Rigid, VECTOR3(0, 0, 0));
        PhysicsBody* b = MakeBox(*world, Kind::Rigid, VECTOR3(row.bx[0], 0, 0));
        for (size_t i = 0; i < row.bx.size(); ++i)
        {
            MoveTo(b, VECTOR3(row.bx[i], 0, 0));
            Update(*world);
            EXPECT_EQ(world->GetBroadPhase().GetPairNode(a, b) != nullptr, bool(row.pair[i])) << "update " << i;
            EXPECT_EQ(world->GetBroadPhase().PairCount(), row.pair[i] ? 1 : 0);
        }
    }
}

TEST(BroadPhaseRules, EveryAxisMustOverlap)
{
    WorldPtr world = MakeWorld(4, 0, 0, 10);
    PhysicsBody* a = MakeBox(*world, Kind::Rigid, VECTOR3(0, 0, 0));
    PhysicsBody* b = MakeBox(*world, Kind::Rigid, VECTOR3(0.5f, 0.5f, 2.0f));
    Update(*world);
    EXPECT_EQ(world->GetBroadPhase().GetPairBits(a, b), 3);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 0);
    MoveTo(b, VECTOR3(0.5f, 0.5f, 0.5f));
    Update(*world);
    EXPECT_EQ(world->GetBroadPhase().GetPairBits(a, b), 7);
    EXPECT_NE(world->GetBroadPhase().GetPairNode(a, b), nullptr);
}

TEST(BroadPhaseRules, GroupsGateTheSortButNotRegistration)
{
    WorldPtr world = MakeWorld(4, 0, 0, 10);
    world->GetCollisionGroups().Set(1, 2, 0);
    PhysicsBody* a = MakeBox(*world, Kind::Rigid, VECTOR3(0, 0, 0));
    PhysicsBody* b = MakeBox(*world, Kind::Rigid, VECTOR3(0.5f, 0, 0));
    a->SetCollisionGroup(1);
    b->SetCollisionGroup(2);
    Update(*world);
    EXPECT_NE(world->GetBroadPhase().GetPairNode(a, b), nullptr);  // full test ignores groups
    MoveTo(b, VECTOR3(3, 0, 0));
    Update(*world);
    MoveTo(b, VECTOR3(0.5f, 0, 0));
    Update(*world);
    EXPECT_EQ(world->GetBroadPhase().GetPairBits(a, b), 7);
    EXPECT_EQ(world->GetBroadPhase().GetPairNode(a, b), nullptr);  // the sort asks the groups
}

TEST(BroadPhaseRules, DisablingDropsAllPairsAtOnceAndEnablingFindsThem)
{
    WorldPtr world = MakeWorld(4, 2, 0, 10);
    PhysicsBody* hub = MakeBox(*world, Kind::Rigid, VECTOR3(0, 0, 0));
    PhysicsBody* left = MakeBox(*world, Kind::Rigid, VECTOR3(-0.6f, 0, 0));
    PhysicsBody* right = MakeBox(*world, Kind::Animated, VECTOR3(0.6f, 0, 0));
    Update(*world);
    ASSERT_EQ(world->GetBroadPhase().PairCount(), 2);
    hub->SetEnabled(0);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 0);
    EXPECT_EQ(world->GetBroadPhase().GetPairNode(hub, left), nullptr);
    Update(*world);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 0);
    hub->SetEnabled(1);
    Update(*world);
    EXPECT_EQ(NodeSet(*world), (std::set<Pair>{Key(hub, left), Key(hub, right)}));
    // Freeing a registered body takes its pairs with it.
    world->FreeBody(hub);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 0);
    Update(*world);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 0);
}

TEST(BroadPhaseRules, RemovedWhilePendingCanComeBack)
{
    WorldPtr world = MakeWorld(4, 0, 0, 10);
    PhysicsBody* a = MakeBox(*world, Kind::Rigid, VECTOR3(0, 0, 0));
    PhysicsBody* b = MakeBox(*world, Kind::Rigid, VECTOR3(0.5f, 0, 0));
    b->SetEnabled(0);  // before its first update
    Update(*world);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 0);
    b->SetEnabled(1);
    Update(*world);
    EXPECT_NE(world->GetBroadPhase().GetPairNode(a, b), nullptr);
}

TEST(BroadPhaseRules, PairMembersAndParticles)
{
    // Whatever the registration order, a rigid body comes first in a node,
    // and two particles never pair.
    struct Row
    {
        Kind first, second;
        bool pair;
        int rigidSlot;  // which registered body is bodyA: 0 or 1
    };
    const Row rows[] = {
        {Kind::Rigid, Kind::Animated, true, 0},   {Kind::Animated, Kind::Rigid, true, 1},
        {Kind::Particle, Kind::Rigid, true, 1},   {Kind::Rigid, Kind::Particle, true, 0},
        {Kind::Particle, Kind::Particle, false, 0},
    };
    for (const Row& row : rows)
    {
        WorldPtr world = MakeWorld(2, 2, 2, 10);
        PhysicsBody* bodies[2];
        bodies[0] = MakeBox(*world, row.first, VECTOR3(0, 0, 0));
        Update(*world);
        bodies[1] = MakeBox(*world, row.second, VECTOR3(0.5f, 0, 0));
        Update(*world);
        const OverlapPairNode* node = world->GetBroadPhase().GetPairNode(bodies[0], bodies[1]);
        ASSERT_EQ(node != nullptr, row.pair);
        if (node)
        {
            EXPECT_EQ(node->bodyA, bodies[row.rigidSlot]);
        }
        // Moving them apart and together again goes through the sort.
        MoveTo(bodies[1], VECTOR3(5, 0, 0));
        Update(*world);
        MoveTo(bodies[1], VECTOR3(0.5f, 0, 0));
        Update(*world);
        EXPECT_EQ(world->GetBroadPhase().PairCount(), row.pair ? 1 : 0);
    }
}

TEST(BroadPhaseRules, FullPairBufferReportsAndDropsThePair)
{
    WorldPtr world = MakeWorld(4, 0, 0, 1);
    PhysicsBody* a = MakeBox(*world, Kind::Rigid, VECTOR3(0, 0, 0));
    PhysicsBody* b = MakeBox(*world, Kind::Rigid, VECTOR3(0.5f, 0, 0));
    PhysicsBody* c = MakeBox(*world, Kind::Rigid, VECTOR3(10, 0, 0));
    PhysicsBody* d = MakeBox(*world, Kind::Rigid, VECTOR3(10.5f, 0, 0));
    Update(*world);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 1);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], BroadPhase::kPairBufferFullMessage);
    // Once the first pair separates, the other finds a node on its next toggle.
    MoveTo(a, VECTOR3(-5, 0, 0));
    MoveTo(d, VECTOR3(12, 0, 0));
    Update(*world);
    EXPECT_EQ(world->GetBroadPhase().PairCount(), 0);
    MoveTo(d, VECTOR3(10.5f, 0, 0));
    Update(*world);
    EXPECT_NE(world->GetBroadPhase().GetPairNode(c, d), nullptr);
    EXPECT_EQ(world->GetBroadPhase().GetPairNode(a, b), nullptr);
}
