// The time-attack ghost: a lap recorded every 0.05 s becomes the level's
// record, survives a save slot, and plays back on the ghost car matching the
// recorded poses; a slower lap keeps the record. And the playback's edges:
// too few samples, equal times, before, between and after the samples.
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RaceUpdateFixture.h"
#include "race/Ghost.h"
#include "race/LevelRecord.h"

using namespace race_test;

namespace
{
using Posts = std::vector<std::string>;

QUATERNION Turn(const VECTOR3& axis, float angle)
{
    QUATERNION q;
    QuaternionRotationAxis(&q, &axis, angle);
    return q;
}

bool SameQuaternion(const QUATERNION& a, const QUATERNION& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Gives the object the three parts a car turns and swaps while it drives.
void AddCarParts(CPGameObject& car)
{
    for (const char* name : {"bike", "bike01", "car2"})
        car.AddChild(new CPGameObject(name));
}

class GhostRaceTest : public RaceUpdateTest
{
protected:
    // The player's parts at frame f of the lap: the shown body swaps every
    // 20 frames and both parts keep turning.
    static void PoseParts(IPParticipant& player, int f)
    {
        Double(&player)->bikeShown = (f / 20) % 2 == 0;
        player.FindChild(Double(&player)->bikeShown ? "bike" : "bike01")
            ->SetOrientation(Turn(VECTOR3(1, 0, 0), 0.1f * float(f)));
        player.FindChild("car2")->SetOrientation(Turn(VECTOR3(0, 1, 0), 0.05f * float(f)));
    }

    // Drives the time-attack lap at the pace and returns the level clock of
    // every frame with the pose the player had.
    std::map<float, GhostFrame> DriveLap(CPLevel& level, float pace)
    {
        std::map<float, GhostFrame> poses;
        IPParticipant* player = level.GetPlayer();
        for (int f = 0; f < 2000 && !level.IsRaceOver(); ++f) {
            PlaceOnPiece(level, player, int(-1.0f + pace * float(f)));
            PoseParts(*player, f);
            level.Update();
            poses[level.GetLevelClock()] = CaptureGhostFrame(*player, level.GetLevelClock());
        }
        return poses;
    }
};

TEST_F(GhostRaceTest, ALapRecordedSavedAndLoadedPlaysBackAsDriven)
{
    std::filesystem::create_directories("DATA/Saves");
    gameData->SetPlayerName("zil_130_");
    CPLevel* level = StartLevel(RingLevel(), true);
    ASSERT_EQ(level->GetRecordCarModel(), nullptr) << "no record yet: no ghost";
    AddCarParts(*level->GetPlayer());
    const std::map<float, GhostFrame> driven = DriveLap(*level, 1.0f);
    ASSERT_TRUE(level->IsRaceOver());
    EXPECT_EQ(Inbox("game_interface"), Posts{"show_message|finish!"}) << "the first run is a best, placed nowhere";
    EXPECT_EQ(Inbox("jeep"), Posts{"game_over"});

    // The record: the lap's time, the car and the run's samples, one every
    // 0.05 s, each the pose the player had in its frame.
    const LevelRecord& record = *gameData->GetLevelRecord(0);
    EXPECT_GT(record.bestTime, 1.0f);
    EXPECT_EQ(record.bestTime, gameData->GetRoundTimes()[0]);
    EXPECT_EQ(record.ghostCar, "zil_130_");
    const std::vector<GhostFrame> recorded = record.ghostFrames;
    ASSERT_GT(recorded.size(), 20u);
    EXPECT_TRUE(recorded == level->GetRecordSamples());
    for (size_t i = 0; i < recorded.size(); ++i) {
        const float gap = recorded[i].time - (i ? recorded[i - 1].time : 0.0f);
        EXPECT_GT(gap, kGhostSampleInterval) << i;
        EXPECT_LT(gap, kGhostSampleInterval + kFrame + 1e-5f) << i;
        ASSERT_TRUE(driven.count(recorded[i].time)) << i;
        EXPECT_TRUE(recorded[i] == driven.at(recorded[i].time)) << i;
    }
    EXPECT_NE(recorded.front().partFlag, recorded[10].partFlag) << "the lap shows both bodies";

    // Through a save slot and back.
    ASSERT_EQ(gameData->SaveGame(), S_OK);
    gameData->ResetProgress("someone else");
    ASSERT_TRUE(gameData->GetLevelRecord(0)->ghostFrames.empty());
    ASSERT_TRUE(gameData->LoadSlot("save0.sav"));
    ASSERT_TRUE(gameData->GetLevelRecord(0)->ghostFrames == recorded);
    EXPECT_EQ(gameData->GetLevelRecord(0)->bestTime, record.bestTime);

    // The next run has the ghost car, which drives the recorded lap.
    WriteModel("zil_130__", "model=box.x\n");
    level = StartLevel(RingLevel(), true);
    CPGameObject* ghost = level->GetRecordCarModel();
    ASSERT_NE(ghost, nullptr);
    AddCarParts(*ghost);
    size_t checked = 0, between = 0;
    for (int f = 0; f < int(driven.size()); ++f) {
        PlaceOnPiece(*level, level->GetPlayer(), -1); // the player waits at the start
        level->Update();
        const float clock = level->GetLevelClock();
        auto later = std::lower_bound(recorded.begin(), recorded.end(), clock,
                                      [](const GhostFrame& s, float t) { return s.time < t; });
        if (later == recorded.begin() || later == recorded.end())
            continue;
        const GhostFrame& next = *later;
        const GhostFrame& previous = *(later - 1);
        const float t = (clock - previous.time) / (next.time - previous.time);
        const VECTOR3 expected = previous.position + (next.position - previous.position) * t;
        const VECTOR3 off = ghost->GetPosition() - expected;
        ASSERT_LT(Vec3Length(&off), 1e-4f) << "at " << clock;
        EXPECT_TRUE(SameQuaternion(ghost->GetOrientation(), next.orientation));
        CPGameObject* shown = ghost->FindChild(next.partFlag ? "bike" : "bike01");
        EXPECT_TRUE(shown->IsVisible());
        EXPECT_FALSE(ghost->FindChild(next.partFlag ? "bike01" : "bike")->IsVisible());
        EXPECT_TRUE(SameQuaternion(shown->GetOrientation(), next.partOrientation));
        EXPECT_TRUE(SameQuaternion(ghost->FindChild("car2")->GetOrientation(), next.car2Orientation));
        ++checked;
        between += t < 1.0f;
    }
    EXPECT_GT(checked, recorded.size());
    EXPECT_GT(between, 0u);

    // A slower lap loses and leaves the record alone.
    level = StartLevel(RingLevel(), true);
    AddCarParts(*level->GetPlayer());
    DriveLap(*level, 0.5f);
    ASSERT_TRUE(level->IsRaceOver());
    EXPECT_EQ(Inbox("game_interface"), Posts{"show_message|lost!"});
    EXPECT_EQ(gameData->GetLevelRecord(0)->bestTime, record.bestTime);
    EXPECT_TRUE(gameData->GetLevelRecord(0)->ghostFrames == recorded);
}

TEST(GhostPlayback, PlacesOnlyBetweenTwoSamples)
{
    const auto frameAt = [](float time, float x, uint8_t flag) {
        GhostFrame f;
        f.time = time;
        f.position = VECTOR3(x, 2.0f * x, 0.0f);
        f.orientation = Turn(VECTOR3(0, 0, 1), x);
        f.partFlag = flag;
        f.partOrientation = Turn(VECTOR3(1, 0, 0), x);
        f.car2Orientation = Turn(VECTOR3(0, 1, 0), x);
        return f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<GhostFrame> frames;
        float clock;
        bool placed;
        float x; // the expected position's x when placed
        bool bikeShown;
        int32_t index = 0; // the playback position kept from before
    };
    const Case cases[] = {
        {"no samples", {}, 1.0f, false, 0, false},
        {"one sample", {frameAt(1, 5, 1)}, 1.0f, false, 0, false},
        {"before the second", {frameAt(1, 4, 1), frameAt(2, 8, 0)}, 0.5f, false, 0, false},
        {"a quarter on", {frameAt(1, 4, 1), frameAt(2, 8, 0)}, 1.25f, true, 5, false},
        {"at the later", {frameAt(1, 4, 0), frameAt(2, 8, 1)}, 2.0f, true, 8, true},
        {"after the last", {frameAt(1, 4, 1), frameAt(2, 8, 0)}, 3.0f, false, 0, false},
        // The clock went back behind two samples of one time: the later one.
        {"equal times", {frameAt(1, 4, 0), frameAt(1, 8, 1)}, 0.5f, true, 8, true, 1},
        {"a sample without a time", {frameAt(1, 4, 1), frameAt(nan, 6, 1), frameAt(2, 8, 0)}, 1.5f, true, 8, false},
        {"a position out of range", {frameAt(1, 4, 1), frameAt(2, 8, 0)}, 1.5f, true, 6, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPGameObject model("ghost");
        AddCarParts(model);
        model.SetPosition(VECTOR3(-1, -1, -1));
        int32_t index = c.index;
        EXPECT_EQ(PlaceGhost(model, c.frames, index, c.clock), c.placed);
        if (!c.placed) {
            EXPECT_EQ(model.GetPosition(), VECTOR3(-1, -1, -1));
            continue;
        }
        EXPECT_NEAR(model.GetPosition().x, c.x, 1e-5f);
        EXPECT_NEAR(model.GetPosition().y, 2.0f * c.x, 1e-5f);
        const GhostFrame& next = c.frames[size_t(index)];
        EXPECT_TRUE(SameQuaternion(model.GetOrientation(), next.orientation));
        EXPECT_EQ(model.FindChild("bike")->IsVisible(), c.bikeShown);
        EXPECT_EQ(model.FindChild("bike01")->IsVisible(), !c.bikeShown);
    }
}

} // namespace
