// Laps on a round track: the wrapped step, the nearest checkpoint, the
// player's rounds at the start line (close to it, or passed between two
// frames), teleports across the wrap, the opponents' rounds driven by the
// computer drivers, places and finisher slots, and the race clocks.
#include <cmath>

#include "LevelFixture.h"

using namespace level_test;

namespace
{

class LapTest : public LevelTest
{
protected:
    // The ring level with its start posts across the road through the
    // centre of lap checkpoint `startPiece`, so that points near the line
    // are nearest to that checkpoint.
    CPLevel* LoadRing(int opponents = 0, int startPiece = 3, const std::string& name = "level1")
    {
        WriteLevel(name, RingLevel(opponents));
        CPLevel* probe = Init(name);
        EXPECT_TRUE(probe->IsLoaded());
        const VECTOR3 c = probe->GetCentrePath()->GetPiece(startPiece)->centre;
        const float r = std::sqrt(c.x * c.x + c.y * c.y);
        const VECTOR3 radial(c.x / r, c.y / r, 0.0f);
        LevelFile file = RingLevel(opponents);
        for (LevelObject& object : file.objects) {
            if (object.name == "stolb_start_left")
                object.position = radial * (r - 8.0f);
            if (object.name == "stolb_start_right")
                object.position = radial * (r + 8.0f);
            if (object.name == "player")
                object.position = CentreOf(*probe, startPiece - 2);
        }
        WriteLevel(name, file);
        CPLevel* level = Init(name);
        EXPECT_TRUE(level->IsLoaded());
        return level;
    }
    static VECTOR3 CentreOf(CPLevel& level, int piece)
    {
        const int count = level.GetCentrePath()->GetPieceCount();
        return level.GetCentrePath()->GetPiece(((piece % count) + count) % count)->centre;
    }
    static int Count(CPLevel& level) { return int(level.GetLapCheckpoints().size()); }

    // The player set on piece centres one after another up to `to`
    // (counting on past the ring's end), the race progress run at each.
    void Drive(CPLevel& level, int from, int to, int stride = 1)
    {
        for (int piece = from; piece <= to; piece += stride)
            Place(level, CentreOf(level, piece));
    }
    void Place(CPLevel& level, const VECTOR3& p)
    {
        level.GetPlayer()->SetPosition(p);
        level.GetPlayer()->UpdateTransform();
        level.RaceProgress();
    }
    // A point beside the start checkpoint at `along` units along the track
    // (positive past the line).
    VECTOR3 BesideStart(CPLevel& level, float along)
    {
        const VECTOR3 c = CentreOf(level, level.GetStartCheckpointIndex());
        const float r = std::sqrt(c.x * c.x + c.y * c.y);
        return c + VECTOR3(-c.y / r, c.x / r, 0.0f) * along;
    }
};

} // namespace

