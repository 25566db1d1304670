// The checkpoint zones of a checkpoint race: the first zone starts the
// count-down, every other zone entered gives the time left as a bonus and
// restarts it from its allowance, the last zone entered counts nothing, the
// count wraps, the zone that closes the third round posts no checkpoint, and
// nothing counts once the race has ended.
#include <string>
#include <vector>

#include "RaceUpdateFixture.h"

using namespace race_test;
using level_test::OnCircle;

namespace
{
using Posts = std::vector<std::string>;

TEST_F(RaceUpdateTest, CheckpointZonesCountInAnyOrderAndRestartTheCountDown)
{
    WriteFile("Data/strings.txt", Text("bonus_time~Time\n"));
    gameData->LoadStrings();
    LevelFile file = RingLevel();
    file.objects.push_back({"checkpoint1,20", OnCircle(kRadius, 90.0f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)});
    file.objects.push_back({"checkpoint2,5", OnCircle(kRadius, 180.0f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)});
    CPLevel* level = StartLevel(file);
    ASSERT_EQ(level->GetCheckpointZones().size(), 2u);
    EXPECT_EQ(level->GetCheckpointZones()[0].allowance, 35.0f);
    EXPECT_EQ(level->GetCheckpointZones()[1].allowance, 20.0f);
    gameData->SetLevelStarted(true);
    g_DeltaTime = 0.5f;

    // Off the model's origin, inside its part box: a plain model's extent
    // is its part boxes, not its (empty) object box.
    const auto zoneCentre = [&](int zone) {
        const CPAxisBox& box = level->GetCheckpointZones()[size_t(zone)].object->GetPickBox();
        return (box.min + box.max) * 0.5f + VECTOR3(0.4f, -0.4f, 0.4f);
    };
    struct Step
    {
        const char* what;
        int zone; // -1: between the zones
        int32_t round;
        Posts posts;
        float timeLeft;
        int32_t passed;
    };
    const Step steps[] = {
        {"the first zone", 0, 1, {"checkpoint|checkpoint!|0"}, 35.0f, 1},
        {"the same zone again", 0, 1, {}, 34.5f, 1},
        {"the next zone", 1, 1, {"bonus_points|time|Time|34.000000", "checkpoint|checkpoint!|1"}, 20.0f, 2},
        {"between", -1, 1, {}, 19.5f, 2},
        {"back into the first", 0, 1, {"bonus_points|time|Time|19.000000", "checkpoint|checkpoint!|1"}, 35.0f, 1},
        {"third round", 1, 3, {"bonus_points|time|Time|34.500000", "checkpoint|checkpoint!|1"}, 20.0f, 2},
        {"closing the third round", 0, 3, {"bonus_points|time|Time|19.500000"}, 35.0f, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        gameData->SetCurrentRound(step.round);
        const VECTOR3 at = step.zone < 0 ? OnCircle(kRadius, 135.0f) : zoneCentre(step.zone);
        Double(level->GetPlayer())->Place(at, 0.0f);
        level->Update();
        EXPECT_EQ(Inbox("game_interface"), step.posts);
        EXPECT_FLOAT_EQ(level->GetCheckpointTimeLeft(), step.timeLeft);
        EXPECT_EQ(level->GetZonesPassed(), step.passed);
        if (step.zone >= 0) {
            EXPECT_EQ(level->GetLastZone(), step.zone);
        }
    }

    // No time left: no bonus, but the checkpoint and a new count-down.
    gameData->SetLevelStarted(false);
    gameData->SetCurrentRound(1);
    level->SetCheckpointTimeLeft(0.0f);
    Double(level->GetPlayer())->Place(zoneCentre(1), 0.0f);
    level->Update();
    EXPECT_EQ(Inbox("game_interface"), Posts{"checkpoint|checkpoint!|1"});
    EXPECT_EQ(level->GetCheckpointTimeLeft(), 20.0f);

    // After the end of the race no zone counts.
    level->SetRaceEnded(true);
    Double(level->GetPlayer())->Place(zoneCentre(0), 0.0f);
    level->Update();
    EXPECT_TRUE(Inbox("game_interface").empty());
    EXPECT_EQ(level->GetLastZone(), 1);
}

} // namespace
