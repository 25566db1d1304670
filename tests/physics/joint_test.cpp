#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/engine/ConstraintSet.h"
#include "physics/engine/Controller.h"
#include "physics/engine/JointController.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/Solver.h"

using namespace shapemath;

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

std::vector<std::string> g_messages;
void Collect(const char* message) { g_messages.emplace_back(message); }

class JointWorld
{
public:
    explicit JointWorld(float gravity = 9.8f, const PhysicsSizeInfo* size = nullptr)
    {
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -gravity);
        world = CreatePhysicsWorld(size, nullptr, &params);
        stage = new NarrowPhaseStage(*world);
        EXPECT_TRUE(InstallSolverStages(*world));
        EXPECT_TRUE(InstallJointStage(*world));
        world->SetErrorHook(Collect);
        world->SetErrorLevel(1);
        g_messages.clear();
    }
    ~JointWorld()
    {
        DestroyPhysicsWorld(world);
        delete stage;
    }
    RigidBody* Box(const VECTOR3& size, const VECTOR3& at, float mass = 1.0f)
    {
        RigidBody* b = world->CreateRigidBody();
        b->CreateGeometry()->SetBox(size);
        b->SetMass(mass);
        b->SetInertia(VECTOR3(mass * (size.y * size.y + size.z * size.z) / 12,
                              mass * (size.x * size.x + size.z * size.z) / 12,
                              mass * (size.x * size.x + size.y * size.y) / 12));
        b->SetPosition(at);
        b->UpdateBounds();
        return b;
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            world->Step(kStep, 1);
    }

    PhysicsWorld* world = nullptr;
    NarrowPhaseStage* stage = nullptr;
};

// Rows a joint makes right now (frames and anchors brought up to date).
std::vector<ContactRow> RowsOf(JointWorld& w, Joint& j)
{
    SolverStages* solver = GetSolverStages(*w.world);
    solver->jointRows.Clear();
    j.UpdateFrames();
    j.UpdateAnchors();
    j.BuildRows(*w.world);
    std::vector<ContactRow> rows;
    for (int32_t i = 0; i < solver->jointRows.Size(); ++i)
        rows.push_back(solver->jointRows[i]);
    solver->jointRows.Clear();
    return rows;
}

int CountKind(const std::vector<ContactRow>& rows, int32_t kind)
{
    int n = 0;
    for (const ContactRow& r : rows)
        n += r.kind == kind ? 1 : 0;
    return n;
}

QUATERNION AboutAxis(const VECTOR3& axis, float angle)
{
    QUATERNION q;
    QuaternionRotationAxis(&q, &axis, angle);
    return q;
}
}  // namespace

TEST(Joint, BallPendulumKeepsTheAnalyticPeriod)
{
    // A small box on a 2 m ball joint to the world, let go at 10 degrees.
    JointWorld w;
    const float length = 2.0f, size = 0.1f, amplitude = 10.0f * kPi / 180.0f;
    const VECTOR3 pivot(0, 0, 5);
    RigidBody* bob = w.Box(VECTOR3(size, size, size),
                           pivot + VECTOR3(length * std::sin(amplitude), 0, -length * std::cos(amplitude)));
    Joint* j = CreateBallJoint(*w.world, *bob, nullptr, pivot);
    ASSERT_NE(j, nullptr);

    std::vector<float> crossings;  // times x passes 0 going the same way
    float previous = bob->GetPosition().x;
    for (int i = 1; i <= 60 * 20 && crossings.size() < 6; ++i)
    {
        w.Run(1);
        const float x = bob->GetPosition().x;
        if (previous > 0.0f && x <= 0.0f)
            crossings.push_back((i - 1 + previous / (previous - x)) * kStep);
        previous = x;
        ASSERT_FALSE(bob->IsResting()) << "a swinging pendulum was put to rest";
    }
    ASSERT_GE(crossings.size(), 4u);
    const float measured = (crossings.back() - crossings.front()) / float(crossings.size() - 1);
    // Compound pendulum, with the first correction for the amplitude.
    const float inertia = size * size / 6.0f;
    const float analytic = 2 * kPi * std::sqrt((inertia + length * length) / (9.8f * length)) *
                           (1 + amplitude * amplitude / 16);
    EXPECT_NEAR(measured, analytic, 0.02f * analytic);
    // The joint holds the bob at its distance.
    EXPECT_NEAR(Length(bob->GetPosition() - pivot), length, 0.01f);
}

