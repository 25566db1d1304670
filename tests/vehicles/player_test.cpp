// The participant as the level and the physics binding meet it: made by the
// installed factory, given its car through the car hook, steered through
// its controls.
#include "CarFixture.h"

#include "physics/CarHook.h"

using namespace vehicles_test;

namespace
{
using PlayerTest = FlatRoadCarTest;
}

TEST_F(PlayerTest, TheFactoryMakesParticipantsThatAnswerZeroWithoutACar)
{
    std::unique_ptr<IPParticipant> made(GetParticipantFactory()->CreateParticipant());
    auto* player = dynamic_cast<CPPlayer*>(made.get());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetName(), "PLAYER");
    EXPECT_EQ(player->GetClassName(), "PLAYER");
    EXPECT_EQ(player->GetCar(), nullptr);
    EXPECT_EQ(player->GetVelocity(), VECTOR3());
    EXPECT_EQ(player->GetCarSpeed(), 0.0f);
    EXPECT_FALSE(player->IsCarCrashed());
    EXPECT_FALSE(player->IsBikeShown());
    IPCarHook& hook = GetCarHook();
    EXPECT_FALSE(hook.HasCar(player));
    // Without a car the controls are kept and go nowhere.
    player->SetControls(1.0f, 0.2f);
    player->SetNitro(1.0f);
    player->SetBrakeLights(true, true);
    player->Update(0.01f);
    EXPECT_EQ(player->GetThrottle(), 1.0f);

    // Only a participant gets a car.
    CPGameObject prop("crate");
    world->physics->CreateCar(&prop, 0);
    EXPECT_FALSE(hook.HasCar(&prop));
    EXPECT_EQ(log->Count("\"crate\" is no race participant; it gets no car"), 1u);
}

TEST_F(PlayerTest, TheDemoCarIsBuiltOnItsModel)
{
    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 0.0f, 0.3f));
    CPCar* car = player->GetCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetOwner(), player);
    EXPECT_TRUE(car->IsPlayer());
    // One ray on each anchor, hidden, at its place in the model.
    ASSERT_EQ(car->GetRayCount(), 4);
    for (int ray = 0; ray < 4; ++ray) {
        CPGameObject* anchor = player->FindChild("w" + std::to_string(ray));
        ASSERT_NE(anchor, nullptr);
        EXPECT_FALSE(anchor->IsVisible());
        EXPECT_FLOAT_EQ(car->GetSensor(ray)->GetOrigin().x, anchor->GetPosition().x);
        EXPECT_FLOAT_EQ(car->GetSensor(ray)->GetOrigin().y, anchor->GetPosition().y);
        EXPECT_FLOAT_EQ(car->GetSensor(ray)->GetOrigin().z, car->GetParams().rayHeight);
    }
    // The lights of the normal state and the first body.
    struct Shown {
        const char* child;
        bool visible;
    };
    for (const Shown& s : {Shown{"backlights", true}, Shown{"backlights2", false}, Shown{"_backlights", true},
                           Shown{"_backlights2", false}, Shown{"bike", true}, Shown{"bike01", false}}) {
        CPGameObject* child = player->FindChild(s.child);
        ASSERT_NE(child, nullptr) << s.child;
        EXPECT_EQ(child->IsVisible(), s.visible) << s.child;
    }
    EXPECT_TRUE(player->IsBikeShown());
    // Its four sounds, each its own.
    for (CNSound* sound : {car->GetCrashSound(), car->GetEngineSound(), car->GetSkidSound(), car->GetStopSound()})
        ASSERT_NE(sound, nullptr);
    EXPECT_NE(car->GetEngineSound(), AddCar(false, VECTOR3(10.0f, 0.0f, 0.3f))->GetCar()->GetEngineSound());
    // The hook answers for it.
    IPCarHook& hook = GetCarHook();
    EXPECT_TRUE(hook.HasCar(player));
    EXPECT_TRUE(hook.IsLevelPlayer(player));
    EXPECT_FALSE(hook.IsLevelPlayer(world->participants.back().get()));
}

