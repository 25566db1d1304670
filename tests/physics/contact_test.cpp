// Contact rows: the effective-mass set-up, the collision impulse with
// friction and restitution, and where AddContact sends a contact.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "physics/engine/AddContact.h"
#include "physics/engine/ContactImpulse.h"
#include "physics/engine/ContactJoint.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Solver.h"

namespace
{
float Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct ContactWorld : ::testing::Test
{
    ContactWorld()
    {
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -9.8f);
        world = CreatePhysicsWorld(nullptr, nullptr, &params);
        EXPECT_TRUE(InstallSolverStages(*world));
        ground.kind = PHYSICS_BODY_ANIMATED;  // the static triangles' body: world frame
        ground.world = world;
        world->SetMaterial(1, 0.5f, 0.4f);
        world->SetMaterial(2, 0.8f, 0.2f);
        world->SetMaterial(3, 0.0f, 0.4f);
    }
    ~ContactWorld() override { DestroyPhysicsWorld(world); }

    RigidBody* Body(const VECTOR3& at, float mass = 1.0f, const VECTOR3& inertia = VECTOR3(1, 1, 1))
    {
        RigidBody* b = world->CreateRigidBody();
        b->SetMass(mass);
        b->SetInertia(inertia);
        b->SetPosition(at);
        return b;
    }
    // A contact of A on B at a world point, with the fields the narrow phase fills.
    static ContactResult Contact(PhysicsBody* a, PhysicsBody* b, const VECTOR3& point, const VECTOR3& normal,
                                 float depth, int32_t materialA = 0, int32_t materialB = 0)
    {
        ContactResult c;
        auto origin = [](PhysicsBody* body) {
            const MATRIX m = body->GetWorldMatrix();
            return VECTOR3(m._41, m._42, m._43);
        };
        const VECTOR3 oa = a->AsRigid() ? origin(a) : VECTOR3();
        const VECTOR3 ob = b && (b->AsRigid() || b->GetWorld()->AnimatedPool().Owns(b)) ? origin(b) : VECTOR3();
        c.pointA = point - oa;
        c.pointB = point - ob;
        c.localPointA = c.pointA;  // bodies in these tests are not rotated
        c.localPointB = c.pointB;
        c.worldPointA = c.worldPointB = point;
        c.normal = normal;
        c.depth = depth;
        c.materialA = materialA;
        c.materialB = materialB;
        c.contact = 1;
        c.bodyA = a;
        c.bodyB = b;
        return c;
    }

    PhysicsWorld* world = nullptr;
    PhysicsBody ground;
};
}  // namespace

TEST_F(ContactWorld, EffectiveMassTurnsAnImpulseIntoExactlyThatVelocityChange)
{
    // K is the map from impulse to velocity change at the point, so K^-1 of a
    // wanted change, applied at the arms, must produce it.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), pos(0.5f, 3.0f);
    for (int i = 0; i < 50; ++i)
    {
        RigidBody* a = Body(VECTOR3(), pos(rng), VECTOR3(pos(rng), pos(rng), pos(rng)));
        RigidBody* b = Body(VECTOR3(0, 0, -1), pos(rng), VECTOR3(pos(rng), pos(rng), pos(rng)));
        QUATERNION q(u(rng), u(rng), u(rng), u(rng));
        QuaternionNormalize(&q, &q);
        a->SetOrientation(q);
        ContactRow row(Contact(a, b, VECTOR3(u(rng), u(rng), -0.5f), VECTOR3(), 0.01f));
        VECTOR3 n(u(rng), u(rng), 1.0f);
        row.normal = n * (1.0f / std::sqrt(Dot(n, n)));
        row.kind = RestingContact;
        row.Setup(false, false);
        ASSERT_EQ(row.valid, 1);
        const VECTOR3 wanted(u(rng), u(rng), u(rng));
        row.MeasureContactVelocity();
        const VECTOR3 before = row.localRelativeVelocity;
        const VECTOR3 p = row.kInverse.Apply(wanted);
        const VECTOR3 impulse = row.tangent1 * p.x + row.tangent2 * p.y + row.normal * p.z;
        ApplyImpulseAtArm(*a, impulse, row.pointA);
        ApplyImpulseAtArm(*b, -impulse, row.pointB);
        row.MeasureContactVelocity();
        const VECTOR3 change = row.localRelativeVelocity - before;
        EXPECT_NEAR(change.x, wanted.x, 1e-4f);
        EXPECT_NEAR(change.y, wanted.y, 1e-4f);
        EXPECT_NEAR(change.z, wanted.z, 1e-4f);
        world->FreeBody(a);
        world->FreeBody(b);
    }
}

