// Laps on a round track: the wrapped step, the nearest checkpoint, the
// player's rounds at the start line (close to it, or passed between two
// frames), teleports across the wrap, the opponents' rounds driven by the
// computer drivers, places and finisher slots, and the race clocks.
#include <array>
#include <cmath>
#include <map>
#include <vector>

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
    static constexpr int kStartPiece = 3;
    CPLevel* LoadRing(int opponents = 0, int startPiece = kStartPiece, const std::string& name = "level1")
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
    // The car on the centre of a piece counted from the start checkpoint of
    // LoadRing's default (on past the ring's end, or back before it),
    // `outward` units out from the ring's middle.
    void Put(CPLevel& level, IPParticipant* car, int fromStart, float outward = 0.0f)
    {
        VECTOR3 p = CentreOf(level, kStartPiece + fromStart);
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        p += VECTOR3(p.x / r, p.y / r, 0.0f) * outward;
        car->SetPosition(p);
        car->UpdateTransform();
    }
    // The car driven piece by piece, the race progress run at each.
    void DriveCar(CPLevel& level, IPParticipant* car, int fromStart, int toStart)
    {
        for (int piece = fromStart + 1; piece <= toStart; ++piece) {
            Put(level, car, piece);
            level.RaceProgress();
        }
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

TEST_F(LapTest, OnASmallRingFifteenBackAtOnceIsTheWayOnRound)
{
    // With fewer than 31 checkpoints the first correction of a step of 15
    // back leaves less than 15, which the second does not undo.
    LevelFile file = RingLevel();
    file.splines = {CircleSpline("c_path", 40.0f), CircleSpline("left", 33.0f), CircleSpline("right", 47.0f)};
    for (LevelObject& object : file.objects) {
        if (object.name == "player")
            object.position = OnCircle(40.0f, -20.0f, 1.0f);
        if (object.name == "stolb_start_left")
            object.position = OnCircle(32.0f, 0.0f);
        if (object.name == "stolb_start_right")
            object.position = OnCircle(48.0f, 0.0f);
    }
    WriteLevel("level1", file);
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    level->Start();
    const int c = Count(*level);
    ASSERT_LT(c, 31);
    ASSERT_GT(c, 16);
    EXPECT_EQ(level->WrappedStep(16, 1), c - 16);
    EXPECT_EQ(level->WrappedStep(15, 1), -14);
}

TEST_F(LapTest, AnExactTieOfDistanceGoesToTheLaterCheckpoint)
{
    // Two neighbouring pieces moved to whole coordinates 10 apart: the
    // point halfway is exactly as far from both.
    CPLevel* level = LoadRing();
    CPSpline* path = level->GetCentrePath();
    const VECTOR3 a = path->GetPiece(10)->centre;
    path->GetPiece(10)->centre = VECTOR3(std::round(a.x), std::round(a.y), 0.0f);
    path->GetPiece(11)->centre = VECTOR3(std::round(a.x), std::round(a.y) + 10.0f, 0.0f);
    level->Start();
    const VECTOR3 halfway(std::round(a.x) + 3.0f, std::round(a.y) + 5.0f, 0.0f);
    EXPECT_EQ(level->NearestCheckpoint(halfway), 11);
    EXPECT_EQ(level->NearestCheckpoint(halfway - VECTOR3(0.0f, 0.01f, 0.0f)), 10);
}

TEST_F(LapTest, TheLapRulesAtTheirBoundaries)
{
    // A number that depends on the ring's C checkpoints: rings x C + plus.
    struct Rings
    {
        int rings, plus;
        int Of(int c) const { return rings * c + plus; }
    };
    // Where the car goes, counted from the start checkpoint: driven piece by
    // piece, or jumped to at once (and then `outward` units off the ring).
    struct Move
    {
        Rings to;
        bool jump = false;
        float outward = 0.0f;
    };
    struct Case
    {
        const char* rule;
        bool opponent;  // the first opponent, else the player
        int from;       // where it stands at the start, from the start checkpoint
        std::vector<Move> moves;
        Rings progress; // the player's, or the opponent's slot
        int round;      // the player's, or the opponent's record's
        Rings marker;   // the player's round marker, or the opponent record's progress
    };
    const Case cases[] = {
        // A round ends at the line once nearly a ring is gained: the player
        // 20 short of the C - 1 a ring counts, an opponent 50.
        {"the player's round, 20 short", false, 19, {{{1, 0}}}, {0, 0}, 2, {1, -1}},
        {"no round 21 short", false, 20, {{{1, 0}}}, {1, -21}, 1, {1, -21}},
        {"the opponent's round, 50 short", true, 49, {{{1, 0}}}, {0, 0}, 2, {1, -1}},
        {"no round 51 short", true, 50, {{{1, 0}}}, {1, -51}, 1, {1, -52}},
        // Before the first crossing the start resets what is gained below 70
        // (the opponent's record starts at -1).
        {"the marker at the start below 70", false, -70, {{{0, 0}}}, {0, 69}, 1, {0, 0}},
        {"the marker at 70", false, -71, {{{0, 0}}}, {0, 70}, 1, {0, 70}},
        {"the record at the start below 70", true, -71, {{{0, 0}}}, {0, 70}, 1, {0, 0}},
        {"the record at 70", true, -72, {{{0, 0}}}, {0, 71}, 1, {0, 70}},
        // Steps of 15 or more at once are taken the other way round the ring,
        // corrected by C - 1; across the wrap the last piece to the first is
        // no step; the second correction reads the first's result, so one
        // back may be undone again.
        {"14 ahead at once", false, 20, {{{0, 34}, true}}, {0, 14}, 1, {0, 14}},
        {"15 ahead at once", false, 20, {{{0, 35}, true}}, {-1, 16}, 1, {-1, 16}},
        {"14 back at once", false, 35, {{{0, 21}, true}}, {0, -14}, 1, {0, -14}},
        {"15 back at once, corrected twice", false, 35, {{{0, 20}, true}}, {0, -15}, 1, {0, -15}},
        {"15 ahead across the wrap", false, -7, {{{0, 8}, true}}, {0, 14}, 1, {0, 14}},
        {"16 ahead across the wrap", false, -7, {{{0, 9}, true}}, {-1, 16}, 1, {-1, 16}},
        // The nearest checkpoint is searched within 100000 squared units.
        {"a checkpoint 316 units off", false, 10, {{{0, 12}, true, 316.0f}}, {0, 2}, 1, {0, 2}},
        {"none 317 units off", false, 10, {{{0, 12}, true, 317.0f}}, {0, 0}, 1, {0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rule);
        gameData->SetRoundsNumber(3);
        gameData->SetCurrentRound(1);
        gameData->SetRoundMarker(0);
        gameData->GetRacerTimes().clear();
        CPLevel* level = LoadRing(k.opponent ? 1 : 0);
        IPParticipant* car = k.opponent ? level->GetParticipants()[0] : level->GetPlayer();
        Put(*level, car, k.from);
        level->Start();
        const int c = Count(*level);
        ASSERT_EQ(level->GetStartCheckpointIndex(), 3);
        int at = k.from;
        for (const Move& move : k.moves) {
            const int to = move.to.Of(c);
            if (move.jump) {
                Put(*level, car, to, move.outward);
                level->RaceProgress();
            } else {
                DriveCar(*level, car, at, to);
            }
            at = to;
        }
        if (k.opponent) {
            const RacerRecord& record = gameData->GetRacerTimes()["subaru10"];
            EXPECT_EQ(level->GetOpponentProgress()[0], k.progress.Of(c));
            EXPECT_EQ(record.round, k.round);
            EXPECT_EQ(record.progress, k.marker.Of(c));
        } else {
            EXPECT_EQ(level->GetPlayerProgress(), k.progress.Of(c));
            EXPECT_EQ(gameData->GetCurrentRound(), k.round);
            EXPECT_EQ(gameData->GetRoundMarker(), k.marker.Of(c));
        }
    }
}

TEST_F(LapTest, ThePlaceRulesAtTheirBoundaries)
{
    // Who crosses the line in each frame (10 the player, 0 to 2 the
    // opponents by their index), each after a lap from just past it; the
    // finisher slots fill first come, first served, the player counted
    // before the opponents of its frame and the opponents in their order.
    constexpr int P = CPLevel::kPlayerFinisher;
    struct Case
    {
        const char* rule;
        int rounds;
        int traffic; // the opponent that is traffic, or -1
        std::vector<std::vector<int>> frames;
        std::array<int32_t, 3> slots;
    };
    const Case cases[] = {
        {"one after another", 1, -1, {{0}, {P}, {1}}, {0, P, 1}},
        {"the player and an opponent in one frame", 1, -1, {{1, P}, {0}}, {P, 1, 0}},
        {"two opponents in one frame", 1, -1, {{2, 0}}, {0, 2, -1}},
        {"a fourth finisher", 1, -1, {{2}, {1}, {0}, {P}}, {2, 1, 0}},
        {"a second lap of the same car", 1, -1, {{0}, {0}, {P}}, {0, P, -1}},
        {"the last round still to go", 2, -1, {{0}, {P}}, {-1, -1, -1}},
        {"the last round done", 2, -1, {{0}, {P}, {0}, {P}}, {0, P, -1}},
        {"traffic", 1, 1, {{1}, {0}}, {0, -1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rule);
        gameData->SetRoundsNumber(k.rounds);
        gameData->SetCurrentRound(1);
        gameData->GetRacerTimes().clear();
        CPLevel* level = LoadRing(3);
        auto carOf = [&](int who) { return who == P ? level->GetPlayer() : level->GetParticipants()[size_t(who)]; };
        std::map<int, int> at; // where each car stands, from the start checkpoint
        for (int who : {P, 0, 1, 2}) {
            Put(*level, carOf(who), 1);
            at[who] = 1;
        }
        if (k.traffic >= 0)
            level->GetParticipants()[size_t(k.traffic)]->SetFlags(4);
        level->Start();
        const int c = Count(*level);
        for (const std::vector<int>& frame : k.frames) {
            // Each finisher of the frame a lap on, up to the piece before the line.
            for (int who : frame) {
                const int line = (at[who] / c + 1) * c;
                DriveCar(*level, carOf(who), at[who], line - 1);
                at[who] = line;
            }
            for (int who : frame)
                Put(*level, carOf(who), at[who]);
            level->RaceProgress();
        }
        EXPECT_EQ(level->GetFinisherSlots(), k.slots);
    }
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