TEST_F(PlayerTest, ControlsReachTheCarThroughTheUpdateUnlessHeldOrLocked)
{
    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 0.0f, 0.3f));
    CPCar* car = player->GetCar();
    player->SetControls(0.5f, 0.25f);
    EXPECT_EQ(car->GetDrive(), 0.0f) << "kept until the update";
    player->Update(0.01f);
    EXPECT_FLOAT_EQ(car->GetDrive(), 0.5f * car->GetParams().accelFront);
    EXPECT_FLOAT_EQ(car->GetSteering(), 0.25f);

    // A held throttle stays 0; the steering still goes.
    player->HoldThrottle(0.0f);
    player->SetControls(1.0f, -0.5f);
    EXPECT_EQ(player->GetThrottle(), 0.0f);
    EXPECT_EQ(player->GetSteering(), -0.5f);
    EXPECT_FALSE(player->IsNitroRunning());
    player->ReleaseThrottle();

    // Locked: controls, brake, stop and nitro are ignored; the car's boost
    // is taken away.
    car->SetBoost(0.7f);
    player->SetLocked(true);
    EXPECT_TRUE(car->IsLocked());
    EXPECT_EQ(car->GetDrive(), 0.0f);
    player->SetControls(1.0f, 0.0f);
    EXPECT_EQ(player->GetThrottle(), 0.0f);
    player->SetNitro(5.0f);
    EXPECT_EQ(car->GetBoost(), 0.0f);
    EXPECT_FALSE(player->IsNitroRunning());
    player->SetStopLights(true);
    EXPECT_FALSE(car->AreStopLightsOn());
    player->SetLocked(false);
    EXPECT_FALSE(car->IsLocked());
    player->SetLocked(false);  // unlocking an unlocked car only clears the flag
    EXPECT_FALSE(player->IsLocked());
    player->SetNitro(5.0f);
    EXPECT_EQ(car->GetBoost(), 5.0f);
    EXPECT_TRUE(player->IsNitroRunning());

    // With the brake flares of a pick-up on, the brake shows the flares only.
    auto* flare = new CPGameObject("lflarerear");
    flare->SetVisible(0);
    player->AddChild(flare);
    player->SetBrakeFlares(true);
    player->SetBrakeLights(true, true);
    EXPECT_TRUE(flare->IsVisible());
    EXPECT_FALSE(car->AreRearLightsOn());
    player->SetBrakeFlares(false);
    player->SetBrakeLights(true, true);
    EXPECT_TRUE(car->AreRearLightsOn());
}

TEST_F(PlayerTest, QueriesFollowTheCarAndAnImpulseMovesTheChassis)
{
    CPPlayer* player = AddCar(true, VECTOR3(0.0f, 0.0f, 0.3f));
    world->Seconds(1.0f);
    player->ApplyImpulse(player->GetPosition(), VECTOR3(0.0f, -5000.0f, 0.0f));
    world->Frame();
    EXPECT_NEAR(player->GetVelocity().y, -5.0f, 0.2f);
    EXPECT_EQ(player->GetVelocity(), player->GetCar()->GetVelocity());
    EXPECT_EQ(GetCarHook().GetVelocity(player), player->GetVelocity());
    EXPECT_FLOAT_EQ(player->GetCarSpeed(), player->GetCar()->GetSpeed());
    player->SetControls(0.0f, 0.6f);
    world->Seconds(0.5f);
    EXPECT_FLOAT_EQ(player->GetSteeringLean(), -0.6f);
    // The hook's crash is the car's.
    GetCarHook().Crash(player);
    EXPECT_TRUE(player->IsCarCrashed());
    EXPECT_TRUE(GetCarHook().HasCrashed(player));
    world->Seconds(0.5f);
    EXPECT_NEAR(player->GetTimeSinceCrash(), 1.0f, 0.02f) << "simulated seconds";
}
