#pragma once
// The physics binding as the game stands it up: the physics-data factory
// installed, one CPPhysics, the settings it reads saved and restored, and
// small scenes built in code (a road mesh on a game object, props with a
// body template and shapes).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Settings.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "scene/GameObject.h"
#include "scene/LogCapture.h"
#include "scene/RenderObject.h"

namespace physics_test
{

// A road mesh: vertices and triangles given as index triples.
struct RoadMesh {
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;

    uint16_t Add(float x, float y, float z)
    {
        CPVertex v;
        v.x = x;
        v.y = y;
        v.z = z;
        v.nz = 1.0f;
        vertices.push_back(v);
        return uint16_t(vertices.size() - 1);
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c) { indices.insert(indices.end(), {a, b, c}); }
    // A square of side `size` at height z, centred on the origin, wound
    // counter-clockwise seen from above.
    static RoadMesh Flat(float size, float z = 0.0f)
    {
        RoadMesh m;
        const float h = size / 2;
        const uint16_t a = m.Add(-h, -h, z), b = m.Add(h, -h, z), c = m.Add(h, h, z), d = m.Add(-h, h, z);
        m.Triangle(a, b, c);
        m.Triangle(a, c, d);
        return m;
    }
    // n x n quads of side `step` from (x0, y0), z = height(x, y).
    static RoadMesh Field(int n, float step, float x0, float y0, const std::function<float(float, float)>& height)
    {
        RoadMesh m;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float x = x0 + step * float(i), y = y0 + step * float(j);
                m.Add(x, y, height(x, y));
            }
        auto at = [n](int i, int j) { return uint16_t(j * (n + 1) + i); };
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                m.Triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                m.Triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        return m;
    }
};

class BindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallPhysicsBinding();
        log = std::make_unique<scene_test::LogCapture>();
        physics = std::make_unique<CPPhysics>();
    }
    void TearDown() override
    {
        objects.clear();
        physics.reset();
        log.reset();
        SetPhysicsDataFactory(nullptr);
        weight_div = savedWeightDiv;
        cam_speed = savedDifficulty;
        friction = savedFriction;
        restitution = savedRestitution;
        g_DeltaTime = savedDelta;
    }

    // A road object at the place given, its mesh handed to the grid.
    CPGameObject* Road(const RoadMesh& mesh, const VECTOR3& place = VECTOR3())
    {
        CPGameObject* road = Keep(new CPGameObject("road"));
        road->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(road);
        node->SetMesh(mesh.vertices, mesh.indices);
        road->SetRenderNode(node);
        road->SetPosition(place);
        road->UpdateTransform();
        physics->BuildLevelCollision(node);
        return road;
    }

    // A prop standing on its place like the model library's: the body
    // template (a, b, c) and one box shape a (x) by b (z) by c (y) centred
    // b / 2 above the object's origin.
    CPGameObject* Crate(const VECTOR3& place, float mass = 20.0f, float a = 1.0f, float b = 1.0f, float c = 1.0f)
    {
        CPGameObject* object = Keep(new CPGameObject("crate"));
        IPPhysicsData* data = object->CreatePhysicsData();
        data->SetBody(a, b, c, mass);
        data->AddBoxShape(VECTOR3(0, 0, b / 2), QUATERNION(0, 0, 0, 1), a, b, c, mass);
        object->SetPosition(place);
        object->UpdateTransform();
        return object;
    }

    // The object's body made, set up and driven by the physics task.
    CPPhysicData* Drop(CPGameObject* object, int32_t material = CPPhysics::kRoadMaterial)
    {
        physics->AddObject(object, 1, material);
        CPPhysicData* data = Data(object);
        if (data)
            data->SetupRigidBody();
        physics->ActivateObject(object);
        return data;
    }

    static CPPhysicData* Data(CPGameObject* object)
    {
        return dynamic_cast<CPPhysicData*>(object->GetPhysicsData());
    }

    // Physics updates with a frame time of half a step: one step each.
    void Steps(int count)
    {
        g_DeltaTime = CPPhysics::kStep / 2.0f;
        for (int i = 0; i < count; ++i)
            physics->Update();
    }

    CPGameObject* Keep(CPGameObject* object)
    {
        objects.emplace_back(object);
        return object;
    }

    std::unique_ptr<scene_test::LogCapture> log;
    std::unique_ptr<CPPhysics> physics;
    std::vector<std::unique_ptr<CPGameObject>> objects;

private:
    int savedWeightDiv = weight_div, savedDifficulty = cam_speed;
    float savedFriction = friction, savedRestitution = restitution, savedDelta = g_DeltaTime;
};

inline float Tilt(const MATRIX& m)
{
    // The angle between the body's z row and world z, in degrees.
    const float c = std::fmin(1.0f, std::fabs(m._33) / std::sqrt(m._31 * m._31 + m._32 * m._32 + m._33 * m._33));
    return std::acos(c) * 57.29578f;
}

} // namespace physics_test
