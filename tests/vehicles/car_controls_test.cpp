// The demo car's controls, lights, wheels, sounds and crash: what the
// participants, the scripts and the contact rules see of it.
#include "CarFixture.h"

#include <algorithm>
#include <cmath>

#include "scene/ParticleObject.h"
#include "scene/ParticlesManager.h"

using namespace vehicles_test;

namespace
{
class CarControlsTest : public FlatRoadCarTest
{
protected:

    bool Shown(CPPlayer* car, const char* child) const
    {
        CPGameObject* object = car->FindChild(child);
        return object && object->IsVisible();
    }

    // Full throttle from rest (heading -y) up to the speed.
    void RunUpTo(CPPlayer* car, float speed)
    {
        car->SetControls(1.0f, 0.0f);
        for (int i = 0; i < 10 * kStepsPerSecond && car->GetCar()->GetForwardSpeed() < speed; ++i)
            world->Frame();
    }

    static uint32_t Frequency(CNSound* sound)
    {
        uint32_t hertz = 0;
        EXPECT_EQ(sound->GetBuffer()->GetFrequency(&hertz), S_OK);
        return hertz;
    }
};
}

TEST_F(CarControlsTest, ControlsAreClampedAndTheReverseLightsFollowTheMotion)
{
    CPPlayer* player = AddCar(false, VECTOR3(0.0f, 0.0f, 0.3f));
    CPCar* car = player->GetCar();
    world->Seconds(1.0f);
    const CarParams& p = car->GetParams();
    EXPECT_TRUE(Shown(player, "_backlights"));
    EXPECT_FALSE(Shown(player, "_backlights2"));

    struct Case {
        float throttle, steering;
        float drive, stored;
    };
    const Case cases[] = {
        {1.0f, 0.3f, p.accelFront, 0.3f},   {0.5f, 2.0f, 0.5f * p.accelFront, 0.7f},
        {0.0f, -2.0f, 0.0f, -0.7f},        {-1.0f, 0.9f, -p.accelBack, 0.7f},
        {NAN, INFINITY, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throttle);
        car->SetControls(c.throttle, c.steering);
        EXPECT_FLOAT_EQ(car->GetDrive(), c.drive);
        EXPECT_FLOAT_EQ(car->GetSteering(), c.stored);
    }

    // Braking while rolling forward leaves the reverse lights as they were;
    // rolling backward they change; any forward throttle puts them back.
    RunUpTo(player, 5.0f);
    car->SetControls(-1.0f, 0.0f);
    EXPECT_TRUE(Shown(player, "_backlights"));
    EXPECT_FALSE(Shown(player, "_backlights2"));
    while (car->GetForwardSpeed() > -1.0f)
        world->Frame();
    car->SetControls(-1.0f, 0.0f);
    EXPECT_FALSE(Shown(player, "_backlights"));
    EXPECT_TRUE(Shown(player, "_backlights2"));
    car->SetControls(0.0f, 0.0f);
    EXPECT_TRUE(Shown(player, "_backlights"));
    EXPECT_FALSE(Shown(player, "_backlights2"));
}

