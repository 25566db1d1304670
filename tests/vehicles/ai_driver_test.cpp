// One computer driver's step on the level's centre path: which way it takes
// a piece's angle, how it steers and holds back, the band it keeps ahead of
// the player, the pace of the level; the task's turns; a driver without a
// route; a driver stuck against a wall; laps that the level counts; a car
// better than the player's kept to the player's car's pace.
#include "AIRaceFixture.h"

#include "race/GameData.h"
#include "race/Spline.h"

using namespace ai_test;

namespace
{

constexpr float kPi = 3.1415927f;

VECTOR3 Turned(const VECTOR3& v, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    return VECTOR3(c * v.x - s * v.y, s * v.x + c * v.y, 0.0f);
}

VECTOR2 Circle300(double u)
{
    const double a = kTwoPi * u;
    return VECTOR2(float(300.0 * std::cos(a)), float(300.0 * std::sin(a)));
}

class AIDriverTest : public AIRaceTest
{
protected:
    // The stadium with one opponent; the cars stand where the level put them.
    CPLevel* StadiumWithOneOpponent(const RaceLevelOptions& options = {})
    {
        WriteRaceLevel(RaceTrack(Stadium), 1, options);
        CPLevel* level = StartRace(1);
        if (level)
            opponent = level->GetParticipants().at(0);
        return level;
    }
    // One step of driver index on its fed state.
    void StepDriver(int32_t index, const DriverRace& race)
    {
        ai->GetDriver(index)->Step(AI_Vehicle::kStep, race, ai->GetDrivers());
    }
    // The centre-path piece under a point of the level.
    static CPLine* PieceAt(CPLevel& level, const VECTOR3& at)
    {
        CPLine* hint = nullptr;
        float radius = 100.0f;
        level.GetCentrePath()->FindNearestSegment(at, radius, 0, hint);
        return hint;
    }
    static CPLine* Back(CPLine* piece, int steps)
    {
        for (int i = 0; i < steps; ++i)
            piece = piece->previous;
        return piece;
    }

    IPParticipant* opponent = nullptr;
    // Halfway along the straight that runs towards +x.
    const VECTOR3 kOnStraight{100.0f, -150.0f, 0.3f};
};

} // namespace