TEST(Joint, HingeLimitHolds)
{
    // A bar hinged to the world at one end about y falls under gravity and
    // must stop at the limit on either side.
    struct Case
    {
        const char* name;
        float lower, upper;
        float startTilt;  // initial turn about y, positive lifts the bar's free end
        float expectedStop;
    };
    const Case cases[] = {
        {"stops at the upper bound", -0.2f, 0.3f, 0.0f, 0.3f},
        {"stops at the lower bound", -0.4f, 0.2f, 0.0f, -0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JointWorld w;
        RigidBody* bar = w.Box(VECTOR3(2, 0.2f, 0.2f), VECTOR3(1, 0, 5));
        Joint* j = CreateHingeJoint(*w.world, *bar, nullptr, VECTOR3(0, 0, 5), VECTOR3(0, 1, 0));
        ASSERT_NE(j, nullptr);
        j->SetLimit(c.lower, c.upper);
        // Which way gravity turns the bar: it falls towards -z, a turn about
        // +y that carries +x down is positive. Make the upper case fall
        // positively and the lower case negatively.
        if (c.expectedStop < 0)
            w.world->SetGravity(VECTOR3(0, 0, 9.8f));
        // The bar's end at the hinge: the limit stops the bar by turning it
        // about the hinge, so that end stays where it is hinged.
        auto gap = [&] {
            const MATRIX m = bar->GetWorldMatrix();
            const VECTOR3 end = bar->GetPosition() - VECTOR3(m._11, m._12, m._13);
            return Length(end - VECTOR3(0, 0, 5));
        };
        float extreme = 0.0f, widest = 0.0f;
        for (int i = 0; i < 240; ++i)
        {
            w.Run(1);
            j->UpdateFrames();
            extreme = c.expectedStop > 0 ? std::fmax(extreme, j->signedAngle) : std::fmin(extreme, j->signedAngle);
            widest = std::fmax(widest, gap());
        }
        EXPECT_NEAR(j->signedAngle, c.expectedStop, 0.03f);
        EXPECT_LT(std::fabs(extreme), std::fabs(c.expectedStop) + 0.08f) << "overshoot " << extreme;
        // Still hinged where it was.
        EXPECT_NEAR(bar->GetPosition().y, 0.0f, 1e-3f);
        EXPECT_LT(widest, 0.01f) << "the hinge opened while the limit stopped the bar";
        // Resting against the limit for the rest of 10 s.
        w.Run(360);
        EXPECT_LT(gap(), 0.005f);
    }
}

TEST(Joint, HingeMotorReachesItsSpeed)
{
    struct Case
    {
        float target, maxTorque;
        float expected;  // spin after 2 s
    };
    // A 1 x 1 x 0.2 plate about z: inertia 1/6.
    const Case cases[] = {
        {3.0f, 10.0f, 3.0f},
        {-2.0f, 10.0f, -2.0f},
        // 0.05 N m gives 0.3 rad/s^2: 0.6 rad/s after 2 s, well short of 3.
        {3.0f, 0.05f, 0.6f},
        // No torque allowed: no drive at all.
        {3.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.maxTorque);
        JointWorld w(0.0f);
        RigidBody* plate = w.Box(VECTOR3(1, 1, 0.2f), VECTOR3(0, 0, 1));
        Joint* j = CreateHingeJoint(*w.world, *plate, nullptr, VECTOR3(0, 0, 1), VECTOR3(0, 0, 1));
        ASSERT_NE(j, nullptr);
        j->SetMotor(c.target, c.maxTorque);
        w.Run(120);
        EXPECT_NEAR(plate->GetAngularVelocity().z, c.expected, 0.02f * std::fabs(c.target));
        EXPECT_NEAR(plate->GetAngularVelocity().x, 0.0f, 1e-3f);
        EXPECT_NEAR(plate->GetPosition().z, 1.0f, 1e-3f);
    }
}

TEST(Joint, HingeAnglesAroundTheFullTurn)
{
    JointWorld w(0.0f);
    RigidBody* body = w.Box(VECTOR3(1, 1, 1), VECTOR3(0, 0, 0));
    Joint* j = CreateHingeJoint(*w.world, *body, nullptr, VECTOR3(), VECTOR3(0, 0, 1));
    ASSERT_NE(j, nullptr);
    struct Case
    {
        float turn;  // A about +z
        float angle, signedAngle;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},        {0.5f, 0.5f, 0.5f},         {-0.01f, 2 * kPi - 0.01f, -0.01f},
        {0.01f, 0.01f, 0.01f},     {-2.0f, 2 * kPi - 2.0f, -2.0f}, {3.0f, 3.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.turn);
        body->SetOrientation(AboutAxis(VECTOR3(0, 0, 1), c.turn));
        j->UpdateFrames();
        EXPECT_NEAR(j->angle, c.angle, 1e-3f);
        EXPECT_NEAR(j->signedAngle, c.signedAngle, 1e-3f);
    }
    // Just below a full turn the signed angle is near 0, so a limit about 0
    // sees no violation; a limit with a positive lower bound measures on
    // [0, 2 pi) and sees the turn.
    body->SetOrientation(AboutAxis(VECTOR3(0, 0, 1), -0.05f));
    j->SetLimit(-0.1f, 0.1f);
    EXPECT_EQ(CountKind(RowsOf(w, *j), AngularLimit), 0);
    j->SetLimit(0.1f, 1.0f);
    const std::vector<ContactRow> rows = RowsOf(w, *j);
    ASSERT_EQ(CountKind(rows, AngularLimit), 1);
    EXPECT_EQ(j->limit.side, 0);
    EXPECT_NEAR(j->limit.error, 2 * kPi - 0.05f - 1.0f, 1e-3f);
}

