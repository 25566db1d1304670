// The game's own physics path against the bare engine on the same scenes:
// the physics benchmark's game load (12 chassis with 4 sensor rays each and
// 50 props on the 256 x 256 heightfield) built from game objects through
// CPPhysics and CPPhysicData and stepped by CPPhysics::Update (the level
// grid's triangle query into each body's buffer, the pose copy into the
// objects), beside the benchmark's "ours (level grid)" engine, which steps
// the world directly with the same grid. Both in one run:
//   physics_binding_bench [runs]
// Only the update (or the step) is timed; the figures are the medians over
// the runs after a warm-up.
#include "../StepStatistics.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "core/GlobalTimer.h"
#include "core/Settings.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"

namespace
{
using namespace bench;

// The scene as the game holds it: a road object, game objects with physics
// data, the physics task stepping them.
class BindingEngine : public Engine
{
public:
    // syncAll: every box's pose follows its body (the pose copy wakes each
    // one after every update); otherwise only the boxes with sensor rays,
    // the chassis, as in the game, where only the cars are physics-driven.
    explicit BindingEngine(bool syncAll) : m_syncAll(syncAll) {}
    ~BindingEngine() override { Reset(); }
    std::string Name() const override
    {
        return m_syncAll ? "ours (game binding, every box synchronised)" : "ours (game binding, chassis synchronised)";
    }

    void Reset() override
    {
        m_objects.clear();
        m_road.reset();
        m_physics.reset();
        m_bodies.clear();
    }

    bool Build(const Scene& scene) override
    {
        Reset();
        // Bodies of the benchmark meet each other, as from difficulty 2.
        cam_speed = 2;
        friction = kFriction;
        restitution = 0.0f;
        m_physics = std::make_unique<CPPhysics>();
        if (!m_physics->CreateWorld())
            return false;

        m_road = std::make_unique<CPGameObject>("road");
        m_road->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(m_road.get());
        std::vector<CPVertex> vertices(size_t(scene.mesh.VertexCount()));
        for (size_t v = 0; v < vertices.size(); ++v) {
            vertices[v].x = scene.mesh.vertices[3 * v];
            vertices[v].y = scene.mesh.vertices[3 * v + 1];
            vertices[v].z = scene.mesh.vertices[3 * v + 2];
        }
        std::vector<uint16_t> indices;
        for (int32_t index : scene.mesh.indices) {
            if (index < 0 || index > 0xFFFF)
                return false;  // the road model's indices are 16-bit
            indices.push_back(uint16_t(index));
        }
        node->SetMesh(std::move(vertices), std::move(indices));
        m_road->SetRenderNode(node);
        m_road->UpdateTransform();
        m_physics->BuildLevelCollision(node);

        std::vector<bool> chassis(scene.boxes.size(), false);
        for (const SensorSetup& setup : scene.sensors)
            chassis[size_t(setup.box)] = true;
        for (const BoxSetup& setup : scene.boxes) {
            auto object = std::make_unique<CPGameObject>("box");
            IPPhysicsData* data = object->CreatePhysicsData();
            // SetBody and the box shape keep their sizes in the loaders'
            // order: (x, z, y) makes a box of x by y by z.
            data->SetBody(setup.size.z, setup.size.x, setup.size.y, setup.mass);
            data->AddBoxShape(VECTOR3(), QUATERNION(0, 0, 0, 1), setup.size.x, setup.size.z, setup.size.y,
                              setup.mass);
            object->SetPosition(VECTOR3(setup.position.x, setup.position.y, setup.position.z));
            object->SetOrientation(
                QUATERNION(setup.rotation[0], setup.rotation[1], setup.rotation[2], setup.rotation[3]));
            object->UpdateTransform();
            m_physics->AddObject(object.get(), 1, CPPhysics::kRoadMaterial);
            auto* physicData = dynamic_cast<CPPhysicData*>(data);
            if (!physicData)
                return false;
            physicData->SetupRigidBody();
            if (m_syncAll || chassis[m_bodies.size()])
                m_physics->ActivateObject(object.get());
            RigidBody* body = physicData->GetRigidBody();
            if (!body)
                return false;
            body->SetLinearVelocity(VECTOR3(setup.velocity.x, setup.velocity.y, setup.velocity.z));
            m_bodies.push_back(body);
            m_objects.push_back(std::move(object));
        }
        for (const SensorSetup& setup : scene.sensors)
            if (Sensor* s = m_bodies[size_t(setup.box)]->CreateSensor())
                s->SetRay(VECTOR3(setup.origin.x, setup.origin.y, setup.origin.z),
                          VECTOR3(setup.ray.x, setup.ray.y, setup.ray.z));
        for (RigidBody* body : m_bodies)
            body->UpdateBounds();
        return true;
    }

    void Step() override
    {
        // Half a step of frame time: one step per update.
        g_DeltaTime = kStep / 2.0f;
        m_physics->Update();
        for (RigidBody* body : m_driven) {
            body->SetForceAtPoint(VECTOR3(), body->GetPosition());
            body->SetTorque(VECTOR3());
        }
        m_driven.clear();
    }