TEST_F(LapTest, TheWrappedStepCorrectsByTheRingLessOne)
{
    CPLevel* level = LoadRing();
    level->Start();
    const int c = Count(*level);
    ASSERT_GT(c, 100);
    const struct {
        int from, to, step;
    } cases[] = {{c - 2, 3, 4}, {2, c - 18, -19}, {50, 30, -20}, {30, 50, 21 - c}, {5, 19, 14},
                 {19, 5, -14},  {7, 7, 0},        {c - 1, 0, 0},  {0, c - 1, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(level->WrappedStep(k.from, k.to), k.step) << k.from << " -> " << k.to;

    // The nearest checkpoint on the ground; a tie goes to the later one.
    const VECTOR3 a = CentreOf(*level, 10), b = CentreOf(*level, 11);
    EXPECT_EQ(level->NearestCheckpoint(a + VECTOR3(0, 0, 50)), 10);
    EXPECT_EQ(level->NearestCheckpoint((a + b) * 0.5f), 11);
}

TEST_F(LapTest, ThePlayerCompletesRoundsAtTheStartLine)
{
    gameData->SetRoundsNumber(3);
    CPLevel* level = LoadRing();
    level->Start();
    const int c = Count(*level), start = level->GetStartCheckpointIndex();
    ASSERT_EQ(start, 3);
    Inbox("game_interface");

    // Over the line at the start: progress 0, no round yet; the marker stays 0.
    Drive(*level, 1, 10);
    EXPECT_EQ(gameData->GetCurrentRound(), 1);
    EXPECT_EQ(gameData->GetRoundMarker(), 7);
    EXPECT_TRUE(Inbox("game_interface").empty());

    const std::vector<std::string> messages[] = {{"show_message|krug_proiden!"}, {"show_message|posledniy_krug!"}, {}};
    for (int round = 2; round <= 4; ++round) {
        Drive(*level, 11 + (round - 2) * c, start - 1 + (round - 1) * c);
        EXPECT_EQ(gameData->GetCurrentRound(), round - 1) << "not yet at the line";
        Place(*level, BesideStart(*level, -1.9f));
        EXPECT_EQ(gameData->GetCurrentRound(), round) << "1.9 units before the line";
        EXPECT_EQ(level->GetPlayerProgress(), 0);
        EXPECT_EQ(gameData->GetRoundMarker(), (c - 1) * (round - 1));
        EXPECT_EQ(Inbox("game_interface"), messages[round - 2]) << round;
        Drive(*level, start + (round - 1) * c, 10 + (round - 1) * c);
    }
    EXPECT_EQ(level->GetFinisherSlots(), (std::array<int32_t, 3>{CPLevel::kPlayerFinisher, -1, -1}));
}

TEST_F(LapTest, TwoUnitsFromTheLineIsNotThereYet)
{
    CPLevel* level = LoadRing();
    level->Start();
    const int c = Count(*level), start = level->GetStartCheckpointIndex();
    Drive(*level, 1, start - 1 + c);
    Place(*level, BesideStart(*level, -2.1f));
    EXPECT_EQ(level->GetPlayerCheckpointIndex(), start);
    EXPECT_EQ(gameData->GetCurrentRound(), 1);
    Place(*level, BesideStart(*level, -1.9f));
    EXPECT_EQ(gameData->GetCurrentRound(), 2);
}

TEST_F(LapTest, AFastCarPassingTheLineBetweenFramesCompletesItsRound)
{
    CPLevel* level = LoadRing();
    level->Start();
    const int c = Count(*level), start = level->GetStartCheckpointIndex();
    Drive(*level, 1, start - 3 + c);
    // Three pieces per frame: never within 2 units of the line.
    Place(*level, CentreOf(*level, start + 3));
    EXPECT_EQ(gameData->GetCurrentRound(), 2);

    // A move over the line's extension outside the posts is no round.
    Drive(*level, start + 4, start - 3 + c, 2);
    const VECTOR3 before = BesideStart(*level, -20.0f) * 1.2f, after = BesideStart(*level, 20.0f) * 1.2f;
    Place(*level, before);
    Place(*level, after);
    EXPECT_EQ(gameData->GetCurrentRound(), 2);
}

TEST_F(LapTest, ATeleportAcrossTheWrapCountsItsFewSteps)
{
    CPLevel* level = LoadRing(0, 40);
    level->Start();
    const int c = Count(*level);
    Drive(*level, 38, c - 3);
    const int progress = level->GetPlayerProgress();
    Place(*level, CentreOf(*level, 2)); // 5 pieces on, over the wrap
    EXPECT_EQ(level->GetPlayerProgress(), progress + 4);
    Place(*level, CentreOf(*level, c - 3)); // and back
    EXPECT_EQ(level->GetPlayerProgress(), progress);
    // Fifteen pieces or more at once count as the way back round the ring.
    Place(*level, CentreOf(*level, c - 3 + 20));
    EXPECT_EQ(level->GetPlayerProgress(), progress + 20 - c);
}

TEST_F(LapTest, ComputerDriversLapTheOpponentsAndTheFinishersTakeTheirSlots)
{
    gameData->SetRoundsNumber(1);
    CPLevel* level = LoadRing(3);
    ASSERT_EQ(level->GetParticipants().size(), 3u);
    level->GetParticipants()[1]->SetFlags(4); // traffic: no lap, no slot
    level->Start();
    const int c = Count(*level);
    drivers.piecesPerStep = 1;
    g_DeltaTime = 0.0f;
    // Opponent 2 waits; opponent 0 drives a lap and a bit.
    IPParticipant* waiting = level->GetParticipants()[2];
    const VECTOR3 parked = waiting->GetPosition();
    for (int frame = 0; frame < c + 10; ++frame) {
        level->Update();
        waiting->SetPosition(parked);
        waiting->UpdateTransform();
    }
    auto& racers = gameData->GetRacerTimes();
    ASSERT_TRUE(racers.count("subaru10")) << "key: car name and index";
    EXPECT_EQ(racers["subaru10"].round, 2);
    EXPECT_GE(racers["subaru10"].progress, c - 1);
    EXPECT_EQ(level->GetFinisherSlots()[0], 0);
    EXPECT_FALSE(racers.count("subaru21")) << "traffic is not counted";
    EXPECT_EQ(level->GetOpponentProgress()[1], 0) << "the waiting opponent holds the second slot";

    // The player finishes next, the waiting opponent last.
    const int start = level->GetStartCheckpointIndex();
    drivers.piecesPerStep = 0;
    Drive(*level, 1, start - 1 + c);
    Place(*level, BesideStart(*level, 0.5f));
    EXPECT_EQ(level->GetFinisherSlots(), (std::array<int32_t, 3>{0, CPLevel::kPlayerFinisher, -1}));
    // Laps again change no slot twice.
    Drive(*level, start + 1, start - 1 + 2 * c);
    Place(*level, BesideStart(*level, 0.5f));
    EXPECT_EQ(level->GetFinisherSlots()[2], -1);
}

TEST_F(LapTest, TheClocksRunWhileTheRaceRunsAndRacerTimesGrowWithTheirRound)
{
    CPLevel* level = LoadRing(1);
    level->Start();
    RacerRecord& racer = gameData->GetRacerTimes()["subaru10"];
    racer.round = 25;
    g_DeltaTime = 0.25f;
    level->UpdateRaceTime();
    EXPECT_EQ(gameData->GetCurrentRoundTime(), 0.0f) << "the race is not running yet";
    level->SetRaceRunning(true);
    level->UpdateRaceTime();
    level->UpdateRaceTime();
    EXPECT_EQ(gameData->GetCurrentRoundTime(), 0.5f);
    EXPECT_EQ(gameData->GetTotalRaceTime(), 0.5f);
    ASSERT_GT(racer.times.size(), 25u) << "the times reach the 1-based round";
    EXPECT_EQ(racer.times[25], -0.5f);
    g_DeltaTime = 0.0f;
}

TEST_F(LapTest, AReversedLevelCountsAgainstTheNodeOrder)
{
    CPLevel* level = LoadRing();
    level->SetReversed(true);
    level->Start();
    const int c = Count(*level);
    // The checkpoints run backwards: checkpoint 1 is the ring's last piece.
    EXPECT_EQ(level->GetLapCheckpoints()[1], level->GetCentrePath()->GetPiece(c - 1));
    const int progress = level->GetPlayerProgress();
    Place(*level, CentreOf(*level, 0));
    Place(*level, CentreOf(*level, -3));
    EXPECT_GT(level->GetPlayerProgress(), progress);
}

TEST_F(LapTest, WithoutACentrePathNothingIsCounted)
{
    LevelFile file = RingLevel();
    file.splines.clear();
    WriteLevel("level1", file);
    gameData->SetRoundsNumber(1);
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    level->Start();
    EXPECT_TRUE(level->GetLapCheckpoints().empty());
    for (int i = 0; i < 50; ++i)
        Place(*level, OnCircle(kRadius, float(i * 8)));
    EXPECT_EQ(gameData->GetCurrentRound(), 1);
    EXPECT_EQ(level->GetPlayerProgress(), 0);
    EXPECT_EQ(level->GetFinisherSlots(), (std::array<int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(level->NearestCheckpoint(VECTOR3()), -1);
}
