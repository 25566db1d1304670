// The game's contact rules against a stand-in for the participants and
// their cars, and the car calls of the physics task reaching the car hook.
#include <gtest/gtest.h>

#include <map>

#include "BindingFixture.h"
#include "physics/CarHook.h"
#include "physics/ContactRules.h"
#include "physics/engine/ContactReport.h"

using namespace physics_test;

namespace
{
struct FakeCar {
    bool crashed = false;
    bool player = false;
    VECTOR3 velocity;
    int crashes = 0;
};

class FakeCars : public IPCarHook
{
public:
    void CreateCar(CPGameObject* participant, PhysicsWorld& world, uint8_t isPlayer) override
    {
        created.push_back({participant, isPlayer});
    }
    void DriveCar(CPGameObject* participant, float throttle, float steering) override
    {
        driven.push_back({throttle, steering});
    }
    bool HasCar(const CPGameObject* object) const override { return cars.count(object) != 0; }
    bool HasCrashed(const CPGameObject* participant) const override { return cars.at(participant).crashed; }
    void Crash(CPGameObject* participant) override
    {
        FakeCar& car = cars.at(participant);
        car.crashed = true;
        ++car.crashes;
    }
    bool IsLevelPlayer(const CPGameObject* participant) const override { return cars.at(participant).player; }
    VECTOR3 GetVelocity(const CPGameObject* participant) const override { return cars.at(participant).velocity; }

    std::map<const CPGameObject*, FakeCar> cars;
    std::vector<std::pair<CPGameObject*, uint8_t>> created;
    std::vector<std::pair<float, float>> driven;
};

class ContactRulesTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        SetCarHook(&hook);
        ASSERT_TRUE(physics->CreateWorld());
    }
    void TearDown() override
    {
        SetCarHook(nullptr);
        BindingTest::TearDown();
    }
    // A participant at the place, heading turned by yaw degrees from -y.
    CPGameObject* Participant(const char* name, const VECTOR3& place, float yawDegrees)
    {
        CPGameObject* object = Keep(new CPGameObject(name));
        QUATERNION turn;
        const VECTOR3 up(0, 0, 1);
        QuaternionRotationAxis(&turn, &up, ToRadian(yawDegrees));
        object->SetPosition(place);
        object->SetOrientation(turn);
        hook.cars[object];
        return object;
    }
    PhysicsBody* BodyOf(CPGameObject* object)
    {
        RigidBody* body = physics->GetWorld()->CreateRigidBody();
        body->SetUserData(object);
        return body;
    }
    ContactReport Report(CPGameObject* a, int32_t materialA, CPGameObject* b, int32_t materialB,
                         const VECTOR3& normal = VECTOR3(0, 0, 1))
    {
        ContactReport report;
        report.bodyA = a ? BodyOf(a) : nullptr;
        report.bodyB = b ? BodyOf(b) : nullptr;
        report.materialA = materialA;
        report.materialB = materialB;
        report.normal = normal;
        return report;
    }

    FakeCars hook;
};
} // namespace

