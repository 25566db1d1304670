// Force and position integration, waking and controllers, against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "physics/engine/PhysicsWorld.h"

namespace
{
constexpr float kH = 1.0f / 60.0f;
constexpr double kG = 9.8;

struct WorldDeleter
{
    void operator()(PhysicsWorld* w) const { DestroyPhysicsWorld(w); }
};
using WorldPtr = std::unique_ptr<PhysicsWorld, WorldDeleter>;

WorldPtr MakeWorld(float gravityZ)
{
    PhysicsWorldParams params;
    params.gravity = VECTOR3(0, 0, gravityZ);
    return WorldPtr(CreatePhysicsWorld(nullptr, nullptr, &params));
}

bool SameBits(const VECTOR3& a, const VECTOR3& b) { return std::memcmp(&a, &b, sizeof(VECTOR3)) == 0; }
bool SameBits(const QUATERNION& a, const QUATERNION& b) { return std::memcmp(&a, &b, sizeof(QUATERNION)) == 0; }

double AngleBetween(const QUATERNION& a, const QUATERNION& b)
{
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    return 2.0 * std::acos(std::min(1.0, std::fabs(dot)));
}
}  // namespace

TEST(Integrator, FreeFallMatchesTheDiscreteClosedForm)
{
    WorldPtr world = MakeWorld(-9.8f);
    RigidBody* body = world->CreateRigidBody();
    const double h = kH;
    for (int n = 1; n <= 120; ++n)
    {
        world->Step(kH, 1, nullptr);
        if (n % 30 == 0)
        {
            // The first sub-step already carries the weight.
            const double expected = -kG * h * h * n * (n + 2) / 2.0;
            EXPECT_NEAR(body->GetPosition().z, expected, 1e-4) << n;
            EXPECT_NEAR(body->GetLinearVelocity().z, -kG * h * n, 1e-4) << n;
        }
    }
    EXPECT_NEAR(-body->GetPosition().z, 19.927, 1e-3);
    EXPECT_EQ(body->GetPosition().x, 0.0f);
}

TEST(Integrator, EnergyDropsByGSquaredHSquaredPerStep)
{
    WorldPtr world = MakeWorld(-9.8f);
    RigidBody* body = world->CreateRigidBody();
    body->SetPosition(VECTOR3(0, 0, 50));
    body->SetLinearVelocity(VECTOR3(3, 0, 4));
    auto energy = [&] {
        const VECTOR3& v = body->GetLinearVelocity();
        return 0.5 * (double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z) + kG * body->GetPosition().z;
    };
    world->Step(kH, 1, nullptr);
    double previous = energy();
    for (int i = 0; i < 200; ++i)
    {
        world->Step(kH, 1, nullptr);
        const double e = energy();
        EXPECT_NEAR(e - previous, -kG * kG * double(kH) * kH, 2e-3) << i;
        EXPECT_LE(e, previous + 1e-3) << i;
        previous = e;
    }
}

TEST(Integrator, SpinTurnsByTheCayleyAngleAndKeepsMomentum)
{
    const float omega = 2.0f * MATH_PI;
    WorldPtr world = MakeWorld(0.0f);
    RigidBody* body = world->CreateRigidBody();
    body->SetInertia(VECTOR3(1, 1, 1));
    body->SetAngularMomentum(VECTOR3(0, 0, omega));
    const VECTOR3 momentum = body->GetAngularMomentum();
    const double perStep = 2.0 * std::atan(double(kH) * omega / 2.0);
    double total = 0.0;
    for (int i = 0; i < 60; ++i)
    {
        const QUATERNION before = body->GetOrientation();
        world->Step(kH, 1, nullptr);
        const double turned = AngleBetween(before, body->GetOrientation());
        EXPECT_NEAR(turned, perStep, 2e-5) << i;
        total += turned;
        ASSERT_TRUE(SameBits(body->GetAngularMomentum(), momentum)) << i;
    }
    EXPECT_NEAR(total, 6.27745, 2e-4);
    // The orientation lands short of a full turn by the same amount.
    const QUATERNION& q = body->GetOrientation();
    EXPECT_NEAR(2.0 * std::atan2(double(q.z), double(q.w)), 6.27745, 2e-4);
}