TEST_F(CarControlsTest, BrakeAndStopLightsFollowTheirStates)
{
    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 0.0f, 0.3f));
    CPCar* car = player->GetCar();
    world->Frame();
    auto brakeLit = [&] {
        const bool lit = Shown(player, "backlights2");
        EXPECT_EQ(Shown(player, "backlights"), !lit);
        return lit;
    };
    EXPECT_FALSE(brakeLit());
    // The participant's brake and stop reach the car; the step keeps the
    // lights as the states say.
    player->SetBrakeLights(true, false);
    world->Frame();
    EXPECT_TRUE(car->AreRearLightsOn());
    EXPECT_FALSE(car->IsHandbrakeOn());
    EXPECT_TRUE(brakeLit());
    player->SetBrakeLights(false, true);
    world->Frame();
    EXPECT_FALSE(brakeLit());
    player->SetStopLights(true);
    world->Seconds(1.0f);
    EXPECT_TRUE(brakeLit());
    // The stop rears the car onto its nose and shows the other body.
    EXPECT_GT(car->GetPitch(), 0.3f);
    EXPECT_FALSE(player->IsBikeShown());
    EXPECT_FALSE(Shown(player, "bike"));
    EXPECT_TRUE(Shown(player, "bike01"));
    // Posed first about x by the pitch, then about y by the lean.
    player->SetControls(0.0f, 0.5f);
    world->Seconds(0.5f);
    MATRIX rx, ry, expected, posed;
    MatrixRotationX(&rx, car->GetPitch());
    MatrixRotationY(&ry, car->GetLean());
    MatrixMultiply(&expected, &rx, &ry);
    MatrixRotationQuaternion(&posed, &player->FindChild("bike01")->GetOrientation());
    ASSERT_NE(car->GetLean(), 0.0f);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(posed.m[r][k], expected.m[r][k], 1e-5f);
    player->SetStopLights(false);
    world->Frame();
    EXPECT_FALSE(brakeLit());
    // A locked participant's lights do not change.
    player->SetLocked(true);
    player->SetBrakeLights(true, false);
    player->SetStopLights(true);
    EXPECT_FALSE(car->AreRearLightsOn());
    EXPECT_FALSE(car->AreStopLightsOn());
}

TEST_F(CarControlsTest, WheelsTurnWithTheRoadAndRearWheelsLockUnderTheBrake)
{
    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 600.0f, 0.3f));
    CPCar* car = player->GetCar();
    world->Seconds(1.0f);
    RunUpTo(player, 10.0f);
    const float front = car->GetRollAngle(0), rear = car->GetRollAngle(2);
    world->Seconds(0.5f);
    // Forward motion turns the wheels one way, at the road's pace.
    const float turned = car->GetRollAngle(0) - front;
    EXPECT_GT(turned, 0.0f);
    EXPECT_GT(car->GetRollAngle(2) - rear, 0.0f);
    // The wheel meshes follow rays 0 and 2.
    QUATERNION expected;
    const VECTOR3 x(1, 0, 0);
    QuaternionRotationAxis(&expected, &x, car->GetRollAngle(0));
    const QUATERNION& mesh = player->FindChild("w0_")->GetOrientation();
    EXPECT_NEAR(std::fabs(QuaternionDot(&mesh, &expected)), 1.0f, 1e-4f);
    // The brake holds the rear wheels still while the front ones turn on.
    car->SetRearLights(true, false);
    const float locked = car->GetRollAngle(2), rolling = car->GetRollAngle(0);
    world->Seconds(0.25f);
    EXPECT_EQ(car->GetRollAngle(2), locked);
    EXPECT_GT(car->GetRollAngle(0), rolling);
}

TEST_F(CarControlsTest, SlidingRaisesDustAndTheSkidWithinTheFrameBudget)
{
    auto particles = std::make_unique<CPParticlesManager>();
    ASSERT_TRUE(particles->Start());
    const std::string pil = "pil_ smoke.tga particle.fx 1 1 1 0 80 \n";
    particles->LoadTemplates(pil.data(), pil.size(), "test particles", false);
    ASSERT_NE(particles->FindTemplate("pil_"), nullptr);
    auto dustCount = [&] { return particles->FindTemplate("pil_")->GetParticleCount(); };

    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 600.0f, 0.3f));
    CPCar* car = player->GetCar();
    // Standing still never raises dust, even with the hand brake on.
    car->SetRearLights(true, true);
    world->Seconds(1.0f);
    EXPECT_EQ(dustCount(), 0u);
    car->SetRearLights(false, false);
    RunUpTo(player, 20.0f);
    EXPECT_EQ(dustCount(), 0u) << "no dust on the road without a slide";

    // A hand-brake slide at speed lays dust behind the car and skids.
    car->SetRearLights(true, true);
    player->SetControls(0.0f, 0.7f);
    world->Seconds(0.5f);
    EXPECT_GT(dustCount(), 0u);
    EXPECT_TRUE(car->GetSkidSound() && car->GetSkidSound()->IsPlaying());
    // No more than the budget in one frame, whatever the cars ask.
    g_PerFrameCount = CPCar::kDustPerFrame;
    const size_t before = dustCount();
    CarWorld& w = *world;
    g_DeltaTime = CPPhysics::kStep / 2.0f;
    w.physics->Update();
    EXPECT_EQ(dustCount(), before);

    // The player's car lays dust off the road, too.
    car->SetRearLights(false, false);
    world->Seconds(1.0f);
    surroundings.offRoad = 3.0f;
    RunUpTo(player, 15.0f);
    const size_t onRoad = dustCount();
    world->Seconds(0.5f);
    EXPECT_GT(dustCount(), onRoad);
    surroundings.offRoad = 0.0f;
    world.reset();
    particles.reset();
}

