// The physics task on small scenes: the fixed-step accumulator, a crate
// dropped onto the level grid, parking and freeing of removed bodies, the
// ground-height query, the level's collision groups and the release of a
// level's world.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "BindingFixture.h"
#include "physics/CarHook.h"
#include "physics/engine/AnimatedBody.h"

using namespace physics_test;

namespace
{
constexpr float kGravity = 9.8f;

class PhysicsTaskTest : public BindingTest
{
};
} // namespace

TEST_F(PhysicsTaskTest, TheAccumulatorRunsStepsOfASixtiethAtTwiceTheFrameClock)
{
    struct Case {
        const char* what;
        float frame;
        int steps[3];     // per update
        float remainder;  // after the third update
    } cases[] = {
        {"a long frame counts as 0.05 s: six steps", 0.2f, {6, 6, 6}, 0.0f},
        {"a sixtieth of a second: two steps", 1.0f / 60.0f, {2, 2, 2}, 0.0f},
        {"0.005 s: no step, then one, then none", 0.005f, {0, 1, 0}, 0.0133333f},
        {"no time: nothing", 0.0f, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        physics = std::make_unique<CPPhysics>();
        ASSERT_TRUE(physics->CreateWorld());
        for (int update = 0; update < 3; ++update) {
            const int32_t before = physics->GetWorld()->GetFrameCounter();
            g_DeltaTime = c.frame;
            physics->Update();
            EXPECT_EQ(physics->GetWorld()->GetFrameCounter() - before, c.steps[update]) << "update " << update;
        }
        EXPECT_NEAR(physics->GetStepAccumulator(), c.remainder, 1e-6f);
        physics->ReleaseAll();
    }
}

TEST_F(PhysicsTaskTest, ACrateDroppedFromFiveMetresLandsOnTimeComesToRestAndItsObjectFollows)
{
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Flat(40.0f));
    CPGameObject* crate = Crate(VECTOR3(0.5f, -0.25f, 5.0f));
    CPPhysicData* data = Drop(crate);
    ASSERT_NE(data, nullptr);
    RigidBody* body = data->GetRigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->GetMass(), 20.0f);

    // Closed form: the bottom meets the road after sqrt(2 h / g).
    const float closedFormSteps = std::sqrt(2.0f * 5.0f / kGravity) / CPPhysics::kStep;
    int landing = -1;
    for (int step = 1; step <= 600; ++step) {
        Steps(1);
        if (landing < 0 && body->GetPosition().z <= 0.0f)
            landing = step;
    }
    ASSERT_GT(landing, 0) << "the crate never reached the road";
    EXPECT_LE(std::fabs(float(landing) - closedFormSteps), 1.0f) << landing << " against " << closedFormSteps;

    // On the road (sunk by the contact slop at most), upright, where it fell.
    EXPECT_NEAR(body->GetPosition().z, 0.0f, 0.02f);
    EXPECT_NEAR(body->GetPosition().x, 0.5f, 0.01f);
    EXPECT_NEAR(body->GetPosition().y, -0.25f, 0.01f);
    EXPECT_LT(Tilt(body->GetTransform()), 1.0f);
    EXPECT_GT(data->GetGatheredCount(), 0) << "the grid found the road under it";

    // And it rests there. (The pose copy wakes every synchronised body, so
    // it rests by its contacts, not asleep.)
    const VECTOR3 rested = body->GetPosition();
    Steps(240);
    const VECTOR3 moved = body->GetPosition() - rested;
    EXPECT_LT(Vec3Length(&moved), 0.001f);

    // The object's world matrix is the body's transform.
    const MATRIX& world = crate->GetWorldMatrix();
    const MATRIX& transform = body->GetTransform();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(world.m[r][c], transform.m[r][c], 1e-5f) << r << "," << c;
}