TEST_F(ContactRulesTest, BetweenTwoCarsTheOneDrivingIntoTheOtherCrashesFromDifficultyTwo)
{
    enum Who { kNone, kA, kB };
    struct Case {
        const char* what;
        int difficulty;
        VECTOR3 placeB;
        float yawB;  // B's heading; 0 faces -y
        bool alreadyCrashed;
        Who crashes;
    } cases[] = {
        // A stands at the origin; B behind it at +y faces -y, at A.
        {"B drives into A", 2, VECTOR3(0, 3, 0), 0, false, kB},
        {"B drives into A at difficulty 3", 3, VECTOR3(0, 3, 0), 0, false, kB},
        {"B drives away from A", 2, VECTOR3(0, 3, 0), 180, false, kA},
        {"B heads across, slightly towards A", 2, VECTOR3(0, 3, 0), 89, false, kB},
        {"B heads across, slightly away", 2, VECTOR3(0, 3, 0), 91, false, kA},
        {"the same place: A", 2, VECTOR3(0, 0, 5), 0, false, kA},
        {"difficulty 1: nobody", 1, VECTOR3(0, 3, 0), 0, false, kNone},
        {"difficulty 0: nobody", 0, VECTOR3(0, 3, 0), 0, false, kNone},
        {"a crashed car ends the rule", 2, VECTOR3(0, 3, 0), 0, true, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hook.cars.clear();
        cam_speed = c.difficulty;
        CPGameObject* a = Participant("a", VECTOR3(), 0);
        CPGameObject* b = Participant("b", c.placeB, c.yawB);
        hook.cars[a].crashed = c.alreadyCrashed;
        ContactReport report = Report(a, CPPhysics::kCarMaterial, b, CPPhysics::kCarMaterial);
        ApplyContactRules(&report);
        EXPECT_EQ(hook.cars[a].crashes, c.crashes == kA ? 1 : 0);
        EXPECT_EQ(hook.cars[b].crashes, c.crashes == kB ? 1 : 0);
    }
}

TEST_F(ContactRulesTest, ThePlayersCarCrashesIntoAWallAtSpeedOnTheHardestDifficulty)
{
    struct Case {
        const char* what;
        int difficulty;
        bool player;
        VECTOR3 normal;
        float speed;
        bool crashes;
    } cases[] = {
        {"a wall at 12.5", 3, true, VECTOR3(1, 0, 0), 12.5f, true},
        {"a wall at 12.0", 3, true, VECTOR3(1, 0, 0), 12.0f, false},
        {"the ground at 12.5", 3, true, VECTOR3(0, 0, 1), 12.5f, false},
        {"a steep slope at 12.5", 3, true, VECTOR3(0.9f, 0, 0.436f), 12.5f, true},
        {"an opponent at a wall", 3, false, VECTOR3(1, 0, 0), 20.0f, false},
        {"difficulty 2", 2, true, VECTOR3(1, 0, 0), 20.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hook.cars.clear();
        cam_speed = c.difficulty;
        CPGameObject* a = Participant("a", VECTOR3(), 0);
        hook.cars[a].player = c.player;
        hook.cars[a].velocity = VECTOR3(0, -c.speed * 0.8f, c.speed * 0.6f);
        ContactReport report = Report(a, CPPhysics::kCarMaterial, nullptr, CPPhysics::kRoadMaterial, c.normal);
        ApplyContactRules(&report);
        EXPECT_EQ(hook.cars[a].crashes, c.crashes ? 1 : 0);
    }
}

TEST_F(ContactRulesTest, ContactsOfBodiesThatAreNoCarsChangeNothing)
{
    cam_speed = 3;
    CPGameObject* car = Participant("car", VECTOR3(), 0);
    hook.cars[car].player = true;
    hook.cars[car].velocity = VECTOR3(30, 0, 0);
    CPGameObject* crate = Keep(new CPGameObject("crate"));
    struct Case {
        const char* what;
        CPGameObject* a;
        int32_t materialA;
        CPGameObject* b;
        int32_t materialB;
    } cases[] = {
        {"a car body of material 0", car, 0, nullptr, 0},
        {"a prop in car material", crate, CPPhysics::kCarMaterial, nullptr, 0},
        {"a car against a prop in car material", car, CPPhysics::kCarMaterial, crate, CPPhysics::kCarMaterial},
        {"a body without user data", nullptr, CPPhysics::kCarMaterial, car, CPPhysics::kCarMaterial},
        {"another material", car, CPPhysics::kCarMaterial, nullptr, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContactReport report = Report(c.a, c.materialA, c.b, c.materialB, VECTOR3(1, 0, 0));
        if (!c.a)
            report.bodyA = physics->GetWorld()->CreateRigidBody();
        ApplyContactRules(&report);
        EXPECT_EQ(hook.cars[car].crashes, 0);
    }
    ApplyContactRules(nullptr);
}

TEST_F(ContactRulesTest, TheWorldReportsRealContactsToTheRules)
{
    // Two car bodies dropped onto each other at difficulty 2: the upper one
    // comes down on the lower one, and the rules see the contact.
    cam_speed = 2;
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Flat(20.0f));
    CPGameObject* lower = Crate(VECTOR3(0, 0, 0));
    CPGameObject* upper = Crate(VECTOR3(0.2f, 0, 1.5f));
    for (CPGameObject* car : {lower, upper}) {
        hook.cars[car];
        Drop(car, CPPhysics::kCarMaterial);
    }
    Steps(120);
    EXPECT_EQ(hook.cars[lower].crashes + hook.cars[upper].crashes, 1) << "one of them crashed, once";
}

TEST_F(ContactRulesTest, CreateCarAndDriveCarReachTheCarHook)
{
    CPGameObject* player = Participant("player", VECTOR3(), 0);
    physics->CreateCar(player, 1);
    physics->DriveCar(player, 0.5f, -0.25f);
    physics->CreateCar(nullptr, 0);
    ASSERT_EQ(hook.created.size(), 1u);
    EXPECT_EQ(hook.created[0].first, player);
    EXPECT_EQ(hook.created[0].second, 1);
    ASSERT_EQ(hook.driven.size(), 1u);
    EXPECT_FLOAT_EQ(hook.driven[0].first, 0.5f);
    EXPECT_FLOAT_EQ(hook.driven[0].second, -0.25f);

    // Without a world there is nothing to build a car in.
    physics->ReleaseAll();
    physics->CreateCar(player, 0);
    EXPECT_EQ(hook.created.size(), 1u);
    // The default hook has no cars.
    SetCarHook(nullptr);
    EXPECT_FALSE(GetCarHook().HasCar(player));
}