TEST_F(ContactWorld, SingularMatrixSkipsTheRowAndHeavyBodiesStillWork)
{
    // Both sides immovable: no inverse, and the impulse is zero.
    RigidBody* a = Body(VECTOR3(0, 0, 0.5f));
    ContactRow row(Contact(a, &ground, VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), 0.01f));
    row.kind = RestingContact;
    row.localRelativeVelocity = VECTOR3(0, 0, -1);
    row.Setup(true, false);
    EXPECT_EQ(row.valid, 0);
    const VECTOR3 p = ContactImpulse(*world, row, false);
    EXPECT_EQ(p, VECTOR3());

    // A 1e6 kg body has |det K| near 1e-18, far below any absolute bound,
    // yet its matrix is perfectly well conditioned.
    RigidBody* heavy = Body(VECTOR3(0, 0, 0.5f), 1e6f, VECTOR3(1e6f, 1e6f, 1e6f));
    ContactRow heavyRow(Contact(heavy, &ground, VECTOR3(0.3f, 0.2f, 0), VECTOR3(0, 0, 1), 0.01f));
    heavyRow.kind = RestingContact;
    heavyRow.Setup(false, false);
    ASSERT_EQ(heavyRow.valid, 1);
    for (int i = 0; i < 3; ++i)
    {
        VECTOR3 e;
        e[i] = 1.0f;
        const VECTOR3 back = heavyRow.k.Apply(heavyRow.kInverse.Apply(e));
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(back[j], e[j], 1e-4f);
    }
}

TEST_F(ContactWorld, CollisionImpulseFollowsRestitutionAndTheFrictionCone)
{
    struct Case
    {
        const char* what;
        VECTOR3 velocity;  // of the body at the contact, world = contact basis up to the tangents
        int32_t materialA, materialB;
        float restitution;  // expected: the smaller of the two
        float friction;
        bool sticks;
    };
    const Case cases[] = {
        {"head-on, smaller restitution wins", VECTOR3(0, 0, -2), 1, 2, 0.2f, 0.5f, true},
        {"inside the cone sticks", VECTOR3(0.3f, -0.2f, -2), 1, 1, 0.4f, 0.5f, true},
        {"outside the cone slides on its edge", VECTOR3(3, 1, -1), 1, 2, 0.2f, 0.5f, false},
        {"no friction, tiny slip", VECTOR3(1e-7f, 0, -1), 3, 1, 0.4f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RigidBody* a = Body(VECTOR3(0, 0, 0.5f));
        a->SetLinearVelocity(c.velocity);
        ContactResult contact = Contact(a, &ground, VECTOR3(0, 0, 0.5f), VECTOR3(0, 0, 1), 0.01f, c.materialA,
                                        c.materialB);
        contact.pointA = VECTOR3();  // at the centre of mass
        ContactRow row(contact);
        row.Setup(false, false);
        row.MeasureContactVelocity();
        const VECTOR3 p = ContactImpulse(*world, row, false);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        ResolveContact(*world, row, ImpactContact, 1.0f);
        const VECTOR3& v = a->GetLinearVelocity();
        EXPECT_NEAR(v.z, -c.restitution * c.velocity.z, 1e-4f);
        if (c.sticks)
        {
            EXPECT_NEAR(v.x, 0.0f, 1e-5f);
            EXPECT_NEAR(v.y, 0.0f, 1e-5f);
        }
        else
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), c.friction * p.z, 1e-4f);
        // Sliding keeps its direction and never reverses.
        EXPECT_GE(Dot(v, c.velocity) - v.z * c.velocity.z, -1e-6f);
        world->FreeBody(a);
    }
}

TEST_F(ContactWorld, SeparatingContactChangesNoVelocityButStillSupports)
{
    RigidBody* a = Body(VECTOR3(0, 0, 0.49f));
    a->SetLinearVelocity(VECTOR3(0.5f, 0, 0.2f));
    ContactResult c = Contact(a, &ground, VECTOR3(0.5f, 0.5f, 0), VECTOR3(0, 0, 1), 0.01f);
    AddContact(*world, a, &ground, c);
    EXPECT_EQ(a->GetLinearVelocity(), VECTOR3(0.5f, 0, 0.2f));
    StackInfo* info = GetStackInfo(*a);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->slots[0].state + info->slots[1].state + info->slots[2].state, SUPPORT_ON_STATIC);
}

