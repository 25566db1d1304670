// Whole scenes through the world's sub-step: the narrow phase, contacts,
// stacking, the solver and the rest logic together, each against what
// mechanics predicts. Every scene runs on the triangle-query callback path
// and on the world's own mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "PhysicsTestHelpers.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Solver.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 9.8f;
constexpr float kPi = 3.14159265f;

float Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Static triangles built in code.
struct Ground
{
    std::vector<float> vertices;
    std::vector<StaticTriangle> triangles;
    std::vector<int32_t> all;

    void AddQuad(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d)
    {
        const int32_t base = int32_t(vertices.size() / 4);
        for (const VECTOR3& v : {a, b, c, d})
            vertices.insert(vertices.end(), {v.x, v.y, v.z, 0.0f});
        StaticTriangle t;
        t.vertexIndex[0] = base;
        t.vertexIndex[1] = base + 1;
        t.vertexIndex[2] = base + 2;
        triangles.push_back(t);
        t.vertexIndex[1] = base + 2;
        t.vertexIndex[2] = base + 3;
        triangles.push_back(t);
        all.push_back(int32_t(triangles.size()) - 2);
        all.push_back(int32_t(triangles.size()) - 1);
    }
    // A square of half size `half` in x-y, tilted about y so that it falls
    // towards +x; counter-clockwise seen from above its normal.
    static Ground Plane(float half, float tiltDegrees = 0.0f)
    {
        const float t = tiltDegrees * kPi / 180.0f;
        auto at = [&](float x, float y) { return VECTOR3(x * std::cos(t), y, -x * std::sin(t)); };
        Ground g;
        g.AddQuad(at(-half, -half), at(half, -half), at(half, half), at(-half, half));
        return g;
    }
    int32_t VertexCount() const { return int32_t(vertices.size() / 4); }
};

const Ground* g_ground = nullptr;

void AllTriangles(const VECTOR3&, const VECTOR3&, const int32_t** indices, const StaticTriangle** triangles,
                  const float** vertices, int32_t* indexCount, int32_t* triangleCount, PhysicsBody*)
{
    *indices = g_ground->all.data();
    *triangles = g_ground->triangles.data();
    *vertices = g_ground->vertices.data();
    *indexCount = int32_t(g_ground->all.size());
    *triangleCount = int32_t(g_ground->triangles.size());
}

int g_staticReports = 0;
void CountReport(ContactReport* report)
{
    if (report->kindB == 0)
        ++g_staticReports;
}

QUATERNION FromAxes(const VECTOR3& x, const VECTOR3& y, const VECTOR3& z)
{
    MATRIX m(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, 0, 0, 0, 1);
    QUATERNION q;
    QuaternionRotationMatrix(&q, &m);
    return q;
}

class Scene
{
public:
    Scene(const Ground& ground, bool useCallback, const PhysicsSizeInfo* size = nullptr)
        : m_ground(ground)
    {
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -kGravity);
        world = CreatePhysicsWorld(size, nullptr, &params);
        stage = new NarrowPhaseStage(*world);
        g_ground = &m_ground;
        if (useCallback)
            world->SetTriangleQueryCallback(AllTriangles);
        else
            stage->GetStaticMesh().Build(m_ground.vertices.data(), m_ground.VertexCount(), m_ground.triangles.data(),
                                         int32_t(m_ground.triangles.size()), 4, 8);
        EXPECT_TRUE(InstallSolverStages(*world));
        world->SetErrorLevel(1);
        g_staticReports = 0;
    }
    ~Scene()
    {
        DestroyPhysicsWorld(world);
        delete stage;
    }

    RigidBody* AddBox(const VECTOR3& size, const VECTOR3& at, const QUATERNION& q = QUATERNION(0, 0, 0, 1),
                      float mass = 1.0f)
    {
        return AddBoxBody(*world, size, at, q, mass);
    }
    RigidBody* AddSphere(float radius, const VECTOR3& at, float mass = 1.0f)
    {
        RigidBody* body = world->CreateRigidBody();
        Geometry* g = body->CreateGeometry();
        g->SetSphere(radius);
        body->SetMass(mass);
        const float i = 0.4f * mass * radius * radius;
        body->SetInertia(VECTOR3(i, i, i));
        body->SetPosition(at);
        body->UpdateBounds();
        return body;
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            world->Step(kStep, 1);
    }

    PhysicsWorld* world = nullptr;
    NarrowPhaseStage* stage = nullptr;