// The step hands the engine what a body's box touches; the rest of the
// body's list (the cells around, for the shadow decal and the off-road
// test) is gathered when the game reads it, and is then the level grid's
// whole list for that box.
TEST_F(PhysicsTaskTest, ABodysGatheredListReadAfterTheStepIsTheGridsWholeListForItsBox)
{
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Field(40, 0.5f, -10.0f, -10.0f, [](float x, float y) { return 0.05f * std::sin(x + 2.0f * y); }));
    CPGameObject* crate = Crate(VECTOR3(0.3f, 0.2f, 2.0f));
    CPPhysicData* data = Drop(crate);
    ASSERT_NE(data, nullptr);
    CPLevelCollision& level = physics->GetLevelCollision();
    struct Case {
        const char* what;
        VECTOR3 lo, hi;
    } cases[] = {
        {"over one cell", {0.1f, 0.1f, -1.0f}, {1.1f, 1.2f, 1.0f}},
        {"across four cells", {-1.5f, -2.5f, -0.2f}, {2.5f, 1.0f, 0.2f}},
        {"above the road", {0.1f, 0.1f, 3.0f}, {1.1f, 1.2f, 4.0f}},
        {"off the road", {30.0f, 30.0f, -1.0f}, {31.0f, 31.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t* indices = nullptr;
        const StaticTriangle* triangles = nullptr;
        const float* vertices = nullptr;
        int32_t indexCount = 0, triangleCount = 0;
        CPPhysics::TriangleQuery(c.lo, c.hi, &indices, &triangles, &vertices, &indexCount, &triangleCount,
                                 data->GetRigidBody());
        std::vector<int32_t> touching(indices, indices + indexCount), whole, alone;
        level.Query(c.lo, c.hi, whole);
        bool complete = true;
        level.QueryTouching(c.lo, c.hi, alone, complete);
        EXPECT_EQ(touching, alone) << "the engine gets what the box touches";
        EXPECT_EQ(data->HasGathered(), !whole.empty()) << "asked before the list is completed";
        ASSERT_EQ(data->GetGatheredCount(), int32_t(whole.size()));
        EXPECT_EQ(data->HasGathered(), !whole.empty());
        const std::vector<int32_t>& gathered = data->GetGathered();
        EXPECT_EQ(std::vector<int32_t>(gathered.begin(), gathered.begin() + data->GetGatheredCount()), whole);
    }
}

TEST_F(PhysicsTaskTest, ARemovedBodyIsParkedThenFreedInTheThirdUpdateAndItsSlotIsTakenAgain)
{
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Flat(40.0f));
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 3; ++i) {
        CPGameObject* crate = Crate(VECTOR3(3.0f * float(i), 0, 1));
        bodies.push_back(Drop(crate)->GetRigidBody());
    }
    Steps(5);

    const float expected[3] = {-1000.0f, -1500.0f, -2000.0f};
    const float lastZ = objects[1]->GetPosition().z;
    for (int i = 0; i < 3; ++i) {
        CPPhysicData* data = Data(objects[size_t(i) + 1].get());
        RemovePhysicsObject(data);
        EXPECT_FALSE(data->HasBody());
        EXPECT_FLOAT_EQ(bodies[size_t(i)]->GetPosition().z, expected[i]);
        EXPECT_FALSE(bodies[size_t(i)]->IsEnabled());
        EXPECT_EQ(bodies[size_t(i)]->GetUserData(), nullptr);
    }
    EXPECT_EQ(physics->GetPendingRemovalCount(), 3u);
    const PhysicsWorld& world = *physics->GetWorld();
    for (int update = 1; update <= 3; ++update) {
        Steps(1);
        EXPECT_EQ(physics->GetPendingRemovalCount(), update < 3 ? 3u : 0u) << "update " << update;
        // Parked bodies stay put while they wait.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(world.RigidPool().IsInUse(bodies[size_t(i)]), update < 3);
    }
    // The synchronised objects whose bodies left are skipped, not moved.
    EXPECT_FLOAT_EQ(objects[1]->GetPosition().z, lastZ);

    // A new body takes a freed slot.
    CPGameObject* next = Crate(VECTOR3(0, 5, 1));
    RigidBody* reused = Drop(next)->GetRigidBody();
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), reused), bodies.end());
    Steps(3);
    EXPECT_EQ(reused->GetUserData(), next);
}

TEST_F(PhysicsTaskTest, TheParkingHeightStepsDownAndStartsAgainBelowAHundredThousand)
{
    // Data without a body still moves the parking height on.
    CPGameObject* empty = Crate(VECTOR3());
    for (int removal = 1; removal <= 198; ++removal)
        physics->RemoveObject(Data(empty));
    EXPECT_FLOAT_EQ(physics->GetParkingHeight(), -100000.0f);

    ASSERT_TRUE(physics->CreateWorld());
    CPGameObject* a = Crate(VECTOR3(0, 0, 1));
    CPGameObject* b = Crate(VECTOR3(3, 0, 1));
    RigidBody* first = Drop(a)->GetRigidBody();
    RigidBody* second = Drop(b)->GetRigidBody();
    physics->RemoveObject(Data(a));  // the 199th
    physics->RemoveObject(Data(b));
    EXPECT_FLOAT_EQ(first->GetPosition().z, -100000.0f);
    EXPECT_FLOAT_EQ(second->GetPosition().z, -1000.0f);
}

