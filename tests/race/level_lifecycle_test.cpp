// A level's life: Start adds its tasks in pass order and resets the race,
// the update keeps the clocks and steps the participants, Stop takes the race
// apart and deletes what it made, a stopped or unloaded level refuses to
// start, a new level replaces a running one, and the camera sets and the
// return of the held opponents.
#include <algorithm>

#include "LevelFixture.h"
#include "core/KernelPasses.h"
#include "race/Camera.h"
#include "render/PlayerSpeed.h"
#include "scene/LevelShadow.h"
#include "sky/SkyLevel.h"

using namespace level_test;

namespace
{

std::vector<IPTask*> Tasks(CPKernel& kernel) { return kernel.GetRunningTasks(); }

bool ShadowIsSet()
{
    for (const auto& row : LevelShadowMatrix.m)
        for (float v : row)
            if (v != 0.0f)
                return true;
    return false;
}

} // namespace

TEST_F(LevelTest, StartAddsDriversPhysicsAndUpdateInThatOrderAndResetsTheRace)
{
    WriteLevel("level1", RingLevel(2));
    gameData->SetMoney(12.5f);
    gameData->SetRoundTime(40.0f);
    gameData->GetRacerTimes()["subaru10"];
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    Inbox("gamemenu");
    level->SetRaceEnded(true);
    level->SetRaceOver(true);
    level->SetFinishPlaceLimit(2);

    level->Start();
    ASSERT_TRUE(level->IsRunning());
    const std::vector<IPTask*> tasks = Tasks(*kernel);
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0], &drivers);
    EXPECT_EQ(tasks[1], physics.get());
    EXPECT_EQ(tasks[2]->GetClassName(), "CPObjUpdater");
    EXPECT_EQ(drivers.GetPriority(), 100);
    EXPECT_EQ(physics->GetPriority(), 400);
    EXPECT_EQ(tasks[2]->GetPriority(), 500);

    EXPECT_FALSE(level->IsRaceEnded());
    EXPECT_FALSE(level->IsRaceOver());
    EXPECT_EQ(level->GetFinishPlaceLimit(), 0);
    EXPECT_EQ(level->GetFinisherSlots(), (std::array<int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(level->GetTimeLimit(), 600.0f);
    EXPECT_FALSE(level->AreShotsBlocked());
    EXPECT_EQ(Inbox("gamemenu"), (std::vector<std::string>{"set_money|12.50", "init_game_interface"}));
    const RacerRecord& record = gameData->GetRacerTimes()["subaru10"];
    EXPECT_EQ(std::vector<float>(record.times.begin(), record.times.begin() + 6),
              (std::vector<float>{40, 40, 40, 40, 40, 0}));
    EXPECT_GT(level->GetLapCheckpoints().size(), 150u);

    // Started once: a second Start changes nothing.
    m_reports.clear();
    level->Start();
    EXPECT_EQ(Tasks(*kernel).size(), 3u);
    EXPECT_NE(m_reports.find("not started"), std::string::npos);
}

TEST_F(LevelTest, StopTakesTheRaceApartAndAStoppedLevelStaysStopped)
{
    WriteLevel("level1", RingLevel(3));
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    gameData->SetLevelStarted(true);
    level->Start();
    IPTask* update = Tasks(*kernel)[2];
    ASSERT_EQ(TestParticipant::s_live, 4);
    const int clearsBefore = drivers.clears;

    level->Stop();
    EXPECT_EQ(level->GetState(), CPLevel::State::Stopped);
    EXPECT_EQ(TestParticipant::s_live, 0) << "the player and the opponents are deleted";
    EXPECT_EQ(level->GetPlayer(), nullptr);
    EXPECT_EQ(level->GetCameraTarget(), nullptr);
    EXPECT_TRUE(level->GetParticipants().empty());
    EXPECT_TRUE(level->GetLevelObjects().empty());
    EXPECT_TRUE(level->GetLapCheckpoints().empty());
    EXPECT_EQ(level->GetCentrePath(), nullptr);
    EXPECT_EQ(level->GetMiniMap(), nullptr);
    EXPECT_EQ(level->GetTree(), nullptr);
    EXPECT_TRUE(drivers.IsFinished());
    EXPECT_GT(drivers.clears, clearsBefore);
    EXPECT_TRUE(physics->IsFinished());
    EXPECT_EQ(physics->GetWorld(), nullptr);
    EXPECT_TRUE(update->IsFinished());
    EXPECT_TRUE(level->AreShotsBlocked());
    EXPECT_FALSE(level->GetStartFlag());
    EXPECT_FALSE(gameData->IsLevelStarted());
    EXPECT_EQ(GetCurrentCamera(), nullptr);
    EXPECT_EQ(level->GetGridWidth(), 0);

    // The kernel lets the finished tasks go at its next pass.
    RunKernelPasses(*kernel, 1);
    EXPECT_TRUE(Tasks(*kernel).empty());

    // A new race needs a new level.
    m_reports.clear();
    level->Start();
    EXPECT_EQ(level->GetState(), CPLevel::State::Stopped);
    EXPECT_NE(m_reports.find("new level"), std::string::npos) << m_reports;
    level->Stop();
    EXPECT_NE(m_reports.find("not stopped"), std::string::npos);
}

TEST_F(LevelTest, ANewLevelStopsAndDeletesTheRunningOne)
{
    WriteLevel("level1", RingLevel(2));
    CPLevel* first = Init("level1");
    first->Start();
    ASSERT_EQ(Tasks(*kernel).size(), 3u);
    CPLevel* second = Init("level1");
    EXPECT_EQ(GetLevel(), second);
    EXPECT_EQ(TestParticipant::s_live, 3) << "only the new level's participants live";
    for (IPTask* task : Tasks(*kernel))
        EXPECT_TRUE(task->IsFinished()) << task->GetClassName();
    RunKernelPasses(*kernel, 1);
    EXPECT_TRUE(Tasks(*kernel).empty());

    // The new level starts as the first did, with tasks of its own.
    second->Start();
    EXPECT_EQ(Tasks(*kernel).size(), 3u);
    DeleteLevel();
    EXPECT_EQ(GetLevel(), nullptr);
    DeleteLevel();
}

TEST_F(LevelTest, TheUpdateKeepsTheClocksAndStepsEveryone)
{
    WriteLevel("level1", RingLevel(2));
    CPLevel* level = Init("level1");
    level->Start();
    Inbox("main");
    level->SetTimeLimit(0.08f);

    g_DeltaTime = 0.05f;
    level->Update();
    EXPECT_FLOAT_EQ(level->GetLevelClock(), 0.05f);
    EXPECT_EQ(AsTest(level->GetPlayer())->updates, 3) << "a 0.05 s frame is three 1/60 s steps of the player";
    EXPECT_FLOAT_EQ(AsTest(level->GetParticipants()[0])->updatedTime, 0.05f);
    ASSERT_EQ(drivers.steered.size(), 2u);
    EXPECT_EQ(drivers.steered[1], level->GetParticipants()[1]);
    const VECTOR2 at = gameData->GetAIPositions().at("1");
    EXPECT_EQ(at.x, level->GetParticipants()[1]->GetPosition().x);
    EXPECT_TRUE(Inbox("main").empty());
    // An opponent a script hides is taken out of the race: off the radar.
    level->GetParticipants()[1]->SetVisible(0);
    level->Update();
    EXPECT_EQ(gameData->GetAIPositions().count("1"), 0u);
    EXPECT_EQ(gameData->GetAIPositions().count("0"), 1u);
    level->GetParticipants()[1]->SetVisible(1);

    // The time limit runs out once.
    level->Update();
    EXPECT_EQ(level->GetTimeLimit(), 0.0f);
    EXPECT_EQ(Inbox("main"), std::vector<std::string>{"level_failed"});
    EXPECT_TRUE(level->IsLevelFailedSent());
    EXPECT_EQ(AsTest(level->GetPlayer())->updates, 9);

    // After the end the last driver takes the player's car.
    level->SetRaceEnded(true);
    level->Update();
    ASSERT_GT(drivers.steered.size(), size_t(CPLevel::kPlayerDriver));
    EXPECT_EQ(drivers.steered[CPLevel::kPlayerDriver], level->GetPlayer());

    // Through the kernel: the update task runs the level each pass.
    const float clock = level->GetLevelClock();
    RunKernelPasses(*kernel, 2);
    EXPECT_GT(drivers.passes, 0);
    EXPECT_GT(level->GetLevelClock(), clock);
}

TEST_F(LevelTest, TheHeldOpponentsComeBackWhenTheGloomEnds)
{
    WriteLevel("level1", RingLevel(7));
    CPLevel* level = Init("level1");
    ASSERT_EQ(level->GetParticipants().size(), 7u);
    std::vector<VECTOR3> before;
    for (IPParticipant* p : level->GetParticipants()) {
        p->SetVisible(0);
        p->SetPickable(0);
        before.push_back(p->GetPosition());
    }
    level->ClearStartFlag();
    drivers.SetDriversInUse(0);
    level->StartOpponents();
    EXPECT_TRUE(level->GetStartFlag());
    EXPECT_FALSE(drivers.enabled) << "no drivers in use: the spare drivers rest";
    for (size_t i = 0; i < 7; ++i) {
        IPParticipant* p = level->GetParticipants()[i];
        if (i < 5) {
            EXPECT_EQ(p->GetPosition(), before[i]) << i;
            EXPECT_FALSE(p->IsVisible()) << i;
        } else {
            EXPECT_EQ(p->GetPosition(), VECTOR3(before[i].x, before[i].y, 3.0f)) << i;
            EXPECT_TRUE(p->IsVisible()) << i;
            EXPECT_TRUE(p->IsPickable()) << i;
        }
    }
    drivers.SetDriversInUse(2);
    level->StartOpponents();
    EXPECT_TRUE(drivers.enabled);
}

TEST_F(LevelTest, ACameraSetBringsItsValues)
{
    WriteLevel("level1", RingLevel());
    blur = 0;
    CPLevel* level = Init("level1");
    CPCamera* camera = level->GetCamera();
    TestParticipant* player = AsTest(level->GetPlayer());
    const struct {
        int32_t set;
        float distance, height, angle, volume;
        bool fixed;
    } cases[] = {{1, 9, 3, -0.4f, 0.35f, false}, {2, 6.5f, 2.5f, -0.3f, 0.4f, true}, {0, 6.5f, 2.5f, -0.3f, 0.3f, false}};
    for (const auto& c : cases) {
        camera->SetYaw(5.0f);
        level->SetCameraView(c.set);
        EXPECT_EQ(level->GetCameraSet(), c.set);
        EXPECT_EQ(level->GetCurrentDistance(), c.distance) << c.set;
        EXPECT_EQ(level->GetCurrentHeight(), c.height) << c.set;
        EXPECT_FLOAT_EQ(level->GetCurrentViewAngle(), c.angle) << c.set;
        EXPECT_FLOAT_EQ(player->engineVolume, soundVolume * c.volume) << c.set;
        EXPECT_EQ(camera->IsFixedViewOn(), c.fixed) << c.set;
        // Sets 0 and 1 turn the camera to the player's heading (90 degrees);
        // set 2 leaves the yaw.
        EXPECT_NEAR(camera->GetYaw(), c.set == 2 ? 5.0f : 1.5707964f, 1e-5f) << c.set;
    }
    player->engineVolume = -1.0f;
    level->SetCameraView(7);
    EXPECT_EQ(level->GetCameraSet(), 7);
    EXPECT_EQ(level->GetCurrentDistance(), 6.5f);
    EXPECT_EQ(player->engineVolume, -1.0f);
}

TEST_F(LevelTest, TheSeamsFollowTheLevelAndGoWithIt)
{
    InstallRaceSeams();
    EXPECT_EQ(GetPlayerSpeedRatio(), 0.0f) << "no level";
    WriteLevel("level1", RingLevel());
    CPLevel* level = Init("level1");
    EXPECT_EQ(GetSkyLevel(), level);
    EXPECT_EQ(GetSkyLevel()->GetLevelLight()->Type, GFXLIGHT_DIRECTIONAL);
    EXPECT_TRUE(ShadowIsSet()) << "the light's shadow projection";
    AsTest(level->GetPlayer())->velocity = VECTOR3(0, 10, 0);
    EXPECT_FLOAT_EQ(GetPlayerSpeedRatio(), 0.4f);
    level->SetRaceEnded(true);
    EXPECT_EQ(GetPlayerSpeedRatio(), 0.0f) << "the race has ended";

    // A clone the level adopted is deactivated at Stop and goes with it.
    auto* clone = new CPGameObject("clone");
    clone->Activate(200);
    level->AdoptObject(clone);
    level->AdoptObject(clone);
    level->Start();
    level->Stop();
    EXPECT_FALSE(clone->IsActive());
    const int32_t serial = clone->GetSerial();
    DeleteLevel();
    EXPECT_EQ(ObjectRegistry::Find(serial), nullptr);
    EXPECT_EQ(GetSkyLevel(), nullptr);
    EXPECT_FALSE(ShadowIsSet());
    EXPECT_EQ(GetPlayerSpeedRatio(), 0.0f);
    SetPlayerVelocitySource(nullptr);
}