private:
    Ground m_ground;
};

float TiltDegrees(const RigidBody& body)
{
    const float c = std::fabs(body.state.transform._33);
    return std::acos(std::fmin(1.0f, c)) * 180.0f / kPi;
}

bool SamePose(const RigidBody& a, const RigidBody& b)
{
    return std::memcmp(&a.state, &b.state, sizeof(a.state)) == 0 &&
           std::memcmp(&a.linearVelocity, &b.linearVelocity, sizeof(VECTOR3)) == 0 &&
           std::memcmp(&a.angularVelocity, &b.angularVelocity, sizeof(VECTOR3)) == 0;
}

class SceneTest : public ::testing::TestWithParam<bool>
{
};
INSTANTIATE_TEST_SUITE_P(Paths, SceneTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Callback" : "OwnMesh"; });
}  // namespace

TEST_P(SceneTest, BoxComesToRestAndStaysBitwiseStill)
{
    Scene scene(Ground::Plane(10.0f), GetParam());
    scene.world->GetCollisionGroups().Set(0, -1, 3);
    scene.world->SetContactCallback(CountReport);
    RigidBody* box = scene.AddBox(VECTOR3(1, 1, 1), VECTOR3(0, 0, 1.0f));
    int restedAt = -1;
    for (int i = 0; i < 360 && restedAt < 0; ++i)
    {
        scene.Run(1);
        if (box->IsResting())
            restedAt = i;
    }
    ASSERT_GE(restedAt, 0) << "no rest within 360 steps";
    // Resting contacts leave a slop of 0.001 g alone; each step gravity
    // sinks the box by g h^2 / 2 and the correction, half of the excess
    // depth per step, balances that at an excess of g h^2.
    const float slop = 0.001f * kGravity;
    const float settled = 0.5f - slop - kGravity * kStep * kStep;
    const float z = box->GetPosition().z;
    EXPECT_NEAR(z, settled, 0.001f);
    EXPECT_LE(z, 0.5f - slop);
    EXPECT_LT(TiltDegrees(*box), 1.0f);

    const RigidBody before = *box;
    g_staticReports = 0;
    scene.Run(600);
    EXPECT_TRUE(box->IsResting());
    EXPECT_TRUE(SamePose(before, *box));
    EXPECT_EQ(g_staticReports, 0) << "a resting box is still tested against the ground";
}

TEST_P(SceneTest, SphereReboundFollowsRestitution)
{
    const float drop = 1.0f;
    const float impact = std::sqrt(2.0f * kGravity * drop);
    for (const float e : {0.4f, 0.0f})
    {
        SCOPED_TRACE(e);
        Scene scene(Ground::Plane(10.0f), GetParam());
        scene.world->SetMaterial(0, 0.5f, e);
        RigidBody* ball = scene.AddSphere(0.5f, VECTOR3(0, 0, 0.5f + drop));
        float hit = 0.0f, rebound = 0.0f, lowest = 0.0f, apex = -1.0f;
        for (int i = 0; i < 240; ++i)
        {
            const float before = ball->GetLinearVelocity().z;
            scene.Run(1);
            if (hit == 0.0f && ball->GetLinearVelocity().z > before + 1.0f)
            {
                // The contact acts before this step's gravity.
                hit = -before;
                rebound = ball->GetLinearVelocity().z + kGravity * kStep;
                lowest = ball->GetPosition().z - rebound * kStep;
            }
            if (hit > 0.0f)
                apex = std::fmax(apex, ball->GetPosition().z);
        }
        ASSERT_GT(hit, 0.0f);
        EXPECT_NEAR(hit, impact, 0.05f * impact);
        if (e > 0.0f)
        {
            EXPECT_NEAR(rebound, e * hit, 0.1f * e * hit);
            // Rise from where it hit: (e v)^2 / 2g, less the g h^2 per step
            // the integrator gives up over the e v / (g h) steps of the climb.
            const float rise = (e * hit) * (e * hit) / (2.0f * kGravity) - e * hit * kStep;
            EXPECT_NEAR(apex - lowest, rise, 0.15f * rise);
        }
        else
        {
            // No bounce: only the push out of the overlap it landed in
            // (6.6 cm deep at 4.4 m/s) lifts it, and never by more than
            // that overlap.
            EXPECT_LT(apex - 0.5f, 0.03f);
        }
    }
}