TEST_F(AIDriverTest, APieceOfAnglePiIsDrivenTowardsPlusX)
{
    CPLevel* level = StadiumWithOneOpponent();
    ASSERT_NE(level, nullptr);
    const CPLine* piece = PieceAt(*level, kOnStraight);
    ASSERT_NE(piece, nullptr);
    ASSERT_NEAR(piece->angle, kPi, 1e-3f) << "the straight runs towards +x in the ring's order";

    // Along the piece's angle less pi the driver has nothing to correct; a
    // heading turned left of it steers right (positive), and the other way;
    // facing the piece's angle itself it faces away and turns round.
    struct Case {
        float turn;  // of the heading from +x, radians
        float steering;
        bool turningRound;
    };
    const VECTOR3 grid = opponent->GetPosition();
    const Case cases[] = {{0.0f, 0.0f, false}, {0.25f, 0.2083f, false}, {-0.25f, -0.2083f, false}, {kPi, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        FreshDrivers();
        Place(opponent, kOnStraight, Turned(VECTOR3(1, 0, 0), c.turn));
        ai->UpdateParticipant(0, opponent, Turned(VECTOR3(1, 0, 0), c.turn), 12.0f, 0, 0);
        StepDriver(0, DriverRace());
        AI_Vehicle* driver = ai->GetDriver(0);
        EXPECT_EQ(driver->IsTurningRound(), c.turningRound);
        if (c.turningRound) {
            EXPECT_LT(driver->GetPedal(), 0.0f) << "it backs out";
            continue;
        }
        EXPECT_NEAR(driver->GetSteering(), c.steering, 0.005f);
        EXPECT_NEAR(driver->GetThrottleFactor(), c.turn == 0.0f ? 1.3f : 0.1f, 1e-5f)
            << "a turn this sharp at speed holds it back";
    }

    // Driven by the task, the opponent leaves the grid towards +x.
    FreshDrivers();
    Place(opponent, grid, VECTOR3(1, 0, 0));
    for (int frame = 0; frame < 120; ++frame)
        Frame();
    EXPECT_GT(opponent->GetPosition().x, grid.x + 15.0f);
    EXPECT_NEAR(opponent->GetPosition().y, kOnStraight.y, 3.0f) << "on the road, near its line";
}

TEST_F(AIDriverTest, TheBandAheadOfThePlayerAndACarCloseAheadSetTheThrottle)
{
    CPLevel* level = StadiumWithOneOpponent();
    ASSERT_NE(level, nullptr);
    IPParticipant* other = level->GetPlayer();
    Place(opponent, kOnStraight, VECTOR3(1, 0, 0));
    CPLine* under = PieceAt(*level, kOnStraight);

    // Pieces ahead of the player with the band 10..20; -1: the player is not
    // within reach.
    struct BandCase {
        int ahead;
        float factor;
        bool boost;
    };
    for (const BandCase& c : {BandCase{5, 1.3f, true}, BandCase{15, 1.0f, false}, BandCase{25, 0.2f, false},
                              BandCase{-1, 1.3f, true}}) {
        SCOPED_TRACE(c.ahead);
        FreshDrivers();
        ai->UpdateParticipant(0, opponent, VECTOR3(1, 0, 0), 20.0f, 10, 20);
        DriverRace race;
        race.playerPiece = c.ahead < 0 ? nullptr : Back(under, c.ahead);
        race.targetNitro = true;
        StepDriver(0, race);
        EXPECT_NEAR(ai->GetDriver(0)->GetThrottleFactor(), c.factor, 1e-5f);
        EXPECT_EQ(ai->GetDriver(0)->IsBoosting(), c.boost);
    }

    // Another car 2.5 units straight ahead holds it back to 0.01 without
    // boost; beside it, behind it or further ahead it does not.
    struct CloseCase {
        VECTOR3 offset;
        float factor;
    };
    for (const CloseCase& c : {CloseCase{VECTOR3(2.5f, 0, 0), 0.01f}, CloseCase{VECTOR3(0, 2.5f, 0), 1.3f},
                               CloseCase{VECTOR3(-2.5f, 0, 0), 1.3f}, CloseCase{VECTOR3(3.5f, 0, 0), 1.3f}}) {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y);
        FreshDrivers();
        Place(other, kOnStraight + c.offset, VECTOR3(1, 0, 0));
        ai->UpdateParticipant(1, other, VECTOR3(1, 0, 0), 20.0f, 0, 0);
        ai->UpdateParticipant(0, opponent, VECTOR3(1, 0, 0), 20.0f, 10, 20);
        DriverRace race;
        race.targetNitro = true;
        StepDriver(0, race);
        EXPECT_NEAR(ai->GetDriver(0)->GetThrottleFactor(), c.factor, 1e-5f);
        EXPECT_EQ(ai->GetDriver(0)->IsBoosting(), c.factor > 1.0f);
    }
}

TEST_F(AIDriverTest, TheLevelNumberSetsThePace)
{
    CPLevel* level = StadiumWithOneOpponent();
    ASSERT_NE(level, nullptr);
    Place(opponent, kOnStraight, VECTOR3(1, 0, 0));
    CPLine* under = PieceAt(*level, kOnStraight);
    struct Case {
        int level;
        float throttle;
    };
    float lastSpeed = 0.0f;
    for (const Case& c : {Case{1, 1.86f}, Case{6, 2.31f}, Case{12, 2.85f}}) {
        SCOPED_TRACE(c.level);
        FreshDrivers();
        // Within its band: throttle factor 1.
        ai->UpdateParticipant(0, opponent, VECTOR3(1, 0, 0), 20.0f, 10, 20);
        DriverRace race;
        race.levelNumber = c.level;
        race.playerPiece = Back(under, 15);
        StepDriver(0, race);
        EXPECT_NEAR(ai->GetDriver(0)->GetThrottle(), c.throttle, 1e-4f);
        // The car is held to a higher speed the higher the level, never above its top.
        EXPECT_GT(ai->GetDriver(0)->GetTargetSpeed(), lastSpeed);
        const float top = static_cast<CPPlayer*>(opponent)->GetCar()->GetParams().maxFrontSpeed;
        EXPECT_LE(ai->GetDriver(0)->GetTargetSpeed(), top);
        lastSpeed = ai->GetDriver(0)->GetTargetSpeed();
    }
}

