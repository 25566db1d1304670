// Fuzz target: a car's description, "Data\Descriptions\<name>", as a car
// reads it and drives with it: a participant with a 1000 kg box chassis and
// the four wheel anchors of the demo car gets its car built from the
// description on a flat road, and is driven for a few sub-steps with full
// throttle, then full brakes with the hand brake, steering and boost.
//
// The rules checked: every number the car keeps is finite, the counts stay
// within 0..8 rays, and the car's force and torque, its speed and the
// chassis' place stay numbers.
#include "FuzzSupport.h"

#include <sys/stat.h>

#include <cmath>
#include <memory>

#include "core/GlobalTimer.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/Controller.h"
#include "physics/engine/RigidBody.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"
#include "vehicles/Car.h"
#include "vehicles/Player.h"
#include "vehicles/VehicleSeams.h"

namespace
{
bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const CarParams& p)
{
    for (float v : {p.rayInset, p.rayHeight, p.rayLength, p.wheelRadius, p.frontMinRadius, p.backMinRadius,
                    p.wheelWidth, p.springFront, p.springRear, p.damping, p.maxFrontSpeed, p.maxRearSpeed,
                    p.frictionFront, p.frictionBack, p.slide, p.accelFront, p.accelBack, p.brake, p.inertionYaw,
                    p.inertionPitch})
        if (!std::isfinite(v))
            return false;
    return true;
}

// One world with a flat road for the whole run; each input's participant
// leaves it again.
struct Road {
    Road()
    {
        InstallPhysicsBinding();
        InstallVehicles();
        physics = std::make_unique<CPPhysics>();
        physics->CreateWorld();
        road = std::make_unique<CPGameObject>("road");
        road->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(road.get());
        std::vector<CPVertex> vertices(4);
        const float corners[4][2] = {{-200, -200}, {200, -200}, {200, 200}, {-200, 200}};
        for (int i = 0; i < 4; ++i)
            vertices[size_t(i)].x = corners[i][0], vertices[size_t(i)].y = corners[i][1];
        node->SetMesh(vertices, {0, 1, 2, 0, 2, 3});
        road->SetRenderNode(node);
        road->UpdateTransform();
        physics->BuildLevelCollision(node);
    }
    std::unique_ptr<CPPhysics> physics;
    std::unique_ptr<CPGameObject> road;
};

void Frames(CPPhysics& physics, CPPlayer& player, int count)
{
    for (int i = 0; i < count; ++i) {
        g_DeltaTime = CPPhysics::kStep / 2.0f;
        ++g_FrameCount;
        player.Update(g_DeltaTime);
        physics.Update();
        const CPCar* car = player.GetCar();
        if (const ControllerNode* node = car->GetControllerNode()) {
            FUZZ_CHECK(Finite(node->GetForce()));
            FUZZ_CHECK(Finite(node->GetTorque()));
        }
        FUZZ_CHECK(std::isfinite(car->GetSpeed()));
        FUZZ_CHECK(Finite(player.GetPosition()));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FuzzEnterGameFolder();
    static Road* road = [] {
        ::mkdir("Data", 0755);
        ::mkdir("Data/Descriptions", 0755);
        return new Road();
    }();
    FuzzWriteFile("Data/Descriptions/car.xml", data, size);

    CPPlayer player;
    player.SetDescriptionName("car.xml");
    player.LoadDescription();
    IPPhysicsData* chassis = player.CreatePhysicsData();
    chassis->SetBody(1.8f, 0.6f, 4.0f, 1000.0f);
    chassis->AddBoxShape(VECTOR3(0, 0, 0.35f), QUATERNION(0, 0, 0, 1), 1.8f, 0.6f, 4.0f, 1000.0f);
    for (int i = 0; i < 4; ++i) {
        auto* anchor = new CPGameObject("w" + std::to_string(i));
        anchor->SetPosition(VECTOR3(i % 2 == 0 ? -0.85f : 0.85f, i < 2 ? -1.3f : 1.3f, 0.35f));
        player.AddChild(anchor);
    }
    player.SetPosition(VECTOR3(0, 0, 0.3f));
    player.UpdateTransform();
    CPPhysics& physics = *road->physics;
    physics.ActivateObject(&player);
    physics.AddObject(&player, 1, CPPhysics::kCarMaterial);
    physics.CreateCar(&player, 1);
    CPCar* car = player.GetCar();
    FUZZ_CHECK(car != nullptr);
    FUZZ_CHECK(Finite(car->GetParams()));
    FUZZ_CHECK(car->GetParams().wheelCount >= 0 && car->GetParams().wheelCount <= CPCar::kMaxRays);
    FUZZ_CHECK(car->GetRayCount() <= 4);

    player.SetControls(1.0f, 0.3f);
    Frames(physics, player, 8);
    player.SetNitro(1.0f);
    car->SetRearLights(true, true);
    player.SetControls(-1.0f, -0.7f);
    Frames(physics, player, 8);
    // The participant goes; its body leaves the world with its data.
    return 0;
}