TEST(Joint, MotorAgainstAViolatedLimit)
{
    struct Case
    {
        float turn, target;
        int motorRows;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0},   // above the upper bound, driving further up
        {0.5f, -1.0f, 1},  // above it, driving back
        {-0.5f, -1.0f, 0}, // below the lower bound, driving further down
        {-0.5f, 1.0f, 1},
        {0.0f, 1.0f, 1},   // inside the range
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.turn << " " << c.target);
        JointWorld w(0.0f);
        RigidBody* body = w.Box(VECTOR3(1, 1, 1), VECTOR3());
        Joint* j = CreateHingeJoint(*w.world, *body, nullptr, VECTOR3(), VECTOR3(0, 0, 1));
        ASSERT_NE(j, nullptr);
        j->SetLimit(-0.3f, 0.3f);
        j->SetMotor(c.target, 5.0f);
        body->SetOrientation(AboutAxis(VECTOR3(0, 0, 1), c.turn));
        const std::vector<ContactRow> rows = RowsOf(w, *j);
        EXPECT_EQ(CountKind(rows, AngularMotor), c.motorRows);
        EXPECT_EQ(CountKind(rows, BallPoint), 2);
    }
}

TEST(Joint, SliderRowsAndLimit)
{
    JointWorld w(0.0f);
    RigidBody* body = w.Box(VECTOR3(1, 1, 1), VECTOR3(0, 0, 2));
    Joint* j = CreateSliderJoint(*w.world, *body, nullptr, VECTOR3(1, 0, 0));
    ASSERT_NE(j, nullptr);
    j->SetLimit(-1.0f, 1.0f);
    // 0.3 beyond the upper bound: one limit row whose depth is capped at 0.05.
    body->SetPosition(VECTOR3(1.3f, 0, 2));
    std::vector<ContactRow> rows = RowsOf(w, *j);
    EXPECT_EQ(CountKind(rows, PointOnLine), 2);
    ASSERT_EQ(CountKind(rows, LinearLimit), 1);
    for (const ContactRow& r : rows)
        if (r.kind == LinearLimit)
        {
            EXPECT_FLOAT_EQ(r.depth, 0.05f);
            EXPECT_NEAR(r.worldPointB.x, 1.0f, 1e-6f);
        }
    EXPECT_NEAR(j->angle, 1.3f, 1e-5f);

    // Pushed along and across the line: it stays on the line and stops at the bound.
    body->SetPosition(VECTOR3(0, 0, 2));
    body->SetLinearVelocity(VECTOR3(3, 1, 0));
    w.Run(120);
    EXPECT_NEAR(body->GetPosition().y, 0.0f, 0.02f);
    EXPECT_NEAR(body->GetPosition().z, 2.0f, 0.02f);
    EXPECT_LT(body->GetPosition().x, 1.05f);
    EXPECT_GT(body->GetPosition().x, 0.9f);

    // The motor drives it back along the line.
    j->SetMotor(-2.0f, 100.0f);
    w.Run(30);
    EXPECT_NEAR(body->GetLinearVelocity().x, -2.0f, 0.05f);
}