TEST_F(CarControlsTest, TheEngineSoundPlaysOnceTheLevelStartsAndRisesWithTheSpeed)
{
    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 600.0f, 0.3f));
    CPCar* car = player->GetCar();
    CNSound* engine = car->GetEngineSound();
    ASSERT_NE(engine, nullptr) << "main.wav of the game folder";
    surroundings.started = false;
    world->Seconds(0.5f);
    EXPECT_FALSE(engine->IsPlaying());

    surroundings.started = true;
    world->Seconds(1.0f);
    EXPECT_TRUE(engine->IsPlaying());
    // Idling: half the file's pitch.
    EXPECT_NEAR(car->GetEnginePitch(), 0.5f, 0.02f);
    const uint32_t idle = Frequency(engine);
    EXPECT_NEAR(double(idle), 0.5 * engine->GetBaseFrequency(), 0.02 * engine->GetBaseFrequency());

    // Each step of speed raises the pitch, up to the device's highest rate.
    uint32_t last = idle;
    for (float speed : {4.0f, 8.0f, 12.0f}) {
        RunUpTo(player, speed);
        world->Seconds(0.5f);
        const uint32_t now = Frequency(engine);
        EXPECT_GT(now, last) << speed;
        last = now;
    }
    RunUpTo(player, 30.0f);
    world->Seconds(0.5f);
    EXPECT_NEAR(car->GetEnginePitch(), 0.25f * car->GetSpeed() + 0.5f, 1.0f);
    EXPECT_NEAR(double(Frequency(engine)),
                std::min(double(DSBFREQUENCY_MAX), engine->GetBaseFrequency() * double(car->GetEnginePitch())), 2.0);

    // The stop: the nose goes down and the stop sound plays.
    player->SetControls(0.0f, 0.0f);
    player->SetStopLights(true);
    world->Seconds(0.5f);
    EXPECT_TRUE(car->GetStopSound()->IsPlaying());
    player->SetStopLights(false);
    world->Seconds(2.0f);
    EXPECT_FALSE(car->GetStopSound()->IsPlaying());

    // The participant sets the engine's volume.
    player->SetEngineVolume(0.0f);
    int32_t volume = 0;
    ASSERT_EQ(engine->GetBuffer()->GetVolume(&volume), S_OK);
    EXPECT_EQ(volume, VolumeToAttenuation(0.0f));
}

