// The race's outcome as the scripts hear it: the place and the result of a
// finished race by the finish place limit, a race the opponents won, the
// checkpoint count-down running out, and a time limit that runs out without
// ending the race; each heard once, in order.
#include <string>
#include <vector>

#include "RaceUpdateFixture.h"
#include "race/Camera.h"

using namespace race_test;

namespace
{
using Posts = std::vector<std::string>;

TEST_F(RaceUpdateTest, AFinishedRaceIsPlacedAndJudgedOnce)
{
    // Cars that visit every piece of the ring: the fast ones a piece a
    // frame, the fast opponents a few pieces ahead of the player.
    const Pace fast{-1.0f, 1.0f}, ahead{4.0f, 1.0f}, slow{-1.0f, 0.5f};
    struct Case
    {
        const char* what;
        Pace player;
        std::vector<Pace> opponents;
        int32_t limit;
        Posts interface;
    };
    const Case cases[] = {
        {"first", fast, {slow, slow, slow}, 0, {"place|1st", "show_message|finish!"}},
        {"first, negative limit", fast, {slow, slow, slow}, -1, {"place|1st", "show_message|finish!"}},
        {"second", fast, {ahead, slow, slow}, 0, {"place|2nd", "show_message|lost!"}},
        {"second, limit 1", fast, {ahead, slow, slow}, 1, {"place|2nd", "show_message|finish!"}},
        {"third, limit 1", fast, {ahead, ahead, slow}, 1, {"place|3rd", "show_message|lost!"}},
        {"third, limit 2", fast, {ahead, ahead, slow}, 2, {"place|3rd", "show_message|finish!"}},
        {"three opponents first", slow, {ahead, ahead, ahead}, 2, {"show_message|lost!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameData->GetRacerTimes().clear();
        CPLevel* level = StartLevel(RingLevel(3));
        level->SetFinishPlaceLimit(c.limit);
        const int ring = level->GetCentrePath()->GetPieceCount();
        Race(*level, c.player, c.opponents, 4 * ring, [&] { return level->IsRaceOver(); });
        ASSERT_TRUE(level->IsRaceOver());
        EXPECT_TRUE(level->IsRaceEnded());
        EXPECT_EQ(Inbox("game_interface"), c.interface);
        EXPECT_EQ(Inbox("jeep"), Posts{"game_over"});

        // Decided once: racing on posts nothing more, and the camera turns
        // to its end view off the track direction.
        Race(*level, {float(ring), 1.0f}, c.opponents, 60);
        EXPECT_TRUE(Inbox("game_interface").empty());
        EXPECT_TRUE(Inbox("jeep").empty());
        EXPECT_NEAR(level->GetCamera()->GetYaw(), level->GetTrackDirection() + 2.3561945f, 1e-5f);
    }
}

TEST_F(RaceUpdateTest, TheCheckpointCountDownRunsOutOnce)
{
    // The count-down at 0.01 s and a frame of 0.02 s.
    CPLevel* level = StartLevel(RingLevel());
    gameData->SetLevelStarted(true);
    level->SetLastZone(0);
    level->SetCheckpointTimeLeft(0.01f);
    g_DeltaTime = 0.02f;
    level->Update();
    EXPECT_EQ(Inbox("game_interface"), (Posts{"checkpoint|timeout!|1", "show_message|lost!"}));
    EXPECT_EQ(Inbox("jeep"), Posts{"game_over"});
    EXPECT_TRUE(level->IsRaceOver());
    EXPECT_TRUE(level->IsRaceEnded());
    EXPECT_EQ(level->GetCheckpointTimeLeft(), 0.0f);
    for (int i = 0; i < 10; ++i)
        level->Update();
    EXPECT_TRUE(Inbox("game_interface").empty());
    EXPECT_TRUE(Inbox("jeep").empty());

    // It runs only once a zone was entered, while the level has started and
    // outside a single race.
    struct Case
    {
        const char* what;
        bool started, single;
        int32_t lastZone;
    };
    const Case idle[] = {{"not started", false, false, 0}, {"no zone yet", true, false, -1}, {"single race", true, true, 0}};
    for (const Case& c : idle) {
        SCOPED_TRACE(c.what);
        level = StartLevel(RingLevel(), false, c.single);
        gameData->SetLevelStarted(c.started);
        level->SetLastZone(c.lastZone);
        level->SetCheckpointTimeLeft(0.01f);
        level->Update();
        EXPECT_EQ(level->GetCheckpointTimeLeft(), 0.01f);
        EXPECT_FALSE(level->IsRaceOver());
        EXPECT_TRUE(Inbox("game_interface").empty());
    }
}

TEST_F(RaceUpdateTest, ARunOutTimeLimitFailsTheLevelOnceAndEndsNothing)
{
    WriteFile("DATA/coeff.dat", Text("1.0\n1.0\n1.0\n1.5\n"));
    gameData->LoadCoefficients();
    CPLevel* level = StartLevel(RingLevel(1));
    level->SetLevelTime(0.2f);
    EXPECT_FLOAT_EQ(level->GetTimeLimit(), 0.3f) << "scaled by the time coefficient";
    Race(*level, {-1.0f, 0.0f}, {{-1.0f, 0.0f}}, 60);
    EXPECT_EQ(Inbox("main"), Posts{"level_failed"});
    EXPECT_EQ(level->GetTimeLimit(), 0.0f);
    EXPECT_FALSE(level->IsRaceOver());
    EXPECT_FALSE(level->IsRaceEnded());
    EXPECT_TRUE(Inbox("game_interface").empty());
    EXPECT_TRUE(Inbox("jeep").empty());
}

} // namespace