TEST(Joint, BallSwingAndTwistLimits)
{
    JointWorld w(0.0f);
    RigidBody* body = w.Box(VECTOR3(2, 0.3f, 0.3f), VECTOR3(1, 0, 0));
    Joint* j = CreateBallJoint(*w.world, *body, nullptr, VECTOR3(), VECTOR3(1, 0, 0));
    ASSERT_NE(j, nullptr);
    j->SetLimit(0.0f, 0.5f);
    j->SetTwistLimit(0.3f);
    // Spun about its own long axis and swung sideways: both limits catch it.
    body->SetAngularMomentum(VECTOR3(0.02f, 0, 0.3f));
    float swing = 0, twist = 0;
    for (int i = 0; i < 240; ++i)
    {
        w.Run(1);
        j->UpdateFrames();
        swing = std::fmax(swing, j->angle);
        RowsOf(w, *j);
        if (j->twist.active)
            twist = std::fmax(twist, std::fabs(j->twist.error));
    }
    EXPECT_LT(swing, 0.58f);
    EXPECT_GT(swing, 0.45f);
    EXPECT_LT(twist, 0.08f);
}

TEST(Joint, JointToTheWorldUsesWorldValues)
{
    JointWorld w(0.0f);
    RigidBody* body = w.Box(VECTOR3(1, 1, 1), VECTOR3(2, 0, 0));
    Joint* j = CreateBallJoint(*w.world, *body, nullptr, VECTOR3(1, 0, 0));
    ASSERT_NE(j, nullptr);
    body->SetPosition(VECTOR3(2.2f, 0, 0));
    const std::vector<ContactRow> rows = RowsOf(w, *j);
    ASSERT_EQ(rows.size(), 1u);
    const ContactRow& r = rows[0];
    EXPECT_NEAR(r.pointB.x, 1.0f, 1e-6f);  // the world point itself
    EXPECT_NEAR(r.worldPointA.x, 0.2f, 1e-5f);
    EXPECT_NEAR(r.depth, 0.2f, 1e-5f);
    EXPECT_EQ(r.bodyB, nullptr);
    EXPECT_EQ(Origin(j->worldFrameB).x, 1.0f);
}