TEST(Integrator, PositiveSpinAboutZTurnsXTowardsY)
{
    WorldPtr world = MakeWorld(0.0f);
    RigidBody* body = world->CreateRigidBody();
    body->SetAngularMomentum(VECTOR3(0, 0, 1));
    world->Step(kH, 1, nullptr);
    const MATRIX& m = body->GetTransform();
    EXPECT_GT(m._12, 0.0f);  // the body's x row gains +y
    EXPECT_NEAR(m._12, std::sin(2.0 * std::atan(kH / 2.0)), 1e-6);
    EXPECT_LT(m._21, 0.0f);  // and its y row turns towards -x
    EXPECT_NEAR(m._33, 1.0f, 1e-6);
}

TEST(Integrator, AnisotropicInertiaInTheWorldFrame)
{
    // Body inertia (1, 2, 3) turned 90 degrees about x: body y lies along
    // world z and body z along world -y, so the world inertia is (1, 3, 2).
    struct Row
    {
        VECTOR3 torque;
        VECTOR3 expected;  // I_w^-1 torque
    };
    const Row rows[] = {
        {VECTOR3(1, 1, 1), VECTOR3(1.0f, 1.0f / 3.0f, 0.5f)},
        {VECTOR3(0, 3, 0), VECTOR3(0, 1, 0)},
        {VECTOR3(0, 0, -2), VECTOR3(0, 0, -1)},
    };
    for (const Row& row : rows)
    {
        WorldPtr world = MakeWorld(0.0f);
        RigidBody* body = world->CreateRigidBody();
        body->SetInertia(VECTOR3(1, 2, 3));
        QUATERNION q;
        const VECTOR3 axis(1, 0, 0);
        QuaternionRotationAxis(&q, &axis, MATH_PI / 2.0f);
        body->SetOrientation(q);
        body->SetTorque(row.torque);
        world->Step(kH, 1, nullptr);
        const VECTOR3 alpha = body->GetAngularVelocity() / kH;
        EXPECT_NEAR(alpha.x, row.expected.x, 1e-4);
        EXPECT_NEAR(alpha.y, row.expected.y, 1e-4);
        EXPECT_NEAR(alpha.z, row.expected.z, 1e-4);
    }
}

TEST(Integrator, UnusableMassMakesTheBodyImmovable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float mass : {0.0f, -3.0f, nan, inf})
    {
        SCOPED_TRACE(mass);
        WorldPtr world = MakeWorld(-9.8f);
        RigidBody* body = world->CreateRigidBody();
        body->SetMass(mass);
        body->SetPosition(VECTOR3(0, 0, 5));
        body->SetForceAtPoint(VECTOR3(10, 0, 0), VECTOR3(0, 0, 5));
        for (int i = 0; i < 10; ++i)
            world->Step(kH, 1, nullptr);
        EXPECT_EQ(body->GetInverseMass(), 0.0f);
        EXPECT_EQ(body->GetPosition(), VECTOR3(0, 0, 5));
        EXPECT_EQ(body->GetLinearVelocity(), VECTOR3());
        EXPECT_EQ(body->gravityForce, VECTOR3());
    }
}

namespace
{
class CountingController final : public PhysicsController
{
public:
    void Step(ControllerNode* node, float subStepTime) override
    {
        ++calls;
        seenTime = subStepTime;
        node->SetForce(VECTOR3(float(calls), 0, 0));
    }
    int calls = 0;
    float seenTime = 0.0f;
};
}  // namespace

TEST(Integrator, ControllerPeriodSetsHowOftenStepRuns)
{
    struct Row
    {
        int32_t period;
        int expectedCalls[6];  // Step calls after each sub-step
    };
    const Row rows[] = {
        {0, {1, 2, 3, 4, 5, 6}},
        {1, {0, 1, 1, 2, 2, 3}},
        {2, {0, 0, 1, 1, 1, 2}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.period);
        WorldPtr world = MakeWorld(0.0f);
        RigidBody* body = world->CreateRigidBody();
        CountingController controller;
        ControllerNode* node = body->AddController(&controller, row.period);
        ASSERT_NE(node, nullptr);
        for (int i = 0; i < 6; ++i)
        {
            world->Step(kH, 1, nullptr);
            EXPECT_EQ(controller.calls, row.expectedCalls[i]) << i;
            // The node's force counts on every sub-step, called or not.
            EXPECT_EQ(body->controllerForce.x, float(controller.calls)) << i;
        }
        EXPECT_FLOAT_EQ(controller.seenTime, kH);
    }
}