namespace
{
// A 4 x 4 pit with walls 3 high; the floor at z = 0.
Ground Pit()
{
    Ground g = Ground::Plane(2.0f);
    const float h = 3.0f;
    const VECTOR3 c[4] = {VECTOR3(-2, -2, 0), VECTOR3(2, -2, 0), VECTOR3(2, 2, 0), VECTOR3(-2, 2, 0)};
    // Walls face inwards.
    for (int i = 0; i < 4; ++i)
    {
        const VECTOR3& a = c[i];
        const VECTOR3& b = c[(i + 1) % 4];
        g.AddQuad(b, a, a + VECTOR3(0, 0, h), b + VECTOR3(0, 0, h));
    }
    return g;
}

struct Pile
{
    std::vector<RigidBody*> boxes;
    std::vector<VECTOR3> sizes;
};

Pile DropPile(Scene& scene, int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> size(0.4f, 0.8f), spot(-1.4f, 1.4f), turn(-kPi, kPi);
    Pile pile;
    for (int i = 0; i < count; ++i)
    {
        const VECTOR3 s(size(rng), size(rng), size(rng));
        const VECTOR3 at(spot(rng), spot(rng), 1.0f + 0.9f * float(i));
        const VECTOR3 axis(0, 0, 1);
        QUATERNION q;
        QuaternionRotationAxis(&q, &axis, turn(rng));
        pile.boxes.push_back(scene.AddBox(s, at, q));
        pile.sizes.push_back(s);
    }
    return pile;
}

double Energy(const Pile& pile)
{
    double e = 0.0;
    for (const RigidBody* b : pile.boxes)
    {
        const VECTOR3& v = b->GetLinearVelocity();
        e += 0.5 * b->mass * Dot(v, v) + 0.5 * Dot(b->GetAngularMomentum(), b->GetAngularVelocity()) +
             double(b->mass) * kGravity * b->GetPosition().z;
    }
    return e;
}
}  // namespace

TEST_P(SceneTest, PileOfThirtyBoxesNeverGainsEnergy)
{
    Scene scene(Pit(), GetParam());
    const Pile pile = DropPile(scene, 30, 7u);
    const double start = Energy(pile);
    double highest = 0.0;
    bool nan = false;
    for (int i = 0; i < 1200; ++i)
    {
        scene.Run(1);
        highest = std::fmax(highest, Energy(pile));
        for (const RigidBody* b : pile.boxes)
            nan = nan || !std::isfinite(Dot(b->GetLinearVelocity(), b->GetLinearVelocity())) ||
                  !std::isfinite(Dot(b->GetAngularVelocity(), b->GetAngularVelocity()));
    }
    EXPECT_FALSE(nan);
    EXPECT_LE(highest, start * 1.01);
    int resting = 0;
    for (const RigidBody* b : pile.boxes)
    {
        resting += b->IsResting() ? 1 : 0;
        // Nothing escapes the pit or falls through its floor.
        EXPECT_GT(b->GetPosition().z, 0.0f);
        EXPECT_LT(std::fabs(b->GetPosition().x), 2.0f);
        EXPECT_LT(std::fabs(b->GetPosition().y), 2.0f);
    }
    RecordProperty("resting", resting);
}

// Boxes landing fast on the floor, each alone: one contact per step stops a
// corner only and sets the box spinning while its centre goes on down; once
// the centre is behind the surface, nothing may push it out underneath.
TEST_P(SceneTest, FastLandingBoxesNeverEndBelowTheFloor)
{
    for (uint32_t seed = 1; seed <= 10; ++seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> size(0.4f, 0.8f), lean(-0.3f, 0.3f), turn(-kPi, kPi),
            speed(7.0f, 20.0f);
        Scene scene(Ground::Plane(40.0f), GetParam());
        std::vector<RigidBody*> boxes;
        for (int k = 0; k < 9; ++k)
        {
            const VECTOR3 s(size(rng), size(rng), size(rng));
            VECTOR3 axis(lean(rng), lean(rng), 1.0f);
            QUATERNION q;
            QuaternionRotationAxis(&q, &axis, turn(rng));
            // Far enough apart that they never meet.
            RigidBody* box = scene.AddBox(s, VECTOR3(-2.4f + 2.4f * float(k % 3), -2.4f + 2.4f * float(k / 3), 1.0f), q);
            box->SetLinearVelocity(VECTOR3(0, 0, -speed(rng)));
            boxes.push_back(box);
        }
        scene.Run(90);
        for (size_t k = 0; k < boxes.size(); ++k)
        {
            const VECTOR3& p = boxes[k]->GetPosition();
            EXPECT_GT(p.z, 0.0f) << "seed " << seed << ", box " << k;
            EXPECT_LT(std::fabs(p.x), 40.0f) << "seed " << seed << ", box " << k;
            EXPECT_LT(std::fabs(p.y), 40.0f) << "seed " << seed << ", box " << k;
        }
    }
}