TEST_F(ContactWorld, ContactsGoToTheUpperRigidBodyOrPushTheLowerOne)
{
    // A rigid body on the static triangles: a support, never a push.
    {
        RigidBody* box = Body(VECTOR3(0, 0, 0.49f));
        box->SetLinearVelocity(VECTOR3(0, 0, -1));
        ContactResult c = Contact(box, &ground, VECTOR3(0.5f, 0.5f, 0), VECTOR3(0, 0, 1), 0.01f);
        AddContact(*world, box, &ground, c);
        EXPECT_EQ(box->GetPosition(), VECTOR3(0, 0, 0.49f));
        EXPECT_EQ(box->pushedThisStep, 0);
        // The corner leaves with the restitution of its approach.
        EXPECT_NEAR(box->GetPointVelocity(c.pointA).z, 0.4f, 1e-4f);
        ASSERT_NE(box->stackNode, nullptr);
        EXPECT_TRUE(box->stackNode->group && box->stackNode->group->groundMarker);
    }
    // An animated body lying on a rigid one pushes it down by the full depth.
    {
        AnimatedBody* lid = world->CreateAnimatedBody();
        lid->SetPosition(VECTOR3(5, 0, 1.5f));
        RigidBody* below = Body(VECTOR3(5, 0, 0.5f));
        ContactResult c = Contact(lid, below, VECTOR3(5, 0, 1.0f), VECTOR3(0, 0, 1), 0.03f);
        AddContact(*world, lid, below, c);
        EXPECT_NEAR(below->GetPosition().z, 0.47f, 1e-6f);
        EXPECT_NEAR(below->GetTransform()._43, 0.47f, 1e-6f);
        EXPECT_EQ(below->pushedThisStep, 1);
        EXPECT_EQ(below->stackNode, nullptr);
    }
    // Two rigid bodies: no push whatever the masses; the upper one (B here,
    // the normal pointing down from it) records the support.
    {
        RigidBody* lower = Body(VECTOR3(10, 0, 0.5f), 100.0f);
        RigidBody* upper = Body(VECTOR3(10, 0, 1.49f), 0.1f);
        upper->SetLinearVelocity(VECTOR3(0, 0, -1));
        ContactResult c = Contact(lower, upper, VECTOR3(10, 0, 1.0f), VECTOR3(0, 0, -1), 0.01f);
        AddContact(*world, lower, upper, c);
        EXPECT_EQ(lower->GetPosition(), VECTOR3(10, 0, 0.5f));
        EXPECT_EQ(upper->GetPosition(), VECTOR3(10, 0, 1.49f));
        EXPECT_GT(upper->GetLinearVelocity().z, -1.0f);
        EXPECT_LT(lower->GetLinearVelocity().z, 0.0f);
        ASSERT_NE(upper->stackNode, nullptr);
        int onLower = 0;
        for (const SupportSlot& slot : GetStackInfo(*upper)->slots)
            onLower += slot.supporting == lower && slot.state == SUPPORT_ON_RIGID ? 1 : 0;
        EXPECT_EQ(onLower, 1);
        for (const SupportSlot& slot : GetStackInfo(*lower)->slots)
            EXPECT_EQ(slot.state, SUPPORT_FREE);
    }
    // A rigid particle is moved out by exactly the depth along the normal.
    {
        RigidBody* a = Body(VECTOR3(20, 0, 0));
        RigidBody* particle = world->CreateRigidParticle();
        particle->SetPosition(VECTOR3(20, 0, -0.9f));
        ContactResult c = Contact(a, particle, VECTOR3(20, 0, -0.45f), VECTOR3(0, 0, 1), 0.1f);
        AddContact(*world, a, particle, c);
        EXPECT_NEAR(particle->GetPosition().z, -1.0f, 1e-6f);
        EXPECT_EQ(particle->stackNode, nullptr);
    }
}

TEST_F(ContactWorld, OutOfRangeMaterialsCountAsTheDefault)
{
    float mu = 0, e = 0;
    CombineMaterials(*world, -5, 100000, mu, e);
    EXPECT_FLOAT_EQ(mu, 0.5f);
    EXPECT_FLOAT_EQ(e, 0.4f);
    CombineMaterials(*world, 2, 1000, mu, e);
    EXPECT_FLOAT_EQ(mu, 0.5f);
    EXPECT_FLOAT_EQ(e, 0.2f);
}
