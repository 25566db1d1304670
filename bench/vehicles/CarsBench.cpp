// Twelve demo cars on the physics benchmark's level grid (the 256 x 256
// heightfield in the game's CPLevelCollision), each circling at about
// 45 km/h with its rays on the ground. Side by side in one run:
//   - the driving step alone: the twelve CPCar::Step calls of one sub-step,
//     each on the ray hits of that sub-step (its goal: under 10 us);
//   - the whole physics sub-step with the twelve cars, where the rays go
//     through the grid's triangle query and the engine's ray tests.
// The cars are the game folder's (car.rdf with its description).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "BenchScene.h"
#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"
#include "render/MaterialManager.h"
#include "scene/AnimationManager.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"
#include "scene/RenderObjectManager.h"
#include "vehicles/Car.h"
#include "vehicles/Player.h"
#include "vehicles/VehicleSeams.h"

namespace
{
constexpr int kCars = 12;
constexpr float kCruise = 12.5f;

// Keeps the ray hits of its body's last sub-step: the engine clears them
// once the controllers have run, and the lone driving step needs them.
class HitKeeper : public PhysicsController
{
public:
    void Step(ControllerNode* node, float) override
    {
        hits.clear();
        for (Sensor* s = node->GetBody()->sensors; s; s = s->next)
            hits.push_back(*s);
    }
    void Restore(RigidBody& body) const
    {
        size_t i = 0;
        for (Sensor* s = body.sensors; s && i < hits.size(); s = s->next, ++i) {
            Sensor* next = s->next;
            *s = hits[i];
            s->next = next;
        }
    }
    std::vector<Sensor> hits;
};

struct CarScene {
    CarScene()
    {
        GetMessageLog()->SetEchoToStderr(false);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(KOVRANT_GAME_DIR);
        materials = std::make_unique<CPMaterialManager>();
        animations = std::make_unique<CPAnimationManager>();
        library = std::make_unique<CPRenderObjectManager>();
        model.reset(library->LoadRenderObject("car.rdf", 20));

        InstallPhysicsBinding();
        InstallVehicles();
        physics = std::make_unique<CPPhysics>();
        physics->CreateWorld();
        const bench::Mesh field = bench::MakeHeightfield();
        road = std::make_unique<CPGameObject>("road");
        road->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(road.get());
        std::vector<CPVertex> vertices(size_t(field.VertexCount()));
        for (size_t v = 0; v < vertices.size(); ++v) {
            vertices[v].x = field.vertices[3 * v];
            vertices[v].y = field.vertices[3 * v + 1];
            vertices[v].z = field.vertices[3 * v + 2];
        }
        std::vector<uint16_t> indices(field.indices.begin(), field.indices.end());
        node->SetMesh(std::move(vertices), std::move(indices));
        road->SetRenderNode(node);
        road->UpdateTransform();
        physics->BuildLevelCollision(node);
        if (!model || !physics->GetWorld())
            return;

        // Three rows of four, 50 m apart, half of them circling each way.
        keepers.resize(kCars);
        for (int i = 0; i < kCars; ++i) {
            auto player = std::make_unique<CPPlayer>();
            player->CopyFrom(model.get());
            const float x = -75.0f + 50.0f * float(i % 4), y = -50.0f + 50.0f * float(i / 4);
            player->SetPosition(VECTOR3(x, y, field.HeightAt(x, y) + 0.3f));
            player->UpdateTransform();
            physics->ActivateObject(player.get());
            physics->AddObject(player.get(), 1, CPPhysics::kCarMaterial);
            physics->CreateCar(player.get(), i == 0 ? 1 : 0);
            if (RigidBody* body = BodyOf(*player))
                body->AddController(&keepers[size_t(i)], 0);
            players.push_back(std::move(player));
        }
        // Settle and get going.
        for (int i = 0; i < 600; ++i)
            SubStep();
    }
    ~CarScene()
    {
        players.clear();
        physics.reset();
        road.reset();
        model.reset();
        library.reset();
        animations.reset();
        materials.reset();
        SetPhysicsDataFactory(nullptr);
        std::filesystem::current_path(previous);
    }
    bool Ready() const { return int(players.size()) == kCars; }

    static RigidBody* BodyOf(CPGameObject& object)
    {
        auto* data = dynamic_cast<CPPhysicData*>(object.GetPhysicsData());
        return data ? data->GetRigidBody() : nullptr;
    }

    // The participants' controls, then one sub-step of the world.
    void SubStep()
    {
        for (size_t i = 0; i < players.size(); ++i) {
            CPCar* car = players[i]->GetCar();
            car->SetControls(car->GetForwardSpeed() < kCruise ? 1.0f : 0.0f, i % 2 == 0 ? 0.7f : -0.7f);
        }
        physics->GetWorld()->Step(CPPhysics::kStep, 1);
        ++g_FrameCount;
    }

    std::filesystem::path previous;
    std::unique_ptr<CPMaterialManager> materials;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPRenderObjectManager> library;
    std::unique_ptr<CPGameObject> model;
    std::unique_ptr<CPPhysics> physics;
    std::unique_ptr<CPGameObject> road;
    std::vector<std::unique_ptr<CPPlayer>> players;
    std::vector<HitKeeper> keepers;
};

void BM_DrivingStepOf12Cars(benchmark::State& state)
{
    CarScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the game folder's car.rdf did not load");
        return;
    }
    std::vector<RigidBody*> bodies;
    std::vector<ControllerNode*> nodes;
    for (auto& player : scene.players) {
        bodies.push_back(CarScene::BodyOf(*player));
        nodes.push_back(const_cast<ControllerNode*>(player->GetCar()->GetControllerNode()));
    }
    int grounded = 0;
    for (const HitKeeper& keeper : scene.keepers)
        for (const Sensor& hit : keeper.hits)
            grounded += hit.hitValue > 0.0f ? 1 : 0;
    for (auto _ : state) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            scene.keepers[i].Restore(*bodies[i]);
            scene.players[i]->GetCar()->Step(nodes[i], CPPhysics::kStep);
        }
        benchmark::ClobberMemory();
    }
    state.counters["rays_on_ground"] = grounded;
}
BENCHMARK(BM_DrivingStepOf12Cars)->Unit(benchmark::kMicrosecond);

void BM_PhysicsSubStepWith12Cars(benchmark::State& state)
{
    CarScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the game folder's car.rdf did not load");
        return;
    }
    for (auto _ : state)
        scene.SubStep();
    float speed = 0.0f;
    for (auto& player : scene.players)
        speed += player->GetCarSpeed() / kCars;
    state.counters["mean_speed_kmh"] = speed * 3.6f;
}
BENCHMARK(BM_PhysicsSubStepWith12Cars)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