TEST_F(PhysicsTaskTest, TheGroundHeightIsTheNearestRoadVertexAndFollowsTheMeshAtRandomPoints)
{
    // A gentle heightfield of one-unit quads, on a road object that is not
    // at the origin: the grid must carry the mesh by the object's matrix.
    auto height = [](float x, float y) { return 0.5f * std::sin(x / 10.0f) * std::cos(y / 10.0f); };
    const RoadMesh mesh = RoadMesh::Field(60, 1.0f, -30.0f, -30.0f, height);
    const VECTOR3 place(100.0f, -50.0f, 2.0f);
    Road(mesh, place);
    ASSERT_FALSE(physics->GetLevelCollision().IsEmpty());

    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-29.0f, 29.0f);
    for (int n = 0; n < 100; ++n) {
        const float x = coordinate(random), y = coordinate(random);
        const VECTOR3 point(x + place.x, y + place.y, height(x, y) + place.z);
        // The nearest vertex of the whole mesh, by brute force.
        float best = 1e30f, nearest = 0.0f;
        for (const CPVertex& v : mesh.vertices) {
            const VECTOR3 d = VECTOR3(v.x, v.y, v.z) + place - point;
            if (Vec3Length(&d) < best) {
                best = Vec3Length(&d);
                nearest = v.z + place.z;
            }
        }
        const float found = physics->GetGroundHeight(point);
        EXPECT_FLOAT_EQ(found, nearest) << x << ", " << y;
        EXPECT_NEAR(found, point.z, 0.05f) << "the surface at " << x << ", " << y;
    }

    // Far outside the level the border cells answer, or 0.0 where they
    // list nothing.
    EXPECT_FLOAT_EQ(physics->GetGroundHeight(VECTOR3(place.x - 29.5f, place.y, 5000.0f)), 0.0f)
        << "no vertex within 1000 units";
    EXPECT_FLOAT_EQ(physics->GetGroundHeight(VECTOR3(-5000.0f, -5000.0f, 0.0f)), 0.0f) << "an empty border cell";
}

TEST_F(PhysicsTaskTest, ARoadWithoutTrianglesGivesAnEmptyGridAndBodiesFallThrough)
{
    struct Case {
        const char* what;
        RoadMesh mesh;
        const char* line;
    } cases[] = {
        {"no indices", RoadMesh::Flat(10.0f), "the road model has no triangles"},
        {"two indices", RoadMesh::Flat(10.0f), "the road model has no triangles"},
        // A stray triangle 40 km away would need 10,000 x 10,000 cells.
        {"a stray triangle far away", RoadMesh::Flat(10.0f), "the road model spans more than 8 km"},
    };
    cases[0].mesh.indices.clear();
    cases[1].mesh.indices.resize(2);
    {
        RoadMesh& far = cases[2].mesh;
        far.Triangle(far.Add(40000, 40000, 0), far.Add(40001, 40000, 0), far.Add(40000, 40001, 0));
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(physics->CreateWorld());
        Road(c.mesh);
        EXPECT_TRUE(physics->GetLevelCollision().IsEmpty());
        EXPECT_EQ(log->Count(c.line), 1u) << log->Text();
        CPGameObject* crate = Crate(VECTOR3(0, 0, 1));
        CPPhysicData* data = Drop(crate);
        Steps(120);
        EXPECT_LT(data->GetRigidBody()->GetPosition().z, -10.0f);
        EXPECT_FLOAT_EQ(physics->GetGroundHeight(VECTOR3()), 0.0f);
        physics->ReleaseAll();
        log.reset();
        log = std::make_unique<scene_test::LogCapture>();
    }
    // A road whose indices run past its vertices keeps its good triangles.
    RoadMesh broken = RoadMesh::Flat(10.0f);
    broken.Triangle(0, 1, 70);
    ASSERT_TRUE(physics->CreateWorld());
    Road(broken);
    CPGameObject* crate = Crate(VECTOR3(1, 1, 1));
    CPPhysicData* data = Drop(crate);
    Steps(120);
    EXPECT_NEAR(data->GetRigidBody()->GetPosition().z, 0.0f, 0.02f);
}

TEST_F(PhysicsTaskTest, TheWorldAndTheGridCanBeMadeInEitherOrderAndAgain)
{
    for (bool gridFirst : {true, false}) {
        SCOPED_TRACE(gridFirst ? "grid first" : "world first");
        if (gridFirst)
            Road(RoadMesh::Flat(20.0f));
        ASSERT_TRUE(physics->CreateWorld());
        if (!gridFirst)
            Road(RoadMesh::Flat(20.0f));
        CPGameObject* crate = Crate(VECTOR3(0, 0, 1));
        CPPhysicData* data = Drop(crate);
        Steps(120);
        EXPECT_NEAR(data->GetRigidBody()->GetPosition().z, 0.0f, 0.02f);

        // A second world replaces the first and keeps the grid; the data
        // of the first world's bodies forgets them.
        ASSERT_TRUE(physics->CreateWorld());
        EXPECT_FALSE(data->HasBody());
        EXPECT_TRUE(physics->GetPhysicsObjects().empty());
        EXPECT_FALSE(physics->GetLevelCollision().IsEmpty());
        physics->ReleaseAll();
        EXPECT_TRUE(physics->GetLevelCollision().IsEmpty());
    }
}