    void Drive(int box, const Vec3& force, const Vec3& torque) override
    {
        RigidBody* body = m_bodies[size_t(box)];
        // Body frame to world: the rows of the transform are the body axes.
        const VECTOR3 localForce(force.x, force.y, force.z), localTorque(torque.x, torque.y, torque.z);
        VECTOR3 worldForce, worldTorque;
        Vec3TransformNormal(&worldForce, &localForce, &body->GetTransform());
        Vec3TransformNormal(&worldTorque, &localTorque, &body->GetTransform());
        body->SetForceAtPoint(worldForce, body->GetPosition());
        body->SetTorque(worldTorque);
        m_driven.push_back(body);
    }

    void Pose(int box, Vec3& position, float axes[3][3]) const override
    {
        const RigidBody* b = m_bodies[size_t(box)];
        position = {b->state.position.x, b->state.position.y, b->state.position.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                axes[r][c] = b->state.transform.m[r][c];
    }
    bool IsResting(int box) const override { return m_bodies[size_t(box)]->IsResting(); }
    int CastRays(const std::vector<RayCast>&, std::vector<RayHit>& hits) override
    {
        hits.clear();
        return 0;
    }

private:
    bool m_syncAll;
    std::unique_ptr<CPPhysics> m_physics;
    std::unique_ptr<CPGameObject> m_road;
    std::vector<std::unique_ptr<CPGameObject>> m_objects;
    std::vector<RigidBody*> m_bodies;
    std::vector<RigidBody*> m_driven;
};


struct Result {
    Window falling, settled;
    double resting = 0;  // fraction of boxes at rest at the end
    double sink = 0;     // deepest box centre below the surface, minus its half height
};

Result Run(Engine& engine, const Scene& scene)
{
    Result r;
    if (!engine.Build(scene)) {
        std::fprintf(stderr, "%s: the scene could not be built\n", engine.Name().c_str());
        std::exit(1);
    }
    std::vector<double> falling, settled;
    for (int step = 0; step < scene.steps; ++step) {
        for (const DriveSetup& d : scene.drives) {
            Vec3 force, torque;
            DriveAt(d, step, force, torque);
            engine.Drive(d.box, force, torque);
        }
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (step <= 300)
            falling.push_back(us);
        if (step >= 600)
            settled.push_back(us);
    }
    r.falling = Summarise(falling);
    r.settled = Summarise(settled);
    int resting = 0;
    for (size_t b = 0; b < scene.boxes.size(); ++b) {
        resting += engine.IsResting(int(b));
        Vec3 p;
        float axes[3][3];
        engine.Pose(int(b), p, axes);
        const float depth = scene.mesh.HeightAt(p.x, p.y) - (p.z - 0.5f * scene.boxes[b].size.z);
        r.sink = std::max(r.sink, double(depth));
    }
    r.resting = double(resting) / double(scene.boxes.size());
    engine.Reset();
    return r;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

Result Measure(Engine& engine, const Scene& scene, int runs)
{
    Run(engine, scene);
    std::vector<Result> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(Run(engine, scene));
    auto med = [&](auto field) {
        std::vector<double> v;
        for (const Result& r : all)
            v.push_back(field(r));
        return Median(v);
    };
    Result m;
    m.falling = {med([](const Result& r) { return r.falling.mean; }), med([](const Result& r) { return r.falling.p50; }),
                 med([](const Result& r) { return r.falling.p99; })};
    m.settled = {med([](const Result& r) { return r.settled.mean; }), med([](const Result& r) { return r.settled.p50; }),
                 med([](const Result& r) { return r.settled.p99; })};
    m.resting = med([](const Result& r) { return r.resting; });
    m.sink = med([](const Result& r) { return r.sink; });
    return m;
}
} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    InstallPhysicsBinding();
    const Mesh field = MakeHeightfield();
    const Scene scenes[] = {MakeGameLoad(field), MakeDrivenGameLoad(field)};
    std::vector<std::unique_ptr<Engine>> engines;
    for (auto& e : MakeOurEngines())
        if (e->Name() == "ours (level grid)")
            engines.push_back(std::move(e));
    engines.push_back(std::make_unique<BindingEngine>(false));
    engines.push_back(std::make_unique<BindingEngine>(true));

    std::printf("step 1/60 s, one step per update; median of %d runs after a warm-up; us per step\n\n", runs);
    std::printf("| scene | engine | steps 0-300 mean / p50 / p99 | steps 600-1200 mean / p50 / p99 | at rest | deepest sink |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Scene& scene : scenes)
        for (auto& engine : engines) {
            const Result r = Measure(*engine, scene, runs);
            std::printf("| %s | %s | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f | %.0f%% | %.3f |\n", scene.name.c_str(),
                        engine->Name().c_str(), r.falling.mean, r.falling.p50, r.falling.p99, r.settled.mean,
                        r.settled.p50, r.settled.p99, 100.0 * r.resting, r.sink);
        }
    return 0;
}