namespace
{
// A curved field of 2-unit quads over [-half, half]^2, each split along its
// (x, y)-(x + 2, y + 2) diagonal.
struct Field
{
    static float Height(float x, float y) { return 0.4f * std::sin(x / 3.0f) * std::cos(y / 4.0f); }
    explicit Field(float half) : half(half)
    {
        for (float x = -half; x < half; x += 2.0f)
            for (float y = -half; y < half; y += 2.0f)
                ground.AddQuad(VECTOR3(x, y, Height(x, y)), VECTOR3(x + 2, y, Height(x + 2, y)),
                               VECTOR3(x + 2, y + 2, Height(x + 2, y + 2)), VECTOR3(x, y + 2, Height(x, y + 2)));
    }
    // The surface under (x, y), as the triangles lie.
    float SurfaceAt(float x, float y) const
    {
        const float x0 = -half + 2.0f * std::floor((x + half) / 2.0f),
                    y0 = -half + 2.0f * std::floor((y + half) / 2.0f);
        const float u = (x - x0) / 2.0f, v = (y - y0) / 2.0f;
        const float a = Height(x0, y0), b = Height(x0 + 2, y0), c = Height(x0 + 2, y0 + 2), d = Height(x0, y0 + 2);
        return u >= v ? a + u * (b - a) + v * (c - b) : a + v * (d - a) + u * (c - d);
    }
    float half;
    Ground ground;
};

QUATERNION Tilted(float yaw, float lean, float across)
{
    const VECTOR3 up(0, 0, 1), side(std::cos(across), std::sin(across), 0);
    QUATERNION turn, tilt, q;
    QuaternionRotationAxis(&turn, &up, yaw);
    QuaternionRotationAxis(&tilt, &side, lean);
    QuaternionMultiply(&q, &turn, &tilt);
    return q;
}
}  // namespace

// Plates 2 x 4 x thickness arriving tilted at up to 40 m/s without
// restitution: one contact per step stops one corner while the rest goes on
// down, and a thin plate can pass the surface between two steps. None may
// end up under the road, however fast it came; each comes to lie on it.
TEST_P(SceneTest, FastPlatesNeverEndUpUnderTheRoad)
{
    const Field field(12.0f);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> turn(-3.1f, 3.1f), lean(0.05f, 0.35f);
    for (const float thickness : {1.0f, 0.3f})
        for (const float speed : {10.0f, 20.0f, 30.0f, 40.0f})
        {
            SCOPED_TRACE(testing::Message() << thickness << " m at " << speed << " m/s");
            Scene scene(field.ground, GetParam());
            scene.world->SetMaterial(0, 0.5f, 0.0f);
            std::vector<RigidBody*> plates;
            for (int k = 0; k < 4; ++k)
            {
                const float x = -4.5f + 6.0f * float(k % 2), y = -4.5f + 9.0f * float(k / 2);
                const float yaw = turn(rng), tilt = lean(rng), across = turn(rng);
                // Lowest corner about 0.3 above the surface: it lands at once.
                RigidBody* plate = scene.AddBox(VECTOR3(2, 4, thickness), VECTOR3(x, y, field.SurfaceAt(x, y) + 2.6f),
                                                Tilted(yaw, tilt, across));
                plate->SetLinearVelocity(VECTOR3(0, 0, -speed));
                plates.push_back(plate);
            }
            scene.Run(180);
            for (size_t k = 0; k < plates.size(); ++k)
            {
                const VECTOR3& p = plates[k]->GetPosition();
                ASSERT_LT(std::fmax(std::fabs(p.x), std::fabs(p.y)), 10.0f) << "plate " << k << " left the field";
                EXPECT_GT(p.z, field.SurfaceAt(p.x, p.y)) << "plate " << k << " is under the road";
                // Lying on it, not stuck in it: no corner deeper than a few cm.
                const MATRIX& m = plates[k]->state.transform;
                for (int c = 0; c < 8; ++c)
                {
                    const VECTOR3 corner = p + VECTOR3(m._11, m._12, m._13) * ((c & 1) ? 1.0f : -1.0f) +
                                           VECTOR3(m._21, m._22, m._23) * ((c & 2) ? 2.0f : -2.0f) +
                                           VECTOR3(m._31, m._32, m._33) * ((c & 4) ? 0.5f : -0.5f) * thickness;
                    EXPECT_GT(corner.z, field.SurfaceAt(corner.x, corner.y) - 0.05f)
                        << "plate " << k << " corner " << c;
                }
            }
        }
}