TEST_F(CarControlsTest, DrivenIntoAWallTheCarCrashesAndTheCrashEnds)
{
    struct Case {
        int difficulty;
        bool player;
        bool crashes;  // the world crashes only the player's car, at difficulty 3
    };
    for (const Case& c : {Case{3, true, true}, Case{2, true, false}, Case{3, false, false}}) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " player " << c.player);
        NewWorld();
        RoadMesh mesh;
        mesh.Flat(2000.0f);
        mesh.WallAcrossY(840.0f, -30.0f, 30.0f, 4.0f);
        world->BuildRoad(mesh);
        cam_speed = c.difficulty;
        CPPlayer* player = AddCar(c.player, VECTOR3(0.0f, 900.0f, 0.3f));
        CPCar* car = player->GetCar();
        world->Seconds(1.0f);
        player->SetControls(1.0f, 0.0f);
        for (int i = 0; i < 5 * kStepsPerSecond && !car->IsCrashed() && player->GetPosition().y > 842.0f; ++i)
            world->Frame();
        world->Seconds(0.5f);
        EXPECT_GT(player->GetPosition().y, 838.0f) << "the wall stopped it";
        ASSERT_EQ(car->IsCrashed(), c.crashes);
        if (!c.crashes)
            continue;

        // Crashed at difficulty 3: the controls are ignored, the drive
        // decays, "car2" rolls over and the crash sound loops.
        const float drive = car->GetDrive();
        player->SetControls(-1.0f, 0.5f);
        world->Seconds(2.0f);
        EXPECT_LT(car->GetDrive(), drive);
        EXPECT_GT(car->GetDrive(), 0.0f);
        EXPECT_GT(player->GetTimeSinceCrash(), 3.9f) << "four seconds of simulated time";
        EXPECT_NEAR(std::fabs(car->GetCrashRoll()), 1.5707964f, 0.05f);
        EXPECT_TRUE(player->IsCarCrashed());
        ASSERT_NE(car->GetCrashSound(), nullptr);
        EXPECT_TRUE(car->GetCrashSound()->IsPlaying());

        // The crash ends as the respawn ends it; a second end changes nothing.
        car->OnCrash(false);
        car->OnCrash(false);
        EXPECT_FALSE(car->IsCrashed());
        EXPECT_EQ(car->GetCrashRoll(), 0.0f);
        EXPECT_EQ(car->GetTumbleAngle(), 0.0f);
        EXPECT_FALSE(car->GetCrashSound()->IsPlaying());
        world->Frame();
        const QUATERNION& roll = player->FindChild("car2")->GetOrientation();
        EXPECT_NEAR(std::fabs(roll.w), 1.0f, 1e-5f) << "car2 upright again";
        // It drives again: backward, away from the wall.
        player->SetControls(-1.0f, 0.0f);
        world->Seconds(1.0f);
        EXPECT_GT(player->GetPosition().y, 845.0f);
        EXPECT_FALSE(car->IsCrashed());
    }
}

TEST_F(CarControlsTest, ACrashBelowTheTopDifficultyStopsTheDriveAndPlaysNothing)
{
    cam_speed = 2;
    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 600.0f, 0.3f));
    CPCar* car = player->GetCar();
    world->Seconds(1.0f);
    RunUpTo(player, 10.0f);
    car->OnCrash(true);
    const float time = car->GetCrashTime();
    car->OnCrash(true);  // a second crash restarts nothing
    EXPECT_EQ(car->GetCrashTime(), time);
    world->Frame();
    EXPECT_EQ(car->GetDrive(), 0.0f);
    EXPECT_EQ(car->GetCrashRoll(), 0.0f);
    EXPECT_FALSE(car->GetCrashSound()->IsPlaying());
    // The controls still reach a car crashed below difficulty 3, but the
    // step takes the drive away again.
    player->SetControls(1.0f, 0.0f);
    world->Seconds(1.0f);
    EXPECT_EQ(car->GetDrive(), 0.0f);
    EXPECT_LT(car->GetSpeed(), 10.0f);
}

TEST_F(CarControlsTest, ACarOnItsSideCountsAsTipped)
{
    struct Case {
        float roll;  // about the car's long axis, radians
        bool tipped;
    };
    // On its side exactly, where the up axis lies flat, counts too.
    const Case cases[] = {{0.0f, false}, {1.45f, false}, {1.5f, true}, {1.5707964f, true}, {3.1f, true}};
    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 0.0f, 1.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll);
        QUATERNION q;
        const VECTOR3 along(0, 1, 0);
        QuaternionRotationAxis(&q, &along, c.roll);
        player->SetOrientation(q);
        EXPECT_NEAR(player->GetTilt(), c.roll, 1e-3f);
        EXPECT_EQ(player->IsTipped(), c.tipped);
    }
    // Dropped on its side, it stays on its side and tipped.
    QUATERNION roof;
    const VECTOR3 along(0, 1, 0);
    QuaternionRotationAxis(&roof, &along, 3.1415927f);
    CPPlayer* fallen = world->AddCar(model, true, VECTOR3(20.0f, 0.0f, 1.5f), roof);
    world->Seconds(3.0f);
    EXPECT_TRUE(fallen->IsTipped()) << fallen->GetTilt();
    EXPECT_LT(fallen->GetPosition().z, 1.5f) << "it fell";
}
