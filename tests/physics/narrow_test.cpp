#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "physics/engine/ContactResult.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/StaticTriangle.h"
#include "PhysicsTestHelpers.h"

namespace
{
float Len(const VECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Geometry Box(float sx, float sy, float sz, float x = 0, float y = 0, float z = 0)
{
    Geometry g;
    g.SetBox(sx, sy, sz);
    g.SetLocalPosition(x, y, z);
    return g;
}

// One triangle of a triangle set, owned with its arrays.
struct OneTriangle
{
    OneTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, int32_t material = 0)
    {
        const float v[] = {a.x, a.y, a.z, 0, b.x, b.y, b.z, 0, c.x, c.y, c.z, 0};
        std::copy(v, v + 12, vertices);
        triangle.vertexIndex[1] = 1;
        triangle.vertexIndex[2] = 2;
        triangle.material = material;
        set.SetTriangleSet(&index, 1, &triangle, 1, vertices, 3);
    }
    OneTriangle(const OneTriangle&) = delete;
    float vertices[12];
    StaticTriangle triangle;
    int32_t index = 0;
    Geometry set;
};
}  // namespace

TEST(NarrowPhase, UnsupportedPairsGiveNoContact)
{
    const float v[] = {-1, -1, 0, 0, 1, -1, 0, 0, 0, 1, 0, 0};
    Geometry triangle, set, cloud, convex, sphere, box;
    triangle.SetTriangle(0, 1, 2, v, 3);
    const int32_t index = 0;
    StaticTriangle t;
    set.SetTriangleSet(&index, 1, &t, 1, v, 3);
    cloud.type = GEOMETRY_POINT_LIST;
    convex.type = GEOMETRY_CONVEX;
    sphere.SetSphere(5);
    box.SetBox(5, 5, 5);
    const struct
    {
        const char* name;
        const Geometry& a;
        const Geometry& b;
    } cases[] = {
        {"triangle set as A", set, box},       {"single triangle as A", triangle, box},
        {"point list as A", cloud, box},       {"point list as B", box, cloud},
        {"sphere on a single triangle", sphere, triangle},
        {"sphere on a convex", sphere, convex}, {"convex as A", convex, box},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContactResult r;
        r.contact = 1;
        CollideShapes(r, c.a, Pose(0, 0, 0), c.b, Pose(0, 0, 0));
        EXPECT_EQ(r.contact, 0);
    }
}

TEST(NarrowPhase, ContactTangents)
{
    VECTOR3 t1, t2;
    ContactTangents(t1, t2, VECTOR3(0, 0, 1));
    ExpectVec(t1, VECTOR3(0.70710678f, 0.70710678f, 0), 1e-6f);
    ExpectVec(t2, VECTOR3(-0.70710678f, 0.70710678f, 0), 1e-6f);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 200; ++i)
    {
        VECTOR3 n(u(rng), u(rng), u(rng));
        if (Len(n) < 0.1f)
            continue;
        n = n / Len(n);
        ContactTangents(t1, t2, n);
        ASSERT_NEAR(Len(t1), 1, 1e-5f);
        ASSERT_NEAR(Len(t2), 1, 1e-5f);
        ASSERT_NEAR(t1.x * n.x + t1.y * n.y + t1.z * n.z, 0, 1e-5f);
        ASSERT_NEAR(t2.x * t1.x + t2.y * t1.y + t2.z * t1.z, 0, 1e-5f);
    }
    ContactTangents(t1, t2, VECTOR3());
    EXPECT_TRUE(std::isfinite(t1.x) && t1 == VECTOR3() && t2 == VECTOR3());
}

TEST(NarrowPhase, ValidNormals)
{
    const float nan = std::nanf("");
    EXPECT_TRUE(IsValidContactNormal(VECTOR3(0, 0, 1)));
    EXPECT_TRUE(IsValidContactNormal(VECTOR3(0, 1e-6f, 0)));
    EXPECT_FALSE(IsValidContactNormal(VECTOR3(0, 0, 0)));
    EXPECT_FALSE(IsValidContactNormal(VECTOR3(1e-7f, 0, 0)));
    EXPECT_FALSE(IsValidContactNormal(VECTOR3(nan, 1, 0)));
    EXPECT_FALSE(IsValidContactNormal(VECTOR3(INFINITY, 0, 0)));
}

