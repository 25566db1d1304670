// The shot manager: a pool's prototype is copied, spent copies are fired
// again, a running race fills the pools with ready copies, an unknown name fires nothing and is reported once, and a race that
// stops or goes takes its shots in flight with it.
#include <algorithm>
#include <vector>

#include "ShotFixture.h"

using namespace shot_test;

TEST_F(ShotTest, APoolCopiesItsPrototypeAndFiresItsSpentCopiesAgain)
{
    LoadShots("tracer;bullet;60;1;1;sparks;none;none\n");
    CPShot* prototype = shots->FindPrototype("tracer");
    CPShot* first = shots->FireShot("tracer", VECTOR3(1, 2, 3), VECTOR3(1, 0, 0), 4.0f, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, prototype) << "the prototype stays in its pool";
    EXPECT_EQ(first->GetName(), "tracer");
    EXPECT_EQ(first->GetLaunchPosition(), VECTOR3(1, 2, 3));
    EXPECT_EQ(first->GetValue(), 4.0f);
    EXPECT_EQ(prototype->GetValue(), -1.0f);
    CPShot* second = shots->FireShot("tracer", VECTOR3(), VECTOR3(1, 0, 0), -1.0f, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(shots->GetLiveCount(), 2u);

    Frame(0.1f); // both fly past their range of 1
    EXPECT_EQ(shots->GetLiveCount(), 0u);
    EXPECT_EQ(shots->GetPoolSize("tracer"), 3u);
    // The last spent copy is fired first, then the other; then copies again.
    EXPECT_EQ(shots->FireShot("tracer", VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr), second);
    EXPECT_EQ(shots->FireShot("tracer", VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr), first);
    CPShot* third = shots->FireShot("tracer", VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_NE(third, prototype);
    EXPECT_TRUE(shots->IsLive(third));
}

// A race's frames fire shots that are ready: once the race has run its first
// second, each pool in turn (one a frame) gets its copies, which are then
// fired before any new one is made; a prototype given again starts the
// filling over.
TEST_F(ShotTest, OnceARaceRunsThePoolsFillOneAFrameWithReadyCopies)
{
    LoadShots("tracer;bullet;60;1;1;sparks;none;none\nsparks;burst;sparks;4;1;0;none\n");
    shots->Update();
    EXPECT_EQ(shots->GetPoolSize("tracer"), 1u) << "no race runs yet";
    CPLevel* level = LoadShotLevel();
    level->Start();
    level->SetRaceRunning(true);
    for (int32_t frame = 0; frame < CPShotManager::kFramesBeforeFilling; ++frame)
        shots->Update();
    EXPECT_EQ(shots->GetPoolSize("tracer") + shots->GetPoolSize("sparks"), 2u) << "not in the race's first second";
    shots->Update();
    const size_t afterOne = shots->GetPoolSize("tracer") + shots->GetPoolSize("sparks");
    EXPECT_EQ(afterOne, 2 + CPShotManager::kReadyShots) << "one pool a frame";
    shots->Update();
    shots->Update();
    EXPECT_EQ(shots->GetPoolSize("tracer"), 1 + CPShotManager::kReadyShots);
    EXPECT_EQ(shots->GetPoolSize("sparks"), 1 + CPShotManager::kReadyShots);
    // The ready copies are fired, each once, before a new one is made.
    CPShot* prototype = shots->FindPrototype("tracer");
    std::vector<CPShot*> inFlight;
    for (size_t i = 0; i < CPShotManager::kReadyShots; ++i) {
        CPShot* shot = shots->FireShot("tracer", VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr);
        ASSERT_NE(shot, nullptr);
        EXPECT_NE(shot, prototype);
        EXPECT_EQ(std::count(inFlight.begin(), inFlight.end(), shot), 0);
        inFlight.push_back(shot);
    }
    EXPECT_EQ(shots->GetPoolSize("tracer"), 1u);
    EXPECT_NE(shots->FireShot("tracer", VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr), nullptr) << "then copied";
    // A prototype given again empties its pool; the next frames fill it again.
    LoadShots("tracer;bullet;60;1;1;sparks;none;none\n");
    EXPECT_EQ(shots->GetPoolSize("tracer"), 1u);
    shots->Update();
    shots->Update();
    EXPECT_EQ(shots->GetPoolSize("tracer"), 1 + CPShotManager::kReadyShots);
    DeleteLevel();
}

TEST_F(ShotTest, AnUnknownNameFiresNothingAndIsReportedOnce)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shots->FireShot("nothing", VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr), nullptr);
    EXPECT_EQ(shots->GetLiveCount(), 0u);
    size_t reports = 0;
    for (size_t at = m_reports.find("no shot \"nothing\""); at != std::string::npos;
         at = m_reports.find("no shot \"nothing\"", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << m_reports;
    EXPECT_EQ(shots->GetPoolCount(), 0u) << "nothing is kept of a name without a prototype";
    // Names without a prototype are reported up to a bound, then once that
    // the rest are not; none of them is kept.
    m_reports.clear();
    for (int i = 0; i < 200; ++i)
        shots->FireShot("unknown" + std::to_string(i), VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr);
    size_t named = 0;
    for (size_t at = m_reports.find("no shot \"unknown"); at != std::string::npos;
         at = m_reports.find("no shot \"unknown", at + 1))
        ++named;
    EXPECT_EQ(named + 1, CPShotManager::kMaxReportedUnknownNames) << "\"nothing\" was the first";
    EXPECT_NE(m_reports.find("further ones are not reported"), std::string::npos) << m_reports;
    EXPECT_EQ(shots->GetPoolCount(), 0u);
    // A prototype of the name given later is fired from then on.
    AddProbe("nothing");
    EXPECT_NE(shots->FireShot("nothing", VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr), nullptr);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(ShotTest, StoppingDeletingOrReplacingTheLevelEmptiesTheLiveList)
{
    LoadShots("tracer;bullet;1;100;1;sparks;none;none\n");
    const struct
    {
        const char* what;
        void (*end)(CPLevel*);
    } endings[] = {
        {"StopLevel", [](CPLevel* level) { level->Stop(); }},
        {"DeleteLevel", [](CPLevel*) { DeleteLevel(); }},
        {"InitLevel", [](CPLevel*) { InitLevel("level1", false, false); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        CPLevel* level = LoadShotLevel();
        level->Start();
        for (int i = 0; i < 3; ++i)
            shots->FireShot("tracer", VECTOR3(50, 50, 5), VECTOR3(0, 1, 0), -1.0f, nullptr);
        auto* lightning = new CPLightning("strike");
        lightning->Launch(VECTOR3(50, 50, 5), VECTOR3(0, 1, 0), 10.0f, nullptr);
        const int32_t serial = lightning->GetSerial();
        shots->AddLiveShot(lightning);
        ASSERT_EQ(shots->GetLiveCount(), 4u);
        ending.end(level);
        EXPECT_EQ(shots->GetLiveCount(), 0u);
        EXPECT_EQ(shots->GetPoolSize("tracer"), 4u) << "the bullets wait in their pool";
        EXPECT_EQ(ObjectRegistry::Find(serial), nullptr) << "a lightning has no pool: it goes";
        DeleteLevel();
        LoadShots("tracer;bullet;1;100;1;sparks;none;none\n"); // a fresh pool
        m_reports.clear();
    }
}

TEST_F(ShotTest, TheManagerIsTheOneShotManagerWhileItExists)
{
    EXPECT_EQ(GetShotManager(), shots.get());
    LoadShots("tracer;bullet;1;100;1;sparks;none;none\n");
    shots->FireShot("tracer", VECTOR3(), VECTOR3(0, 1, 0), -1.0f, nullptr);
    shots.reset();
    EXPECT_EQ(GetShotManager(), nullptr);
    // Without a manager a level still stops and goes.
    CPLevel* level = LoadShotLevel();
    level->Start();
    level->Stop();
    DeleteLevel();
}

TEST_F(ShotTest, ACopyFliesAsItsPrototypesModel)
{
    LoadShots("boxed;bullet;10;10;1;sparks;tree.rdf;none\n");
    CPShot* prototype = shots->FindPrototype("boxed");
    ASSERT_NE(prototype, nullptr);
    ASSERT_NE(prototype->GetRenderObject(), nullptr);
    EXPECT_EQ(prototype->GetRenderObject()->GetSourceVertices().size(), 3u) << m_reports;
    CPShot* shot = shots->FireShot("boxed", VECTOR3(5, 0, 0), VECTOR3(0, 1, 0), -1.0f, nullptr);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(static_cast<CPGameObject*>(shot)->GetName(), CPShot::kObjectName);
    ASSERT_NE(shot->GetRenderObject(), nullptr);
    EXPECT_NE(shot->GetRenderObject(), prototype->GetRenderObject()) << "a copy has a drawable of its own";
    EXPECT_EQ(shot->GetRenderObject()->GetSourceVertices().size(), 3u);
    EXPECT_EQ(shot->GetRenderObject()->GetOwner(), shot);
    EXPECT_FALSE(shot->IsPickable()) << "shots are never hit by other shots";
    EXPECT_FALSE(shot->IsStatic());
    // The drawable follows the shot.
    Frame(0.5f);
    EXPECT_NEAR(shot->GetWorldMatrix()._42, 5.0f, 1e-4f);
}

// A pool that runs out makes half as many copies again as it has made (at
// least one), and a spent copy fired again flies as a new one: from its new
// launch, with its new value, nothing of its last flight left.
TEST_F(ShotTest, APoolThatRunsOutGrowsByHalvesAndItsCopiesFlyAsNew)
{
    LoadShots("tracer;bullet;10;5;1;sparks;none;none\n");
    std::vector<size_t> made;
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(shots->FireShot("tracer", VECTOR3(0, 0, 5), VECTOR3(1, 0, 0), 2.0f, nullptr), nullptr);
        if (made.empty() || made.back() != shots->GetCopiesMade("tracer"))
            made.push_back(shots->GetCopiesMade("tracer"));
    }
    EXPECT_EQ(made, (std::vector<size_t>{1, 2, 3, 4, 6, 9, 13, 19, 28}));
    EXPECT_EQ(shots->GetPoolSize("tracer"), 1u + 28 - 20);
    Frame(0.1f);
    Frame(1.0f); // past the range of 5
    ASSERT_EQ(shots->GetLiveCount(), 0u);
    EXPECT_EQ(shots->GetPoolSize("tracer"), 1u + 28);

    std::vector<CPShot*> again;
    for (int i = 0; i < 28; ++i)
        again.push_back(shots->FireShot("tracer", VECTOR3(float(i), 7, 1), VECTOR3(0, 1, 0), 3.0f, nullptr));
    EXPECT_EQ(shots->GetCopiesMade("tracer"), 28u) << "all came ready";
    for (int i = 0; i < 28; ++i) {
        auto* bullet = dynamic_cast<CPBulletShot*>(again[size_t(i)]);
        ASSERT_NE(bullet, nullptr);
        EXPECT_EQ(bullet->GetTravelled(), 0.0f) << i;
        EXPECT_EQ(bullet->GetValue(), 3.0f) << i;
        EXPECT_EQ(bullet->GetLaunchPosition(), VECTOR3(float(i), 7, 1)) << i;
        EXPECT_TRUE(shots->IsLive(bullet)) << i;
    }
    Frame(0.1f);
    for (int i = 0; i < 28; ++i)
        EXPECT_NEAR(again[size_t(i)]->GetPosition().y, 8.0f, 1e-4f) << i;
}
