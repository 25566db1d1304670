#pragma once
// Cars on a level grid as the game stands them up: the physics binding and
// the vehicles installed, one CPPhysics with a world, a loopback sound
// device, and participants made by the installed factory from a car model.
// CarTest drives the demo car of the assembled game folder (or the model a
// test names); the settings the car reads are saved and restored around
// every test.
//
// Time: the game steps its physics 120 times a second (sub-steps of 1/60 s
// of simulated time); Frame() is one frame of 1/120 s with one sub-step, so
// Seconds(s) of game time are 120 s sub-steps. Speeds are the car's own, in
// metres per simulated second (km/h = 3.6 x that, as the game shows it).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/MMObject.h"
#include "core/Settings.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"
#include "platform/audio/AudioDevice.h"
#include "race/Participant.h"
#include "scene/ModelFixture.h"
#include "scene/RenderObject.h"
#include "sound/Audio.h"
#include "vehicles/Car.h"
#include "vehicles/CarSurroundings.h"
#include "vehicles/Player.h"
#include "vehicles/VehicleSeams.h"

namespace vehicles_test
{

constexpr int kStepsPerSecond = 120;
constexpr float kKmhPerUnit = 3.6f;

// Triangles of a road mesh.
struct RoadMesh {
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;

    uint16_t Add(float x, float y, float z)
    {
        CPVertex v;
        v.x = x, v.y = y, v.z = z, v.nz = 1.0f;
        vertices.push_back(v);
        return uint16_t(vertices.size() - 1);
    }
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) { indices.insert(indices.end(), {a, b, c, a, c, d}); }
    // A flat square of side size at height 0, centred on the origin.
    void Flat(float size)
    {
        const float h = size / 2;
        Quad(Add(-h, -h, 0), Add(h, -h, 0), Add(h, h, 0), Add(-h, h, 0));
    }
    // A wall across the y axis at y from x0 to x1, facing +y.
    void WallAcrossY(float y, float x0, float x1, float height)
    {
        Quad(Add(x0, y, 0), Add(x0, y, height), Add(x1, y, height), Add(x1, y, 0));
    }
};

// The race around the car, as the test sets it.
struct TestSurroundings : IPCarSurroundings {
    float offRoad = 0.0f;
    bool started = true;
    bool ended = false;
    float GetOffRoadDistance() const override { return offRoad; }
    bool IsLevelStarted() const override { return started; }
    bool IsRaceEnded() const override { return ended; }
    bool GetCameraTarget(VECTOR3&) const override { return false; }
};

// Angle between a body's up axis and the world's, in degrees.
inline float TiltDegrees(const MATRIX& m)
{
    const float c = m._33 / std::sqrt(m._31 * m._31 + m._32 * m._32 + m._33 * m._33);
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 57.29578f;
}

inline QUATERNION Heading(float radians)
{
    QUATERNION q;
    const VECTOR3 up(0, 0, 1);
    QuaternionRotationAxis(&q, &up, radians);
    return q;
}

// What the physics world of a car test holds besides the cars.
class CarWorld
{
public:
    CarWorld()
    {
        InstallPhysicsBinding();
        InstallVehicles();
        physics = std::make_unique<CPPhysics>();
        EXPECT_TRUE(physics->CreateWorld());
    }
    ~CarWorld()
    {
        participants.clear();
        physics.reset();
        road.reset();
        SetPhysicsDataFactory(nullptr);
    }

    void BuildRoad(const RoadMesh& mesh)
    {
        road = std::make_unique<CPGameObject>("road");
        road->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(road.get());
        node->SetMesh(mesh.vertices, mesh.indices);
        road->SetRenderNode(node);
        road->UpdateTransform();
        physics->BuildLevelCollision(node);
    }