// Bodies of boxes: root geometries heading their lists.
TEST(NarrowPhase, BodyGeometries)
{
    // One box each: tested directly, the bounding geometries are not asked
    // (here they are far away and would miss).
    {
        Geometry rootA = Box(1, 1, 1, 50, 0, 0), rootB = Box(1, 1, 1, -50, 0, 0);
        Geometry a = Box(1, 1, 1), b = Box(1, 1, 1);
        a.SetMaterial(3);
        b.SetMaterial(4);
        Link(rootA, {&a});
        Link(rootB, {&b});
        ContactResult r;
        CollideBodyGeometries(r, rootA, Pose(0, 0, 0), rootB, Pose(0.9f, 0, 0));
        ASSERT_EQ(r.contact, 1);
        EXPECT_EQ(r.geometryA, &a);
        EXPECT_EQ(r.geometryB, &b);
        EXPECT_EQ(r.materialA, 3);
        EXPECT_EQ(r.materialB, 4);
    }
    // Two boxes each: a miss of the bounding geometries ends the pair.
    {
        Geometry rootA = Box(1, 1, 1, 50, 0, 0), rootB = Box(2, 1, 1);
        Geometry a1 = Box(1, 1, 1), a2 = Box(1, 1, 1, 0, 2, 0), b1 = Box(1, 1, 1), b2 = Box(1, 1, 1, 0, 2, 0);
        Link(rootA, {&a1, &a2});
        Link(rootB, {&b1, &b2});
        ContactResult r;
        r.contact = 1;
        CollideBodyGeometries(r, rootA, Pose(0, 0, 0), rootB, Pose(0.9f, 0, 0));
        EXPECT_EQ(r.contact, 0);
        rootA.FitBoundingGeometry();
        rootB.FitBoundingGeometry();
        CollideBodyGeometries(r, rootA, Pose(0, 0, 0), rootB, Pose(0.9f, 0, 0));
        EXPECT_EQ(r.contact, 1);
    }
}