namespace
{
// Records which participants were told the world goes.
class ForgetfulCars : public IPCarHook
{
public:
    void ForgetWorld(CPGameObject* participant) override { forgotten.push_back(participant); }
    std::vector<CPGameObject*> forgotten;
};
} // namespace

TEST_F(PhysicsTaskTest, ReleasingTheWorldLeavesNoPointerIntoItAndStoppingReleases)
{
    ForgetfulCars cars;
    SetCarHook(&cars);
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Flat(20.0f));
    CPGameObject* crate = Crate(VECTOR3(0, 0, 0.5f));
    CPPhysicData* data = Drop(crate);
    data->SetWantsController(true);
    data->SetupRigidBody();
    ASSERT_NE(data->GetControllerNode(), nullptr);
    Steps(30);
    ASSERT_GT(data->GetGatheredCount(), 0);
    RemovePhysicsObject(Data(Crate(VECTOR3(5, 0, 0.5f))));  // nothing to remove: no body

    physics->Stop();
    SetCarHook(nullptr);
    EXPECT_TRUE(physics->IsFinished());
    EXPECT_EQ(physics->GetWorld(), nullptr);
    EXPECT_FALSE(data->HasBody());
    EXPECT_EQ(data->GetControllerNode(), nullptr);
    EXPECT_EQ(data->GetGatheredCount(), 0);
    EXPECT_EQ(cars.forgotten, std::vector<CPGameObject*>{crate});
    // Moving the object after the level has ended touches no freed body.
    crate->SetPosition(VECTOR3(1, 2, 3));
    crate->SetOrientation(QUATERNION(0, 0, 1, 0));
    Steps(3);
    EXPECT_FLOAT_EQ(crate->GetPosition().z, 3.0f);
}

TEST_F(PhysicsTaskTest, AnObjectDestroyedWithItsBodyInTheWorldHandsTheBodyBack)
{
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Flat(20.0f));
    CPGameObject* crate = Crate(VECTOR3(0, 0, 2));
    RigidBody* body = Drop(crate)->GetRigidBody();
    Steps(10);
    objects.pop_back();  // the crate goes while falling
    EXPECT_TRUE(physics->GetPhysicsObjects().empty());
    EXPECT_EQ(body->GetUserData(), nullptr);
    EXPECT_FALSE(body->IsEnabled());
    Steps(3);
    EXPECT_FALSE(physics->GetWorld()->RigidPool().IsInUse(body));
}

TEST_F(PhysicsTaskTest, ADeactivatedObjectStopsFollowingAndItsBodyIsDisabled)
{
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Flat(20.0f));
    CPGameObject* crate = Crate(VECTOR3(0, 0, 3));
    CPPhysicData* data = Drop(crate);
    physics->ActivateObject(crate);  // a second time: still once in the set
    EXPECT_EQ(physics->GetPhysicsObjects().size(), 1u);
    RigidBody* body = data->GetRigidBody();
    physics->AddObject(crate, 1, 0);  // a second body would be lost in the world
    EXPECT_EQ(data->GetRigidBody(), body);
    EXPECT_EQ(physics->GetWorld()->EnabledRigidBodies().count, 1);
    EXPECT_TRUE(data->IsActive());
    Steps(10);
    const float z = crate->GetPosition().z;
    EXPECT_LT(z, 3.0f);
    physics->DeactivateObject(crate);
    EXPECT_FALSE(data->IsActive());
    EXPECT_FALSE(data->GetRigidBody()->IsEnabled());
    Steps(10);
    EXPECT_FLOAT_EQ(crate->GetPosition().z, z);
    EXPECT_FLOAT_EQ(data->GetRigidBody()->GetPosition().z, z);
}

TEST_F(PhysicsTaskTest, BelowDifficultyTwoBodiesPassThroughEachOther)
{
    // A crate dropped onto another: it lands on top from difficulty 2, and
    // falls through to the road below.
    struct Case {
        int difficulty;
        bool stacked;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        cam_speed = c.difficulty;
        ASSERT_TRUE(physics->CreateWorld());
        Road(RoadMesh::Flat(20.0f));
        Drop(Crate(VECTOR3(0, 0, 0)));
        CPPhysicData* top = Drop(Crate(VECTOR3(0.1f, 0, 1.5f)));
        Steps(240);
        EXPECT_NEAR(top->GetRigidBody()->GetPosition().z, c.stacked ? 1.0f : 0.0f, 0.05f);
        objects.clear();
        physics->ReleaseAll();
    }
}