TEST_F(AIDriverTest, TwoDriversAFrameInTurnAndThePlayersDriverOnlyAfterTheRace)
{
    WriteLevel("level1", RingLevel(11));
    CPLevel* level = StartRace(3);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetParticipants().size(), 11u);
    const auto& opponents = level->GetParticipants();
    std::vector<float> last(12, 0.0f);
    std::vector<int> lastFrame(12, -1);
    for (int frame = 0; frame < 120; ++frame) {
        for (size_t i = 0; i < opponents.size(); ++i)
            Feed(int32_t(i), opponents[i]);
        Feed(AI_Task::kPlayerDriver, level->GetPlayer());
        g_DeltaTime = kFrame;
        ai->Update();
        for (int i = 0; i < 12; ++i) {
            const float now = ai->GetDriver(i)->GetStepTime();
            if (now == last[i])
                continue;
            // After the first round of turns each driver comes every 5 or 6
            // frames with 5 or 6 steps.
            if (frame >= 12 && i < 11) {
                const int steps = int(std::lround((now - last[i]) / AI_Vehicle::kStep));
                EXPECT_TRUE(steps >= 4 && steps <= 7) << "driver " << i << " frame " << frame << ": " << steps;
                EXPECT_TRUE(frame - lastFrame[i] == 5 || frame - lastFrame[i] == 6) << "driver " << i;
            }
            last[i] = now;
            lastFrame[i] = frame;
        }
    }
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(last[i], 120.0f * kFrame, 7.5f * AI_Vehicle::kStep) << "driver " << i << " kept up";
    EXPECT_EQ(ai->GetDriver(AI_Task::kPlayerDriver)->GetStepTime(), 0.0f) << "driver 11 waits for the end";

    // Once the race has ended it drives the player's car too, its first
    // turn with no more steps than a driver saves.
    level->SetRaceEnded(true);
    float stepped = 0.0f;
    for (int frame = 0; frame < 12 && stepped == 0.0f; ++frame) {
        Feed(AI_Task::kPlayerDriver, level->GetPlayer());
        g_DeltaTime = kFrame;
        ai->Update();
        stepped = ai->GetDriver(AI_Task::kPlayerDriver)->GetStepTime();
    }
    EXPECT_GT(stepped, 0.0f);
    EXPECT_LE(stepped, AI_Task::kMostSaved + 1e-4f);
    EXPECT_NE(static_cast<CPPlayer*>(level->GetPlayer())->GetThrottle(), 0.0f);

    // A car that has a driver among the opponents' (the demonstration race's
    // player) is not driven a second time by driver 11.
    for (int frame = 0; frame < 12; ++frame) {
        Feed(0, opponents[0]);
        Feed(AI_Task::kPlayerDriver, opponents[0]);
        g_DeltaTime = kFrame;
        ai->Update();
    }
    EXPECT_EQ(ai->GetDriver(AI_Task::kPlayerDriver)->GetStepTime(), stepped);
}