TEST(NarrowPhase, BodyGeometriesKeepTheDeepestAndTheFirstOfEqualDepth)
{
    struct Case
    {
        const char* name;
        int countA, countB;
    };
    // A holds a shallow box, the deep one and a copy of the deep one; B one
    // box or two. The second deep box must never win.
    const Case cases[] = {{"several against one", 3, 1}, {"one against several", 1, 2}, {"several each", 3, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Geometry shallow = Box(1, 1, 1, -0.05f, 0, 0), deep = Box(1, 1, 1, 0.2f, 0, 0), copy = deep;
        Geometry b1 = Box(1, 1, 1), b2 = Box(1, 1, 1, 0, -10, 0);
        Geometry rootA, rootB;
        if (c.countA == 3)
            Link(rootA, {&shallow, &deep, &copy});
        else
            Link(rootA, {&deep});
        if (c.countB == 2)
            Link(rootB, {&b2, &b1});
        else
            Link(rootB, {&b1});
        rootA.FitBoundingGeometry();
        rootB.FitBoundingGeometry();
        ContactResult r;
        CollideBodyGeometries(r, rootA, Pose(0, 0, 0), rootB, Pose(1.0f, 0, 0));
        ASSERT_EQ(r.contact, 1);
        EXPECT_EQ(r.geometryA, &deep);
        EXPECT_EQ(r.geometryB, &b1);
        EXPECT_NEAR(r.depth, 0.2f, 1e-5f);
    }
}

TEST(NarrowPhase, BodyGeometryPointsAreRelativeAndLocal)
{
    Geometry rootA, rootB;
    Geometry a = Box(1, 1, 1), b = Box(1, 1, 1);
    Link(rootA, {&a});
    Link(rootB, {&b});
    // Body B turned 90 degrees about z; its box still reaches 0.1 into A.
    const MATRIX worldA = Pose(5, 0, 0), worldB = Pose(5.9f, 0, 0, VECTOR3(0, 0, 1), 90);
    ContactResult r;
    CollideBodyGeometries(r, rootA, worldA, rootB, worldB);
    ASSERT_EQ(r.contact, 1);
    EXPECT_NEAR(r.depth, 0.1f, 1e-4f);
    ExpectVec(r.pointA, r.worldPointA - VECTOR3(5, 0, 0));
    ExpectVec(r.pointB, r.worldPointB - VECTOR3(5.9f, 0, 0));
    ExpectVec(r.localPointA, r.pointA);
    // B's x axis is world y, its y axis world -x.
    ExpectVec(r.localPointB, VECTOR3(r.pointB.y, -r.pointB.x, r.pointB.z));
}

TEST(NarrowPhase, BodyAgainstTriangleSetTakesTheTriangleMaterial)
{
    OneTriangle ground({-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, 9);
    // The static side: its triangle set is its own bounding geometry and
    // only list entry.
    ground.set.next = &ground.set;
    ground.set.listCount = 1;
    ground.set.SetMaterial(1);
    Geometry root, a = Box(1, 1, 1), b = Box(1, 1, 1, 3, 0, 0);
    a.SetMaterial(2);
    for (const bool two : {false, true})
    {
        SCOPED_TRACE(two ? "two boxes" : "one box");
        if (two)
            Link(root, {&a, &b});
        else
            Link(root, {&a});
        root.FitBoundingGeometry();
        ContactResult r;
        CollideBodyGeometries(r, root, Pose(0, 0, 0.45f), ground.set, Pose(0, 0, 0));
        ASSERT_EQ(r.contact, 1);
        EXPECT_NEAR(r.depth, 0.05f, 1e-5f);
        EXPECT_EQ(r.materialA, 2);
        EXPECT_EQ(r.materialB, 9);
        EXPECT_EQ(r.geometryB, &ground.set);
    }
}

TEST(NarrowPhase, ManyGeometriesPerBodyStayWithinTheCandidateArrays)
{
    // Far more overlapping geometries than the candidate arrays hold.
    std::vector<Geometry> boxesA(150), boxesB(150);
    std::vector<Geometry*> listA, listB;
    for (int i = 0; i < 150; ++i)
    {
        boxesA[i] = Box(1, 1, 1, 0, 0, 0.001f * i);
        boxesB[i] = Box(1, 1, 1, 0, 0, 0.001f * i);
        listA.push_back(&boxesA[i]);
        listB.push_back(&boxesB[i]);
    }
    Geometry rootA, rootB;
    Link(rootA, listA);
    Link(rootB, listB);
    rootA.FitBoundingGeometry();
    rootB.FitBoundingGeometry();
    ContactResult r;
    CollideBodyGeometries(r, rootA, Pose(0, 0, 0), rootB, Pose(0.8f, 0, 0));
    ASSERT_EQ(r.contact, 1);
    EXPECT_NEAR(r.depth, 0.2f, 1e-4f);
}

// Random pairs of every supported shape pair: the normal is unit and points
// from B to A, the depth is positive, and A moved along the normal by the
// depth and a little more no longer collides.
TEST(NarrowPhase, RandomPairsSeparateAlongTheNormal)
{
    enum Kind
    {
        BOX,
        SPHERE,
        CAPSULE,
        TRIANGLE
    };
    const char* names[] = {"box", "sphere", "capsule", "triangle set"};
    const Kind pairs[][2] = {{BOX, BOX},        {BOX, SPHERE},        {SPHERE, BOX},      {BOX, CAPSULE},
                             {CAPSULE, BOX},    {SPHERE, SPHERE},     {CAPSULE, SPHERE},  {SPHERE, CAPSULE},
                             {CAPSULE, CAPSULE}, {BOX, TRIANGLE},     {SPHERE, TRIANGLE}, {CAPSULE, TRIANGLE}};
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.4f, 2.0f), angle(0, 360);
    auto randomPose = [&](float spread) {
        VECTOR3 axis(unit(rng), unit(rng), unit(rng));
        if (Len(axis) < 1e-3f)
            axis = VECTOR3(0, 0, 1);
        return Pose(unit(rng) * spread, unit(rng) * spread, unit(rng) * spread, axis, angle(rng));
    };
    auto makeShape = [&](Kind k) {
        Geometry g;
        if (k == BOX)
            g.SetBox(size(rng), size(rng), size(rng));
        else if (k == SPHERE)
            g.SetSphere(size(rng) * 0.5f);
        else
            g.SetCylinder(size(rng) * 0.6f, size(rng) * 1.5f);
        return g;
    };
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(std::string(names[pair[0]]) + " against " + names[pair[1]]);
        const bool separatingAxis = pair[0] == BOX && (pair[1] == BOX || pair[1] == TRIANGLE);
        int contacts = 0;
        for (int trial = 0; trial < 400; ++trial)
        {
            const Geometry a = makeShape(pair[0]);
            MATRIX poseA = randomPose(1.2f);
            // B: a shape near the origin, or one random triangle.
            const Geometry b = makeShape(pair[1] == TRIANGLE ? BOX : pair[1]);
            const MATRIX poseB = randomPose(0.3f);
            auto corner = [&](float spread) { return VECTOR3(unit(rng) * spread, unit(rng) * spread, unit(rng)); };
            const VECTOR3 p0 = corner(3), p1 = corner(3), p2 = corner(3);
            OneTriangle tri(p0, p1, p2);
            const Geometry& shapeB = pair[1] == TRIANGLE ? tri.set : b;
            auto collide = [&](ContactResult& r) { CollideShapes(r, a, poseA, shapeB, poseB); };

            ContactResult r;
            collide(r);
            if (!r.contact)
                continue;
            ++contacts;
            const VECTOR3 n = r.normal;
            ASSERT_NEAR(Len(n), 1.0f, 1e-4f) << trial;
            ASSERT_GT(r.depth, 0.0f) << trial;
            // A capsule axis inside the box has no separating depth of its
            // own; that case only has to give a usable normal.
            const bool boxCapsule = (pair[0] == BOX && pair[1] == CAPSULE) || (pair[0] == CAPSULE && pair[1] == BOX);
            if (boxCapsule && r.depth >= (pair[0] == CAPSULE ? a.radius : b.radius))
                continue;
            // A capsule whose axis crosses the triangle's plane beside the
            // triangle is pushed off the nearest edge, which need not clear
            // the face; only capsules on one side of the plane must separate.
            if (pair[0] == CAPSULE && pair[1] == TRIANGLE)
            {
                const VECTOR3 e0 = p1 - p0, e1 = p2 - p1;
                const VECTOR3 normal(e0.y * e1.z - e0.z * e1.y, e0.z * e1.x - e0.x * e1.z, e0.x * e1.y - e0.y * e1.x);
                const VECTOR3 axis(poseA._21, poseA._22, poseA._23), centre(poseA._41, poseA._42, poseA._43);
                auto side = [&](const VECTOR3& p) {
                    const VECTOR3 d = p - p0;
                    return d.x * normal.x + d.y * normal.y + d.z * normal.z;
                };
                if (side(centre - axis * a.halfLength) * side(centre + axis * a.halfLength) < 0.0f)
                    continue;
            }
            poseA._41 += n.x * (r.depth + 1e-3f);
            poseA._42 += n.y * (r.depth + 1e-3f);
            poseA._43 += n.z * (r.depth + 1e-3f);
            ContactResult again;
            collide(again);
            if (separatingAxis)
            {
                ASSERT_EQ(again.contact, 0) << trial;
            }
            else if (again.contact)
            {
                ASSERT_LT(again.depth, 1e-3f) << trial;
            }
        }
        EXPECT_GT(contacts, 20);
    }
}

