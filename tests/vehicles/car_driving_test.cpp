// Every car driven on a flat level grid at 120 sub-steps a second (a table
// over the plain chassis and the three cars a player picks, each by its own
// description): it stands on its springs, reaches its top speed, turns at
// full lock without rolling over and stops under full brakes.
#include "CarFixture.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace vehicles_test;

namespace
{
// Heading 0 faces the world's -y; the flat is 2 km across.
const VECTOR3 kStart(0.0f, 900.0f, 0.3f);

// The angle between where the car points and where it goes, in degrees.
float DriftDegrees(CPPlayer* car)
{
    const VECTOR3 v = car->GetVelocity();
    const MATRIX& m = car->GetWorldMatrix();
    const float c = -(v.x * m._21 + v.y * m._22) / std::max(1e-3f, std::hypot(v.x, v.y));
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.29578f;
}

float Distance(const VECTOR3& a, const VECTOR3& b)
{
    const VECTOR3 d = a - b;
    return Vec3Length(&d);
}

// Least-squares circle through points of the plane: centre and radius.
struct Circle {
    float x = 0, y = 0, radius = 0;
};
Circle FitCircle(const std::vector<VECTOR3>& points)
{
    // Solve x^2 + y^2 + D x + E y + F = 0 by the normal equations.
    double a[3][4] = {};
    for (const VECTOR3& p : points) {
        const double row[3] = {p.x, p.y, 1.0}, rhs = -(double(p.x) * p.x + double(p.y) * p.y);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                a[i][j] += row[i] * row[j];
            a[i][3] += row[i] * rhs;
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (r != c) {
                const double f = a[r][c] / a[c][c];
                for (int k = c; k < 4; ++k)
                    a[r][k] -= f * a[c][k];
            }
    const double d = a[0][3] / a[0][0], e = a[1][3] / a[1][1], f = a[2][3] / a[2][2];
    Circle circle;
    circle.x = float(-d / 2), circle.y = float(-e / 2);
    circle.radius = float(std::sqrt(d * d / 4 + e * e / 4 - f));
    return circle;
}

struct DrivenCar {
    const char* name;
    const char* model;
};
const DrivenCar kCars[] = {
    {"chassis", "car.rdf"}, {"lorry", "zil_130_.rdf"}, {"saloon", "saloon_.rdf"}, {"coupe", "coupe_.rdf"}};

void PrintTo(const DrivenCar& car, std::ostream* out) { *out << car.name; }

class CarDrivingTest : public FlatRoadCarTest, public ::testing::WithParamInterface<DrivenCar>
{
protected:
    std::string ModelFile() const override { return GetParam().model; }

    // Full throttle from rest until the speed stops growing; the top speed.
    float RunToTopSpeed(CPPlayer* car)
    {
        car->SetControls(1.0f, 0.0f);
        float last = -1.0f;
        for (int second = 0; second < 20; ++second) {
            world->Seconds(1.0f);
            const float now = car->GetCar()->GetForwardSpeed();
            if (now - last < 0.05f)
                break;
            last = now;
        }
        return car->GetCar()->GetForwardSpeed();
    }
};
}

TEST_P(CarDrivingTest, SettlesOnItsSpringsAndThenStands)
{
    struct Case {
        float height;  // of the placement above the ground
        float heading;
    };
    // Just above its rest height, and dropped as the level places a car.
    const Case cases[] = {{0.3f, 0.0f}, {2.0f, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        CPPlayer* car = AddCar(true, VECTOR3(40.0f * c.heading, 0.0f, c.height), c.heading);
        ASSERT_EQ(car->GetCar()->GetRayCount(), 4);
        world->Seconds(2.0f);
        const VECTOR3 settled = car->GetPosition();
        float furthest = 0.0f;
        for (int i = 0; i < 10 * kStepsPerSecond; ++i) {
            world->Frame();
            furthest = std::max(furthest, Distance(car->GetPosition(), settled));
        }
        EXPECT_LT(furthest, 0.001f) << "moved after settling";
        // Carried by its four rays, the wheels just clear of the ground.
        EXPECT_GT(settled.z, 0.02f);
        EXPECT_LT(settled.z, 0.2f);
        for (int ray = 0; ray < 4; ++ray)
            EXPECT_TRUE(car->GetCar()->HasWheelContact(ray)) << ray;
        EXPECT_LT(TiltDegrees(car->GetWorldMatrix()), 0.5f);
        // The springs hold the weight and nothing pushes it sideways.
        const VECTOR3& force = car->GetCar()->GetControllerNode()->GetForce();
        EXPECT_NEAR(force.z, 9.8f * CarWorld::Body(car)->GetMass(), 1.0f);
        EXPECT_LT(std::hypot(force.x, force.y), 0.01f);
    }
}

TEST_P(CarDrivingTest, FullThrottleReachesTheTopSpeedAlongItsForwardAxis)
{
    CPPlayer* car = AddCar(true, kStart);
    world->Seconds(1.0f);
    // From a standstill to 100 km/h, in seconds of play.
    car->SetControls(1.0f, 0.0f);
    int frames = 0;
    for (; car->GetCar()->GetForwardSpeed() < CPCar::kBoostTopSpeed && frames < 20 * kStepsPerSecond; ++frames)
        world->Frame();
    RecordProperty("seconds_to_100_kmh", std::to_string(float(frames) / kStepsPerSecond));
    const float top = RunToTopSpeed(car);
    RecordProperty("top_speed_kmh", std::to_string(top * kKmhPerUnit));
    EXPECT_GE(top * kKmhPerUnit, 120.0f);
    EXPECT_LE(top * kKmhPerUnit, 180.0f);
    // Straight down the forward axis, -y.
    const VECTOR3 v = car->GetVelocity();
    EXPECT_LT(v.y, -0.99f * Vec3Length(&v));
    EXPECT_NEAR(car->GetPosition().x, kStart.x, 0.5f);
    EXPECT_LT(TiltDegrees(car->GetWorldMatrix()), 2.0f);
    // The description's top speed is where the drive runs out.
    EXPECT_LE(top, car->GetCar()->GetParams().maxFrontSpeed);
    EXPECT_GT(top, 0.95f * car->GetCar()->GetParams().maxFrontSpeed);
}

TEST_P(CarDrivingTest, FullLockAtHalfSpeedDrivesACircleUpright)
{
    CPPlayer* car = AddCar(true, VECTOR3(0.0f, 300.0f, 0.3f));
    world->Seconds(1.0f);
    const float half = 0.5f * car->GetCar()->GetParams().maxFrontSpeed;
    car->SetControls(1.0f, 0.0f);
    for (int i = 0; i < 10 * kStepsPerSecond && car->GetCar()->GetForwardSpeed() < half; ++i)
        world->Frame();
    ASSERT_GE(car->GetCar()->GetForwardSpeed(), half);

    // Full lock; the throttle holds the speed. The first second turns in.
    std::vector<VECTOR3> track;
    float steepest = 0.0f, slowest = 1e9f;
    for (int i = 0; i < 9 * kStepsPerSecond; ++i) {
        car->SetControls(car->GetCar()->GetForwardSpeed() < half ? 1.0f : 0.0f, 1.0f);
        world->Frame();
        if (i < kStepsPerSecond)
            continue;
        track.push_back(car->GetPosition());
        steepest = std::max(steepest, TiltDegrees(car->GetWorldMatrix()));
        slowest = std::min(slowest, car->GetCarSpeed());
    }
    EXPECT_FLOAT_EQ(car->GetCar()->GetSteering(), CPCar::kSteeringLimit);
    const Circle circle = FitCircle(track);
    RecordProperty("radius_m", std::to_string(circle.radius));
    EXPECT_GT(circle.radius, 10.0f);
    EXPECT_LT(circle.radius, 100.0f);
    // A circle, not a spiral or a spin: every point near the fitted one.
    for (const VECTOR3& p : track)
        ASSERT_NEAR(std::hypot(p.x - circle.x, p.y - circle.y), circle.radius, 0.1f * circle.radius);
    // Eight seconds cover more than one lap.
    EXPECT_GT(8.0f * 2.0f * half, 2.0f * 3.14159f * circle.radius);
    EXPECT_LT(steepest, 10.0f) << "it leans but stays on its wheels";
    EXPECT_GT(slowest, 0.8f * half);
    for (int ray = 0; ray < 4; ++ray)
        EXPECT_TRUE(car->GetCar()->HasWheelContact(ray)) << ray;
}

TEST_P(CarDrivingTest, FullBrakesStopItFromTopSpeedWithin60Metres)
{
    CPPlayer* car = AddCar(true, kStart);
    world->Seconds(1.0f);
    RunToTopSpeed(car);
    const VECTOR3 braking = car->GetPosition();
    car->SetControls(-1.0f, 0.0f);
    int frames = 0;
    for (; car->GetCar()->GetForwardSpeed() > 0.0f && frames < 10 * kStepsPerSecond; ++frames)
        world->Frame();
    const float distance = Distance(car->GetPosition(), braking);
    RecordProperty("stopping_distance_m", std::to_string(distance));
    EXPECT_LT(distance, 60.0f);
    EXPECT_NEAR(car->GetPosition().x, braking.x, 0.5f) << "it stops in a straight line";
    EXPECT_LT(TiltDegrees(car->GetWorldMatrix()), 3.0f);
    // Let go of the pedal and it stands rather than rolling on.
    car->SetControls(0.0f, 0.0f);
    world->Seconds(1.0f);
    const VECTOR3 stopped = car->GetPosition();
    world->Seconds(2.0f);
    EXPECT_LT(Distance(car->GetPosition(), stopped), 0.01f);
}

TEST_P(CarDrivingTest, ReverseIsCappedAtTheRearTopSpeed)
{
    CPPlayer* car = AddCar(true, VECTOR3(0.0f, -900.0f, 0.3f));
    world->Seconds(1.0f);
    car->SetControls(-1.0f, 0.0f);
    world->Seconds(6.0f);
    const float backward = -car->GetCar()->GetForwardSpeed();
    EXPECT_GT(backward, 0.8f * car->GetCar()->GetParams().maxRearSpeed);
    EXPECT_LE(backward, car->GetCar()->GetParams().maxRearSpeed);
    EXPECT_GT(car->GetPosition().y, -890.0f) << "it went backward, +y";
}

TEST_P(CarDrivingTest, SteeringLocksLessAtSpeed)
{
    // The same lock bends the path less at speed: yaw per metre driven.
    auto curvature = [&](float speed, float x) {
        CPPlayer* car = AddCar(true, VECTOR3(x, 900.0f, 0.3f));
        world->Seconds(1.0f);
        car->SetControls(1.0f, 0.0f);
        for (int i = 0; i < 10 * kStepsPerSecond && car->GetCar()->GetForwardSpeed() < speed; ++i)
            world->Frame();
        car->SetControls(0.0f, 0.3f);
        world->Seconds(0.5f);
        const float rate = std::fabs(CarWorld::Body(car)->GetAngularVelocity().z) / std::max(car->GetCarSpeed(), 1e-3f);
        car->SetControls(0.0f, 0.0f);  // it rolls to a stop while the next one runs
        return rate;
    };
    const float slow = curvature(8.0f, -200.0f), fast = curvature(32.0f, 200.0f);
    EXPECT_GT(slow, 2.0f * fast);
}

TEST_P(CarDrivingTest, HandbrakeSlidesTheRearAndTheSlideFades)
{
    CPPlayer* car = AddCar(true, kStart);
    CPCar* c = car->GetCar();
    world->Seconds(1.0f);
    c->SetRearLights(true, true);
    world->Frame();
    EXPECT_FLOAT_EQ(c->GetSlideState(), c->GetParams().slide);
    c->SetRearLights(false, true);
    world->Seconds(0.1f);  // twelve sub-steps of 1/60 s
    EXPECT_NEAR(c->GetSlideState(), std::max(0.0f, c->GetParams().slide - 3.0f * 12.0f / 60.0f), 1e-4f);

    // At speed, the same turn with the hand brake drifts: the loose rear
    // swings out until the car slides well off its heading.
    CPPlayer* drifting = AddCar(true, VECTOR3(-200.0f, 900.0f, 0.3f));
    CPPlayer* gripping = AddCar(true, VECTOR3(200.0f, 900.0f, 0.3f));
    world->Seconds(1.0f);
    for (CPPlayer* p : {drifting, gripping})
        p->SetControls(1.0f, 0.0f);
    for (int i = 0; i < 10 * kStepsPerSecond && drifting->GetCar()->GetForwardSpeed() < 25.0f; ++i)
        world->Frame();
    for (CPPlayer* p : {drifting, gripping})
        p->SetControls(0.0f, 0.7f);
    drifting->GetCar()->SetRearLights(true, true);
    world->Seconds(1.25f);
    EXPECT_GT(DriftDegrees(drifting), 20.0f);
    EXPECT_LT(DriftDegrees(gripping), 5.0f);
}

TEST_P(CarDrivingTest, BoostPushesUpToItsFadeSpeed)
{
    CPPlayer* plain = AddCar(true, VECTOR3(-300.0f, 900.0f, 0.3f));
    CPPlayer* boosted = AddCar(true, VECTOR3(0.0f, 900.0f, 0.3f));
    world->Seconds(1.0f);
    boosted->SetNitro(1.0f);
    for (CPPlayer* p : {plain, boosted})
        p->SetControls(1.0f, 0.0f);
    world->Seconds(1.0f);
    EXPECT_GT(boosted->GetCarSpeed(), plain->GetCarSpeed() + 2.0f);
    // Nose up while it pushes.
    EXPECT_LT(boosted->GetCar()->GetPitch(), -0.3f);
    EXPECT_TRUE(boosted->IsBikeShown());
    // Above 100 km/h the boost no longer pushes: both reach the same top
    // (the lorry, the slowest to pull, nears it last).
    world->Seconds(20.0f);
    EXPECT_NEAR(boosted->GetCarSpeed(), plain->GetCarSpeed(), 0.2f);
}

TEST_P(CarDrivingTest, ALockedCarRollsOutWithoutDriveUntilUnlocked)
{
    CPPlayer* car = AddCar(true, kStart);
    world->Seconds(1.0f);
    car->SetControls(1.0f, 0.0f);
    world->Seconds(2.0f);
    car->SetLocked(true);
    EXPECT_TRUE(car->GetCar()->IsLocked());
    EXPECT_EQ(car->GetCar()->GetDrive(), 0.0f);
    car->SetControls(1.0f, 0.0f);  // ignored while locked
    EXPECT_EQ(car->GetThrottle(), 1.0f) << "the throttle it kept before the lock";
    float last = car->GetCarSpeed();
    for (int second = 0; second < 3; ++second) {
        world->Seconds(1.0f);
        EXPECT_LT(car->GetCarSpeed(), last);
        last = car->GetCarSpeed();
    }
    car->SetLocked(false);
    EXPECT_FALSE(car->GetCar()->IsLocked());
    car->SetControls(1.0f, 0.0f);
    world->Seconds(1.0f);
    EXPECT_GT(car->GetCarSpeed(), last);
}

INSTANTIATE_TEST_SUITE_P(EveryCar, CarDrivingTest, ::testing::ValuesIn(kCars),
                         [](const ::testing::TestParamInfo<DrivenCar>& info) { return std::string(info.param.name); });

// The three cars a player picks each drive by a description of their own,
// which every variant of the car (the computer's, the ghost, the colours, the
// levels' opponents) shares, and the descriptions give each car its
// character: the lorry heavy, slow to pull away and sure-footed, the saloon
// between, the coupe light, the fastest and the quickest to slide.
TEST_F(FlatRoadCarTest, EachCarDrivesByItsOwnDescriptionAndCharacter)
{
    struct Family {
        const char* description;
        std::vector<const char*> models;
    };
    const Family families[] = {
        {"lorry.xml",
         {"zil_130_.rdf", "zil_130__enemy.rdf", "zil_130__.rdf", "zil_130_1_enemy.rdf", "zil_130_2_enemy.rdf",
          "zil_130_3_enemy.rdf"}},
        {"saloon.xml",
         {"saloon_.rdf", "saloon__enemy.rdf", "saloon__.rdf", "saloon_1_enemy.rdf", "saloon_2_enemy.rdf",
          "saloon_3_enemy.rdf", "subaru1_enemy.rdf", "subaru3_enemy.rdf"}},
        {"coupe.xml",
         {"coupe_.rdf", "coupe__enemy.rdf", "coupe__.rdf", "coupe_1_enemy.rdf", "coupe_2_enemy.rdf",
          "coupe_3_enemy.rdf", "subaru2_enemy.rdf"}},
    };
    struct Character {
        float mass, topSpeed, pull, braking, sideGrip, rearMargin;
    };
    std::vector<Character> cars;
    float x = -600.0f;
    for (const Family& family : families) {
        SCOPED_TRACE(family.description);
        for (const char* name : family.models) {
            const CPGameObject* variant = Load(name, 20);
            ASSERT_NE(variant, nullptr) << name << log->Text();
            EXPECT_EQ(variant->GetDescriptionName(), family.description) << name;
        }
        CPGameObject* player = Load(family.models[0], 20);
        CPPlayer* car = world->AddCar(player, true, VECTOR3(x, 0.0f, 0.3f));
        x += 400.0f;
        ASSERT_NE(car, nullptr);
        const CPCar& driven = *car->GetCar();
        const CarParams& p = driven.GetParams();
        cars.push_back({CarWorld::Body(car)->GetMass(), p.maxFrontSpeed, driven.GetFullPull(), driven.GetFullBraking(),
                        driven.GetSideGripLimit(), p.frictionBack / p.frictionFront});
    }
    // Read whole: no value missing, refused or capped.
    EXPECT_EQ(log->Count("Car"), 0u) << log->Text();

    const Character& lorry = cars[0];
    const Character& saloon = cars[1];
    const Character& coupe = cars[2];
    EXPECT_GT(lorry.mass, 1.3f * saloon.mass) << "the lorry is the hardest to push about";
    EXPECT_GT(saloon.mass, 1.2f * coupe.mass);
    for (auto field : {&Character::topSpeed, &Character::pull, &Character::sideGrip}) {
        EXPECT_LT(lorry.*field, saloon.*field);
        EXPECT_LT(saloon.*field, coupe.*field);
    }
    // All of them understeer at the limit (the rear grips more), the lorry
    // by the widest margin and the coupe by the narrowest.
    EXPECT_GT(lorry.rearMargin, saloon.rearMargin);
    EXPECT_GT(saloon.rearMargin, coupe.rearMargin);
    EXPECT_GT(coupe.rearMargin, 1.0f);
    for (const Character& c : cars)
        EXPECT_GT(c.braking, 1.5f * c.pull) << "the brakes outpull the engine";
}