TEST_F(AIDriverTest, WithoutARouteTheCarStandsAndAMissingDriverIsReportedOnce)
{
    LevelFile file = RingLevel(1);
    file.splines.clear();
    WriteLevel("level1", file);
    CPLevel* level = StartRace(3);
    ASSERT_NE(level, nullptr);
    auto* car = static_cast<CPPlayer*>(level->GetParticipants().at(0));
    car->SetControls(1.0f, 0.5f);
    for (int step = 0; step < 30; ++step) {
        Feed(0, car);
        StepDriver(0, DriverRace());
    }
    EXPECT_EQ(car->GetThrottle(), 0.0f);
    EXPECT_EQ(car->GetSteering(), 0.0f);
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = m_reports.find(text); at != std::string::npos; at = m_reports.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Computer driver 0 has no route"), 1u) << m_reports;

    ai->UpdateParticipant(40, car, VECTOR3(1, 0, 0), 0.0f, 0, 0);
    ai->UpdateParticipant(40, car, VECTOR3(1, 0, 0), 0.0f, 0, 0);
    EXPECT_EQ(count("there is no driver 40"), 1u) << m_reports;
}

TEST_F(AIDriverTest, ACarStuckAgainstAWallBacksOut)
{
    // A wall across the whole road 16 m ahead of the grid: the driver runs
    // into it, stands, backs out and tries again.
    RaceLevelOptions options;
    options.walls.push_back({VECTOR3(10.0f, -170.0f, 0.0f), VECTOR3(10.0f, -130.0f, 0.0f), 3.0f});
    CPLevel* level = StadiumWithOneOpponent(options);
    ASSERT_NE(level, nullptr);
    auto* car = static_cast<CPPlayer*>(opponent);
    float nearest = 1e9f, backedTo = 0.0f;
    int backOuts = 0;
    bool wasBacking = false;
    for (int frame = 0; frame < 60 * 8; ++frame) {
        Frame();
        const float gap = 10.0f - car->GetPosition().x;
        nearest = std::min(nearest, gap);
        const bool backing = ai->GetDriver(0)->IsTurningRound();
        if (backing && !wasBacking)
            ++backOuts;
        wasBacking = backing;
        if (backing && car->GetCar()->GetForwardSpeed() < 0.0f)
            backedTo = std::max(backedTo, gap);
    }
    EXPECT_LT(nearest, 3.0f) << "it drove up to the wall";
    EXPECT_GT(nearest, -1.0f) << "the wall held it";
    EXPECT_GE(backOuts, 2) << "it backs out each time it stands";
    EXPECT_GT(backedTo, nearest + 4.0f) << "backing, it got clear of the wall";
}

TEST_F(AIDriverTest, ADriverCompletesALapThatTheLevelCountsEitherWayRound)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in the ring's order");
        RaceLevelOptions options;
        options.reversed = reversed;
        WriteRaceLevel(RaceTrack(Circle300), 1, options);
        CPLevel* level = StartRace(3);
        ASSERT_NE(level, nullptr);
        IPParticipant* car = level->GetParticipants().at(0);
        // The player stands at the start; the band must not slow the opponent.
        car->SetAIRange(0, 1000);
        const std::string key = car->GetCarName() + "0";
        int frame = 0;
        for (; frame < 60 * 80 && gameData->GetRacerTimes()[key].round < 2; ++frame)
            Frame();
        EXPECT_EQ(gameData->GetRacerTimes()[key].round, 2) << "after " << frame << " frames";
        EXPECT_TRUE(ai->GetDriver(0)->IsReversed() == reversed);
        DeleteLevel();
        Sweep();
        gameData->GetRacerTimes().clear();
    }
}