// ---------------------------------------------------------------------------
// The body-pair stage in a world.

#include "physics/engine/AnimatedBody.h"
#include "physics/engine/ContactReport.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"

namespace
{
std::vector<ContactReport> g_pairReports;
int g_handled = 0;

void RecordPair(ContactReport* report) { g_pairReports.push_back(*report); }
void CountContact(PhysicsWorld&, PhysicsBody* a, PhysicsBody* b, ContactResult& c)
{
    ASSERT_EQ(c.bodyA, a);
    ASSERT_EQ(c.bodyB, b);
    ++g_handled;
}

struct PairWorld
{
    PairWorld() : world(CreatePhysicsWorld(nullptr, nullptr, nullptr)), stage(*world)
    {
        stage.SetContactHandler(CountContact);
        world->SetContactCallback(RecordPair);
        g_pairReports.clear();
        g_handled = 0;
    }
    ~PairWorld() { DestroyPhysicsWorld(world); }
    template <class Body>
    Body* WithBox(Body* body, const VECTOR3& at, int32_t material)
    {
        Geometry* g = body->CreateGeometry();
        g->SetBox(1, 1, 1);
        g->SetMaterial(material);
        body->SetPosition(at);
        body->UpdateBounds();
        return body;
    }
    PhysicsWorld* world;
    NarrowPhaseStage stage;
};
}  // namespace