namespace
{
struct SlopeRun
{
    float travel = 0.0f;
    bool resting = false;
};

// A flat 2 x 2 x 0.5 box set down on a square tilted by `degrees`, mu = 0.5.
SlopeRun RunSlope(bool useCallback, float degrees, float seconds)
{
    Scene scene(Ground::Plane(12.0f, degrees), useCallback);
    const float t = degrees * kPi / 180.0f;
    const VECTOR3 down(std::cos(t), 0, -std::sin(t));  // along the slope
    const VECTOR3 up(std::sin(t), 0, std::cos(t));     // its normal
    const VECTOR3 start = down * -7.0f + up * 0.251f;
    RigidBody* box = scene.AddBox(VECTOR3(2, 2, 0.5f), start, FromAxes(down, VECTOR3(0, 1, 0), up));
    scene.Run(int(seconds * 60.0f));
    return {Dot(box->GetPosition() - start, down), box->IsResting()};
}

float CoulombTravel(float degrees, float mu, float seconds)
{
    const float t = degrees * kPi / 180.0f;
    return 0.5f * kGravity * (std::sin(t) - mu * std::cos(t)) * seconds * seconds;
}
}  // namespace

TEST_P(SceneTest, BoxOnSlopeHoldsAtTwentyDegreesAndSlidesAtThirtyFiveAndFortyFive)
{
    // tan 20 = 0.36 < mu: it settles after a short creep and stays.
    const SlopeRun hold = RunSlope(GetParam(), 20.0f, 3.0f);
    EXPECT_TRUE(hold.resting);
    EXPECT_LT(std::fabs(hold.travel), 0.1f);
    RecordProperty("travel20", std::to_string(hold.travel));
    // Steeper than the friction angle it must keep sliding (a calm start
    // must not put it to rest), with friction holding it back.
    for (const float degrees : {35.0f, 45.0f})
    {
        SCOPED_TRACE(degrees);
        const SlopeRun slide = RunSlope(GetParam(), degrees, 2.0f);
        EXPECT_FALSE(slide.resting);
        EXPECT_GT(slide.travel, 0.85f * CoulombTravel(degrees, 0.5f, 2.0f));
        EXPECT_LT(slide.travel, 0.85f * CoulombTravel(degrees, 0.0f, 2.0f));
        RecordProperty("travel" + std::to_string(int(degrees)), std::to_string(slide.travel));
    }
}

// The Coulomb rate g (sin - mu cos) itself. The box slides on one corner
// at a time, where the sticking impulse points some 30 degrees off the
// slip: friction must still act straight against the slip, or it holds the
// box back 15 % too little (1.4 times the travel at 35 degrees).
TEST_P(SceneTest, SlidingBoxFollowsTheCoulombRate)
{
    for (const float degrees : {35.0f, 45.0f})
    {
        SCOPED_TRACE(degrees);
        const float expected = CoulombTravel(degrees, 0.5f, 2.0f);
        EXPECT_NEAR(RunSlope(GetParam(), degrees, 2.0f).travel, expected, 0.15f * expected);
    }
}

namespace
{
std::vector<RigidBody*> Tower(Scene& scene, int count)
{
    std::vector<RigidBody*> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back(scene.AddBox(VECTOR3(1, 1, 1), VECTOR3(0, 0, 0.501f + 1.001f * float(i))));
    return boxes;
}
}  // namespace