    // A participant from the factory with a copy of the model, placed,
    // given its body and its car as the level does.
    CPPlayer* AddCar(CPGameObject* model, bool isPlayer, const VECTOR3& position,
                     const QUATERNION& orientation = QUATERNION(0, 0, 0, 1))
    {
        IPParticipantFactory* factory = GetParticipantFactory();
        if (!factory || !model)
            return nullptr;
        auto* player = dynamic_cast<CPPlayer*>(factory->CreateParticipant());
        if (!player)
            return nullptr;
        participants.emplace_back(player);
        player->CopyFrom(model);
        player->SetPosition(position);
        player->SetOrientation(orientation);
        player->UpdateTransform();
        physics->ActivateObject(player);
        physics->AddObject(player, 1, CPPhysics::kCarMaterial);
        physics->CreateCar(player, isPlayer ? 1 : 0);
        return player;
    }

    static RigidBody* Body(CPGameObject* object)
    {
        auto* data = dynamic_cast<CPPhysicData*>(object->GetPhysicsData());
        return data ? data->GetRigidBody() : nullptr;
    }

    // One frame of 1/120 s: the participants hand their controls to their
    // cars, then one physics sub-step.
    void Frame()
    {
        g_DeltaTime = CPPhysics::kStep / 2.0f;
        ++g_FrameCount;
        g_PerFrameCount = 0;
        for (auto& participant : participants)
            participant->Update(g_DeltaTime);
        physics->Update();
    }
    void Seconds(float seconds)
    {
        const int frames = int(std::lround(seconds * kStepsPerSecond));
        for (int i = 0; i < frames; ++i)
            Frame();
    }

    std::unique_ptr<CPPhysics> physics;
    std::unique_ptr<CPGameObject> road;
    std::vector<std::unique_ptr<CPPlayer>> participants;
};

class CarTest : public scene_test::DemoModelTest
{
protected:
    void SetUp() override
    {
        scene_test::DemoModelTest::SetUp();
        if (HasFatalFailure())
            return;
        m_loopback = UseLoopbackAudioOutput(true);
        audio = std::make_unique<CNAudio>();
        audio->Init(nullptr);
        SetCarSurroundings(&surroundings);
        NewWorld();
        model = Load(ModelFile(), 20);
        ASSERT_NE(model, nullptr) << log->Text();
    }
    void TearDown() override
    {
        world.reset();
        // What a test replaced (a particle template of the shipped data, say)
        // waits for a kernel pass that never comes here.
        DeletePendingObjects();
        SetCarSurroundings(nullptr);
        audio.reset();
        if (m_restore)
            UseLoopbackAudioOutput(m_loopback);
        cam_speed = m_difficulty;
        dust = m_dust;
        g_DeltaTime = m_delta;
        scene_test::DemoModelTest::TearDown();
    }

    // The car the test drives: the demo chassis unless a test asks for another.
    virtual std::string ModelFile() const { return "car.rdf"; }

    // A world of its own for the next case (the old one goes first: it
    // takes the physics binding with it).
    void NewWorld()
    {
        world.reset();
        world = std::make_unique<CarWorld>();
    }
    // A flat square of 2 km around the origin.
    void FlatRoad()
    {
        RoadMesh mesh;
        mesh.Flat(2000.0f);
        world->BuildRoad(mesh);
    }
    CPPlayer* AddCar(bool isPlayer, const VECTOR3& position, float heading = 0.0f)
    {
        return world->AddCar(model, isPlayer, position, Heading(heading));
    }

    std::unique_ptr<CNAudio> audio;
    TestSurroundings surroundings;
    std::unique_ptr<CarWorld> world;
    CPGameObject* model = nullptr;

private:
    bool m_loopback = false;
    bool m_restore = true;
    int m_difficulty = cam_speed, m_dust = dust;
    float m_delta = g_DeltaTime;
};

// The same on a flat square of 2 km.
class FlatRoadCarTest : public CarTest
{
protected:
    void SetUp() override
    {
        CarTest::SetUp();
        if (!HasFatalFailure())
            FlatRoad();
    }
};

} // namespace vehicles_test