// A driver whose car is better than the player's drives it as if it were the
// player's car: no faster on the straight, no harder pull, no faster in a
// bend; a car no better keeps its own.
TEST_F(AIDriverTest, ACarBetterThanThePlayersKeepsToThePlayersCarsPace)
{
    CPLevel* level = StadiumWithOneOpponent();
    ASSERT_NE(level, nullptr);
    const CPCar& car = *static_cast<CPPlayer*>(opponent)->GetCar();
    const float top = car.GetParams().maxFrontSpeed, grip = car.GetSideGripLimit(), pull = car.GetFullPull();
    ASSERT_GT(grip, 0.0f);
    ASSERT_GT(pull, 0.0f);
    // Standing, within its band, on the straight towards +x and in the bend
    // after it (radius 150 m, driven towards +y).
    const VECTOR3 inTheBend(350.0f, 0.0f, 0.3f);
    auto step = [&](const VECTOR3& at, const VECTOR3& facing, const DriverPace& pace) {
        FreshDrivers();
        Place(opponent, at, facing);
        ai->UpdateParticipant(0, opponent, facing, 0.0f, 10, 20);
        DriverRace race;
        race.playerPiece = Back(PieceAt(*level, at), 15);
        race.pace = pace;
        StepDriver(0, race);
        return std::pair(ai->GetDriver(0)->GetTargetSpeed(), ai->GetDriver(0)->GetPedal());
    };
    const auto [straight, fullPedal] = step(kOnStraight, VECTOR3(1, 0, 0), DriverPace());
    const auto [bend, bendPedal] = step(inTheBend, VECTOR3(0, 1, 0), DriverPace());
    ASSERT_FLOAT_EQ(fullPedal, 1.0f);
    ASSERT_LT(bend, 0.95f * straight) << "the bend holds the car back";

    struct Case {
        const char* what;
        bool inBend;
        DriverPace pace;
        float speed, pedal;
    };
    const Case cases[] = {
        {"a slower player's car", false, {0.75f * top, 0.0f, 0.0f}, 0.75f * straight, 1.0f},
        {"a player's car that pulls half as hard", false, {0.0f, 0.0f, 0.5f * pull}, straight, 0.5f},
        {"a player's car with half the grip", true, {0.0f, 0.5f * grip, 0.0f}, std::sqrt(0.5f) * bend, 1.0f},
        {"a better player's car, on the straight", false, {1.2f * top, 1.2f * grip, 1.2f * pull}, straight, 1.0f},
        {"a better player's car, in the bend", true, {1.2f * top, 1.2f * grip, 1.2f * pull}, bend, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [speed, pedal] = c.inBend ? step(inTheBend, VECTOR3(0, 1, 0), c.pace)
                                             : step(kOnStraight, VECTOR3(1, 0, 0), c.pace);
        EXPECT_NEAR(speed, c.speed, 0.01f * c.speed);
        EXPECT_NEAR(pedal, c.pedal, 1e-4f);
    }
}

// Two straights of 550 m joined by hairpins of 25 m (level2's tightest
// bends are about as tight). The bends ahead set the speed by a share of the
// car's side grip: the car takes both hairpins of a lap on its line, in the
// middle of the road; at the whole of its grip it runs out to the edge, and
// without the rule it leaves the road.
TEST_F(AIDriverTest, InTightHairpinsTheGripRuleKeepsTheCarOnItsLine)
{
    auto hairpins = [](double u) { return StadiumPoint(550.0, 25.0, u); };
    WriteRaceLevel(RaceTrack(hairpins), 1);
    CPLevel* level = StartRace(3);
    ASSERT_NE(level, nullptr);
    IPParticipant* car = level->GetParticipants().at(0);
    // The player stands at the start; the band must not slow the opponent.
    car->SetAIRange(0, 1000);
    const std::string key = car->GetCarName() + "0";
    CPLine* hint = nullptr;
    float furthest = 0.0f, fastest = 0.0f;
    int frame = 0;
    for (; frame < 60 * 60 && gameData->GetRacerTimes()[key].round < 2; ++frame) {
        Frame();
        float offset = 40.0f;
        level->GetCentrePath()->FindNearestSegment(car->GetPosition(), offset, 0, hint);
        furthest = std::max(furthest, std::fabs(offset));
        fastest = std::max(fastest, car->GetCarSpeed());
    }
    ASSERT_EQ(gameData->GetRacerTimes()[key].round, 2) << "a lap in " << frame << " frames";
    EXPECT_GT(fastest, 30.0f) << "the straights are driven flat out";
    // The line keeps 2 m inside the edges (7 m out); the grid puts the car
    // 3 m out.
    EXPECT_LT(furthest, RaceTrack::kEdge - 2.0f) << "it ran wide in a hairpin";
}