TEST_P(SceneTest, StackOfFiveHoldsAndFallsWhenItsBaseGoes)
{
    Scene scene(Ground::Plane(10.0f), GetParam());
    std::vector<RigidBody*> boxes = Tower(scene, 5);
    scene.Run(600);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        SCOPED_TRACE(i);
        const VECTOR3& p = boxes[i]->GetPosition();
        EXPECT_LT(std::sqrt(p.x * p.x + p.y * p.y), 0.05f);
        EXPECT_TRUE(boxes[i]->IsResting());
    }
    // Each of the five contacts settles g h^2 beyond the allowed slop.
    const float settle = 0.001f * kGravity + kGravity * kStep * kStep;
    EXPECT_NEAR(boxes.back()->GetPosition().z, 4.5f - 5.0f * settle, 0.05f);

    // Resting, the stack is left alone: nothing moves at all.
    std::vector<RigidBody> before;
    for (RigidBody* b : boxes)
        before.push_back(*b);
    scene.Run(60);
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_TRUE(SamePose(before[i], *boxes[i])) << i;

    // Without its base the rest wakes and falls by a box height.
    const float heights[] = {boxes[1]->GetPosition().z, boxes[4]->GetPosition().z};
    scene.world->FreeBody(boxes[0]);
    scene.Run(180);
    EXPECT_NEAR(boxes[1]->GetPosition().z, heights[0] - 1.0f, 0.1f);
    EXPECT_NEAR(boxes[4]->GetPosition().z, heights[1] - 1.0f, 0.1f);
}

// Ten boxes dropped onto each other across small gaps land one after the
// other, each on a corner when a box has only one contact per pair. They
// must stand straight: a box lying face on face is carried on three points
// well inside the face it shares with the box below (three of the four
// corners would leave its centre on their diagonal, over which it rocks),
// and the stack's support rows keep their impulse sums so that they settle
// instead of pushing the boxes apart. Starts shifted and turned by a few
// millimetres, and one dropped from 5 cm, must stand as straight.
TEST_P(SceneTest, TowerOfTenStandsAndLeansLittle)
{
    struct Case
    {
        float restitution;
        float gap;
        float shift;  // every box moved sideways by up to this, and turned a little
        float lift;   // the whole tower starts this much higher
    };
    const Case cases[] = {{0.4f, 0.001f, 0, 0},      {0.4f, 0.002f, 0, 0},     {0.0f, 0.001f, 0, 0},
                          {0.0f, 0.002f, 0, 0},      {0.0f, 0.001f, 0.004f, 0}, {0.4f, 0.0f, 0.006f, 0},
                          {0.0f, 0.001f, 0, 0.05f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "restitution " << c.restitution << ", gaps of " << c.gap << ", shift "
                                        << c.shift << ", lift " << c.lift);
        Scene scene(Ground::Plane(10.0f), GetParam());
        scene.world->SetMaterial(0, 0.5f, c.restitution);
        std::mt19937 random(7u);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<RigidBody*> boxes;
        for (int i = 0; i < 10; ++i)
        {
            const VECTOR3 at(c.shift * unit(random), c.shift * unit(random),
                             0.5f + c.lift + c.gap + (1.0f + c.gap) * float(i));
            const float turn = 2.0f * c.shift * unit(random);
            boxes.push_back(scene.AddBox(VECTOR3(1, 1, 1), at, QUATERNION(0, 0, std::sin(turn), std::cos(turn))));
        }
        scene.Run(1200);
        float drift = 0.0f;
        int resting = 0;
        for (RigidBody* b : boxes)
        {
            const VECTOR3& p = b->GetPosition();
            drift = std::fmax(drift, std::sqrt(p.x * p.x + p.y * p.y));
            resting += b->IsResting() ? 1 : 0;
        }
        RecordProperty("drift", std::to_string(drift));
        RecordProperty("top", std::to_string(boxes.back()->GetPosition().z));
        RecordProperty("resting", resting);
        EXPECT_LT(drift, 0.05f);
        EXPECT_GT(boxes.back()->GetPosition().z, 9.2f) << "the tower fell";
        EXPECT_EQ(resting, 10);
    }
}

TEST_P(SceneTest, SameSceneTwiceIsBitwiseIdentical)
{
    std::vector<std::vector<RigidBody>> runs;
    for (int run = 0; run < 2; ++run)
    {
        Scene scene(Pit(), GetParam());
        const Pile pile = DropPile(scene, 12, 3u);
        scene.Run(300);
        runs.emplace_back();
        for (RigidBody* b : pile.boxes)
            runs.back().push_back(*b);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_TRUE(SamePose(runs[0][i], runs[1][i])) << i;
}
