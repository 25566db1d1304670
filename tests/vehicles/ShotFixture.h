#pragma once
// Shots in a small level: the level fixture's singletons and box models, a
// shot manager, a flat road of the physics' level grid at z 0, and probe
// shots that record where they were fired. The level puts the player at the
// origin, an opponent 30 units up y and a tree 10 units along x, each a box
// of half-size 1 about its position.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "race/LevelFixture.h"
#include "scene/EnemyController.h"
#include "scene/RenderObject.h"
#include "vehicles/Lightning.h"
#include "vehicles/Shot.h"
#include "vehicles/ShotKinds.h"
#include "vehicles/ShotManager.h"

namespace shot_test
{

// A shot kind of the tests: every launch is recorded, and it is over at once.
class ProbeShot : public CPShot
{
public:
    struct Fired
    {
        std::string name;
        VECTOR3 position;
        VECTOR3 direction;
        float value = 0.0f;
        CPGameObject* shooter = nullptr;
    };

    explicit ProbeShot(const std::string& name, std::vector<Fired>* log) : CPShot(name), m_log(log) {}
    CPShot* Clone() const override { return new ProbeShot(GetName(), m_log); }
    bool Update() override { return false; }
    void Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner) override
    {
        CPShot::Launch(position, direction, value, owner);
        m_log->push_back({GetName(), position, direction, value, GetShooter()});
    }

private:
    std::vector<Fired>* m_log;
};

// Keeps the damage an object is sent.
class DamageRecorder : public IPEnemyController
{
public:
    explicit DamageRecorder(std::vector<float>* amounts) : m_amounts(amounts) {}
    void Think() override {}
    void Attack() override {}
    void OnDamage(const VECTOR3&, const VECTOR3&, float amount, IPMMObject*, uint8_t) override
    {
        m_amounts->push_back(amount);
    }

private:
    std::vector<float>* m_amounts;
};

class ShotTest : public level_test::LevelTest
{
protected:
    void SetUp() override
    {
        level_test::LevelTest::SetUp();
        if (IsSkipped())
            return;
        g_FrameCount = 0;
        shots = std::make_unique<CPShotManager>();
    }
    void TearDown() override
    {
        shots.reset();
        road.reset();
        level_test::LevelTest::TearDown();
        g_DeltaTime = 0.0f;
        g_FrameCount = 0;
    }

    // The level of the shot tests, loaded, with the road under it.
    CPLevel* LoadShotLevel()
    {
        LevelFile file;
        file.objects = {{"player", VECTOR3(0, 0, 0), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)},
                        {"tree1", VECTOR3(10, 0, 0), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)},
                        {"enemy1", VECTOR3(0, 30, -2), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)}};
        WriteLevel("level1", file);
        CPLevel* level = Init("level1");
        EXPECT_TRUE(level->IsLoaded()) << m_reports;
        BuildRoad();
        return level;
    }

    // A flat square of side 400 at z 0 in the physics' level grid.
    void BuildRoad()
    {
        road = std::make_unique<CPGameObject>("road");
        road->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(road.get());
        std::vector<CPVertex> v(4);
        const float h = 200.0f;
        const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        for (int i = 0; i < 4; ++i) {
            v[size_t(i)].x = corners[i][0];
            v[size_t(i)].y = corners[i][1];
            v[size_t(i)].nz = 1.0f;
        }
        node->SetMesh(v, {0, 1, 2, 0, 2, 3});
        road->SetRenderNode(node);
        road->UpdateTransform();
        physics->BuildLevelCollision(node);
    }

    // Prototypes from shots-file text.
    void LoadShots(const std::string& text) { shots->LoadPrototypes(text.data(), text.size(), "shots.txt"); }
    // A probe prototype of that name.
    void AddProbe(const std::string& name) { shots->AddPrototype(new ProbeShot(name, &fired)); }

    // One frame of the given length: the timer's values, then the shots.
    void Frame(float seconds)
    {
        g_DeltaTime = seconds;
        ++g_FrameCount;
        shots->Step(nullptr);
    }

    std::unique_ptr<CPShotManager> shots;
    std::unique_ptr<CPGameObject> road;
    std::vector<ProbeShot::Fired> fired;
};

} // namespace shot_test