TEST(Integrator, SmallForcesDoNotWakeARestingBody)
{
    struct Row
    {
        const char* what;
        VECTOR3 force;
        bool torqueOnly;
        bool wakes;
    };
    const Row rows[] = {
        {"force below the threshold", VECTOR3(0, 0, 5e-7f), false, false},
        {"force above the threshold", VECTOR3(0, 0, 2e-6f), false, true},
        {"torque below", VECTOR3(5e-7f, 0, 0), true, false},
        {"torque above", VECTOR3(0, -2e-6f, 0), true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        WorldPtr world = MakeWorld(-9.8f);
        RigidBody* body = world->CreateRigidBody();
        body->PutToRest();
        if (row.torqueOnly)
            body->SetTorque(row.force);
        else
            body->SetForceAtPoint(row.force, body->GetPosition());
        EXPECT_EQ(body->IsResting(), !row.wakes);
        EXPECT_EQ(body->externalForce, row.torqueOnly ? VECTOR3() : row.force);
    }
}

namespace
{
class PushController final : public PhysicsController
{
public:
    void Step(ControllerNode* node, float) override { node->SetForce(force); }
    VECTOR3 force;
};
}  // namespace

TEST(Integrator, RestingBodyIsFrozenUntilAControllerPushes)
{
    WorldPtr world = MakeWorld(-9.8f);
    RigidBody* body = world->CreateRigidBody();
    PushController push;
    body->AddController(&push, 0);
    body->SetPosition(VECTOR3(1, 2, 3));
    world->Step(kH, 1, nullptr);
    body->PutToRest();
    const VECTOR3 position = body->GetPosition();
    const QUATERNION orientation = body->GetOrientation();
    for (int i = 0; i < 100; ++i)
        world->Step(kH, 1, nullptr);
    EXPECT_TRUE(body->IsResting());
    EXPECT_TRUE(SameBits(body->GetPosition(), position));
    EXPECT_TRUE(SameBits(body->GetOrientation(), orientation));
    // A resting body's controllers do not run, so the push is set by hand.
    body->controllers->SetForce(VECTOR3(1e-5f, 0, 0));
    body->controllerForce = VECTOR3(1e-5f, 0, 0);
    world->Step(kH, 1, nullptr);
    EXPECT_FALSE(body->IsResting());
    EXPECT_NE(body->GetPosition(), position);
}

TEST(Integrator, ImpulseChangesVelocityAndSpin)
{
    WorldPtr world = MakeWorld(0.0f);
    RigidBody* body = world->CreateRigidBody();
    body->SetMass(2.0f);
    body->SetInertia(VECTOR3(1, 1, 1));
    body->PutToRest();
    body->ApplyImpulse(VECTOR3(0, 4, 0), VECTOR3(1, 0, 0));
    EXPECT_FALSE(body->IsResting());
    EXPECT_EQ(body->GetLinearVelocity(), VECTOR3(0, 2, 0));
    EXPECT_EQ(body->GetAngularMomentum(), VECTOR3(0, 0, 4));  // r x J
    EXPECT_EQ(body->GetAngularVelocity(), VECTOR3(0, 0, 4));
    const VECTOR3 v = body->GetPointVelocity(VECTOR3(0, 1, 0));
    EXPECT_EQ(v, VECTOR3(-4, 2, 0));
}

TEST(Integrator, VelocityHistoryFollowsTheFrameCounter)
{
    WorldPtr world = MakeWorld(-9.8f);
    RigidBody* body = world->CreateRigidBody();
    for (int i = 0; i < 13; ++i)
        world->Step(kH, 1, nullptr);
    // Frames 0..12 ran: slot 2 holds frame 12 (13 sub-steps of fall), slot 3 frame 3.
    EXPECT_NEAR(body->linearHistory[2].z, -9.8f * kH * 13, 1e-5);
    EXPECT_NEAR(body->linearHistory[3].z, -9.8f * kH * 4, 1e-5);
}