TEST(BodyPairStage, CollisionGroupValuesDecideConstraintAndReport)
{
    struct Case
    {
        int32_t value;
        int handled;
        size_t reports;
        int32_t materialA, materialB;
    };
    const Case cases[] = {{1, 1, 0, 0, 0}, {2, 0, 1, 3, 4}, {3, 1, 1, 3, 4}, {10, 0, 1, 666, 666}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        PairWorld w;
        RigidBody* a = w.WithBox(w.world->CreateRigidBody(), VECTOR3(0, 0, 0), 3);
        RigidBody* b = w.WithBox(w.world->CreateRigidBody(), VECTOR3(0.9f, 0, 0), 4);
        a->SetCollisionGroup(1);
        b->SetCollisionGroup(2);
        w.world->GetCollisionGroups().Set(1, 2, c.value);
        w.world->Step(1.0f / 60.0f, 1);
        EXPECT_EQ(g_handled, c.handled);
        ASSERT_EQ(g_pairReports.size(), c.reports);
        if (!c.reports)
            continue;
        const ContactReport& r = g_pairReports[0];
        EXPECT_EQ(r.kindA, 1);
        EXPECT_EQ(r.kindB, 1);
        // The broad phase decides which body comes first.
        const bool aFirst = r.bodyA == a;
        EXPECT_EQ(r.materialA, aFirst ? c.materialA : c.materialB);
        EXPECT_EQ(r.materialB, aFirst ? c.materialB : c.materialA);
        EXPECT_NEAR(std::fabs(r.normal.x), 1.0f, 1e-5f);
        // The normal points from B towards A.
        const PhysicsBody* bodyA = r.bodyA;
        const PhysicsBody* bodyB = r.bodyB;
        const float ax = bodyA->AsRigid()->GetPosition().x, bx = bodyB->AsRigid()->GetPosition().x;
        EXPECT_GT(r.normal.x * (ax - bx), 0.0f);
    }
}

TEST(BodyPairStage, SkipRulesAndSensors)
{
    // A resting rigid body on an animated body that has not moved is skipped;
    // once the animated body moves the pair is tested again.
    {
        PairWorld w;
        RigidBody* r = w.WithBox(w.world->CreateRigidBody(), VECTOR3(0, 0, 0.9f), 0);
        AnimatedBody* floor = w.WithBox(w.world->CreateAnimatedBody(), VECTOR3(0, 0, 0), 0);
        w.world->Step(1.0f / 60.0f, 1);  // registers both with the broad phase
        ASSERT_GT(w.world->GetBroadPhase().PairCount(), 0);
        g_handled = 0;
        r->restState = kRestResting;
        r->linearVelocity = VECTOR3();
        w.stage.CollideBodies();
        EXPECT_EQ(g_handled, 0);
        floor->SetPosition(VECTOR3(0, 0, 0.01f));
        w.stage.CollideBodies();
        EXPECT_EQ(g_handled, 1);
    }
    // Sensors of a rigid body see animated bodies but not other rigid bodies.
    for (const bool animatedOther : {true, false})
    {
        SCOPED_TRACE(animatedOther ? "animated" : "rigid");
        PairWorld w;
        RigidBody* car = w.WithBox(w.world->CreateRigidBody(), VECTOR3(0, 0, 0.9f), 0);
        Sensor* wheel = car->CreateSensor();
        wheel->SetRay(VECTOR3(0, 0, 0), VECTOR3(0, 0, -0.5f));
        car->UpdateBounds();
        PhysicsBody* other = animatedOther
                                 ? static_cast<PhysicsBody*>(w.WithBox(w.world->CreateAnimatedBody(), VECTOR3(), 5))
                                 : static_cast<PhysicsBody*>(w.WithBox(w.world->CreateRigidBody(), VECTOR3(), 5));
        w.world->Step(1.0f / 60.0f, 1);
        wheel->ClearHit();
        w.stage.CollideBodies();
        if (animatedOther)
        {
            EXPECT_NEAR(wheel->GetHitValue(), 0.1f, 1e-4f);
            EXPECT_EQ(wheel->GetHitBody(), other);
            EXPECT_EQ(wheel->GetHitMaterial(), 5);
        }
        else
            EXPECT_EQ(wheel->GetHitValue(), 0.0f);
    }
}