TEST(Joint, GroupsContactsAndLifetime)
{
    PhysicsSizeInfo size;
    size.jointsCount = 2;
    JointWorld w(9.8f, &size);
    RigidBody* a = w.Box(VECTOR3(1, 1, 1), VECTOR3(0, 0, 5));
    RigidBody* b = w.Box(VECTOR3(1, 1, 1), VECTOR3(0.9f, 0, 5));
    RigidBody* c = w.Box(VECTOR3(1, 1, 1), VECTOR3(3, 0, 5));
    Joint* ab = CreateBallJoint(*w.world, *a, b, VECTOR3(0.45f, 0, 5));
    Joint* bc = CreateHingeJoint(*w.world, *c, b, VECTOR3(2, 0, 5), VECTOR3(0, 1, 0));
    ASSERT_TRUE(ab && bc);
    JointStage* stage = GetJointStage(*w.world);
    EXPECT_EQ(stage->groupCount, 1) << "joints sharing a body form one group";
    EXPECT_EQ(CreateBallJoint(*w.world, *a, c, VECTOR3()), nullptr);
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back(), kNoJointsMessage);
    EXPECT_EQ(CreateBallJoint(*w.world, *a, a, VECTOR3()), nullptr) << "a joint needs two bodies";

    // Overlapping jointed bodies make no contact, unless allowed.
    EXPECT_TRUE(JointBlocksContact(*a, *b));
    EXPECT_TRUE(JointBlocksContact(*b, *a));
    EXPECT_FALSE(JointBlocksContact(*a, *c));
    ab->SetAllowContacts(true);
    EXPECT_FALSE(JointBlocksContact(*a, *b));

    // Freeing the middle joint splits the group; freeing a body frees its joints.
    FreeJoint(*w.world, ab);
    EXPECT_EQ(stage->groupCount, 1);
    EXPECT_EQ(a->island, nullptr);
    FreeJoint(*w.world, ab);  // no longer a live joint: ignored
    w.world->FreeBody(c);
    EXPECT_EQ(stage->groupCount, 0);
    EXPECT_EQ(b->jointList, nullptr);
    EXPECT_EQ(b->island, nullptr);
    EXPECT_EQ(w.world->JointPool().UsedCount(), 0);
    w.Run(5);  // nothing left dangling
}

namespace
{
struct Push : PhysicsController
{
    int calls = 0;
    void Step(ControllerNode* node, float) override
    {
        ++calls;
        node->SetForce(VECTOR3(2, 0, 0));
        node->secondForce = VECTOR3(-2, 0, 0);
    }
};
}  // namespace

TEST(Joint, ControllersAndDamping)
{
    JointWorld w(0.0f);
    RigidBody* a = w.Box(VECTOR3(1, 1, 1), VECTOR3(0, 0, 0));
    RigidBody* b = w.Box(VECTOR3(1, 1, 1), VECTOR3(0, 0, 3));
    Joint* j = CreateSliderJoint(*w.world, *a, b, VECTOR3(1, 0, 0));
    ASSERT_NE(j, nullptr);
    Push push;
    ASSERT_NE(AddJointController(*w.world, *j, &push, 1), nullptr);
    w.Run(10);
    EXPECT_EQ(push.calls, 5);  // every second sub-step
    // Equal and opposite pushes: A and B slide apart along x.
    EXPECT_GT(a->GetLinearVelocity().x, 0.1f);
    EXPECT_LT(b->GetLinearVelocity().x, -0.1f);
    j->SetEnabled(false);
    const int before = push.calls;
    w.Run(4);
    EXPECT_EQ(push.calls, before) << "a disabled joint runs no controllers";

    // Hinge damping slows the relative spin about the axis only.
    JointWorld d(0.0f);
    RigidBody* wheel = d.Box(VECTOR3(1, 1, 0.2f), VECTOR3());
    Joint* h = CreateHingeJoint(*d.world, *wheel, nullptr, VECTOR3(), VECTOR3(0, 0, 1));
    ASSERT_NE(h, nullptr);
    h->SetDamping(0.05f);
    wheel->SetAngularMomentum(VECTOR3(0, 0, 1.0f / 6.0f * 2.0f));
    d.Run(60);
    const float spin = wheel->GetAngularVelocity().z;
    EXPECT_LT(spin, 1.9f);
    EXPECT_GT(spin, 0.5f);
}
