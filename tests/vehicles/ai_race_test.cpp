// The computer drivers race: the player and three opponents, all driven by
// the drivers (rolling mode), run three laps of each demo level (the ring of
// level1, the circuit of level2 with its hairpin) with the real cars,
// physics, race update and lap counting, at the fixed 1/60 s frame. Each
// driver's lap times go to the message log and the test output.
//
// This is the headless race of the whole game under KOVRANT_FIXED_FRAME=1,
// stepped here over the level's tasks until the game's scripts can start a
// race themselves.
#include "AIRaceFixture.h"

#include <cstdio>
#include <map>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/Random.h"
#include "race/GameData.h"
#include "race/Spline.h"

using namespace ai_test;

namespace
{

// The demo levels' road collision reaches this far to either side of the
// centre line (the asphalt 7 m).
constexpr float kRoadReach = 16.0f;

// One car of the race as the test follows it.
struct Racer {
    IPParticipant* car = nullptr;
    std::string name;
    std::string key; // of its racer record; empty for the player
    CPLine* hint = nullptr;
    int32_t piece = -1;
    int64_t progress = 0;     // pieces driven along the ring
    std::vector<float> laps;  // level clock at each lap the level counted
    float still = 0.0f, longestStill = 0.0f;
    float lowest = 1e9f; // above the ground under it
    float furthestOut = 0.0f; // from the centre line
    int32_t driver = 0;
    double missSq = 0.0;
    int samples = 0;
};

class AIRaceRunTest : public AIRaceTest
{
protected:
    // Three laps of the demo level; the verdicts are the test's.
    void Race(const char* levelName);

    static float Miss(const Racer& racer) { return float(std::sqrt(racer.missSq / std::max(1, racer.samples))); }
    int32_t LapsCounted(const Racer& racer)
    {
        if (racer.key.empty())
            return gameData->GetCurrentRound() - 1;
        auto& records = gameData->GetRacerTimes();
        auto found = records.find(racer.key);
        return found == records.end() ? 0 : found->second.round - 1;
    }

    void Follow(Racer& racer, CPSpline& centre, float clock)
    {
        const VECTOR3 at = racer.car->GetPosition();
        float radius = 40.0f;
        centre.FindNearestSegment(at, radius, 0, racer.hint);
        const int32_t piece = centre.IndexOf(racer.hint);
        const int32_t ring = centre.GetPieceCount();
        if (racer.piece >= 0) {
            int32_t step = piece - racer.piece;
            if (step > ring / 2)
                step -= ring;
            if (step < -ring / 2)
                step += ring;
            racer.progress += step;
        }
        racer.piece = piece;
        racer.furthestOut = std::max(racer.furthestOut, std::fabs(radius));
        // How far it is from the line it wants (left of the centre positive).
        const float miss = -radius - ai->GetDriver(racer.driver)->GetLane();
        racer.missSq += double(miss) * miss;
        ++racer.samples;
        // Above the road's collision ground under it (the demo roads run over hills).
        racer.lowest = std::min(racer.lowest, at.z - physics->GetGroundHeight(at));
        const float speed = racer.car->GetCarSpeed();
        racer.still = speed < 1.0f && clock > 2.0f ? racer.still + kFrame : 0.0f;
        racer.longestStill = std::max(racer.longestStill, racer.still);
        while (int32_t(racer.laps.size()) < LapsCounted(racer))
            racer.laps.push_back(clock);
    }
};

} // namespace

TEST_F(AIRaceRunTest, ThreeOpponentsAndThePlayerRaceThreeLapsOfTheDemoRing) { Race("level1"); }

TEST_F(AIRaceRunTest, ThreeOpponentsAndThePlayerRaceThreeLapsOfTheDemoCircuit) { Race("level2"); }

void AIRaceRunTest::Race(const char* levelName)
{
    constexpr int kRounds = 3;
    CopyDemoLevels();
    rolling = 1;
    // The whole-game runs' fixed clock (KOVRANT_FIXED_FRAME=1): the global
    // timer on the stepped source, 1/60 s a pass; their seed.
    CPGlobalTimer timer(GetSteppedTimeSource());
    timer.SetPriority(10);
    ASSERT_TRUE(kernel->AddTask(CPSmartPtr<IPTask>(&timer)));
    SeedRand(1);
    CPLevel* level = StartRace(kRounds, levelName);
    ASSERT_NE(level, nullptr);
    CPSpline* centre = level->GetCentrePath();
    ASSERT_NE(centre, nullptr);
    ASSERT_GE(centre->GetPieceCount(), 150);
    const auto& participants = level->GetParticipants();
    ASSERT_EQ(participants.size(), 4u) << "three opponents and the player, last";

    std::vector<Racer> racers;
    for (size_t i = 0; i < participants.size(); ++i) {
        Racer racer;
        racer.car = participants[i];
        racer.driver = int32_t(i);
        ASSERT_NE(dynamic_cast<CPPlayer*>(racer.car), nullptr);
        ASSERT_NE(static_cast<CPPlayer*>(racer.car)->GetCar(), nullptr);
        const bool player = racer.car == level->GetPlayer();
        racer.name = player ? "player" : racer.car->GetCarName();
        if (!player)
            racer.key = racer.car->GetCarName() + std::to_string(i);
        // Its own hint, from the piece nearest its start.
        float best = 1e18f;
        for (int32_t k = 0; k < centre->GetPieceCount(); ++k) {
            const VECTOR3 d = centre->GetPiece(k)->centre - racer.car->GetPosition();
            if (d.x * d.x + d.y * d.y < best) {
                best = d.x * d.x + d.y * d.y;
                racer.hint = centre->GetPiece(k);
            }
        }
        racers.push_back(racer);
    }

    // Who is ahead of whom, pair by pair: +1, -1, or 0 until one leads by
    // more than a piece; a change of sign is a pass.
    std::map<std::pair<size_t, size_t>, int> order;
    int passesAmongOpponents = 0, passesOfThePlayer = 0;
    const size_t playerIndex = participants.size() - 1;

    const int kMostFrames = 60 * 400;
    float clock = 0.0f;
    int frame = 0;
    auto everyoneDone = [&] {
        for (const Racer& r : racers)
            if (int32_t(r.laps.size()) < kRounds)
                return false;
        return true;
    };
    for (; frame < kMostFrames && !everyoneDone(); ++frame) {
        Frame();
        clock += kFrame;
        for (Racer& racer : racers)
            Follow(racer, *centre, clock);
        for (size_t a = 0; a < racers.size(); ++a)
            for (size_t b = a + 1; b < racers.size(); ++b) {
                const int64_t lead = racers[a].progress - racers[b].progress;
                const int now = lead > 1 ? 1 : lead < -1 ? -1 : 0;
                int& was = order[{a, b}];
                if (now != 0 && was != 0 && now != was) {
                    if (a == playerIndex || b == playerIndex)
                        ++passesOfThePlayer;
                    else
                        ++passesAmongOpponents;
                }
                if (now != 0)
                    was = now;
            }
    }

    float fastest = 1e9f, slowest = 0.0f;
    for (const Racer& racer : racers) {
        std::string line = std::string("AI race on ") + levelName + ": " + racer.name + " laps";
        float last = 0.0f;
        for (float at : racer.laps) {
            char text[32];
            std::snprintf(text, sizeof text, " %.2f", at - last);
            line += text;
            last = at;
        }
        char tail[160];
        std::snprintf(tail, sizeof tail,
                      "; finished at %.2f s; stood at most %.2f s; at most %.1f m from the centre, %.2f m (rms) from "
                      "its line\n",
                      last, racer.longestStill, racer.furthestOut, Miss(racer));
        line += tail;
        GetMessageLog()->PrintText(0, line);
        std::printf("%s", line.c_str());
        if (!racer.laps.empty() && int32_t(racer.laps.size()) >= kRounds) {
            fastest = std::min(fastest, racer.laps[kRounds - 1]);
            slowest = std::max(slowest, racer.laps[kRounds - 1]);
        }
    }
    std::printf("AI race on %s: %d passes among the opponents, %d of or by the player, %d frames\n", levelName,
                passesAmongOpponents,
                passesOfThePlayer, frame);

    for (const Racer& racer : racers) {
        SCOPED_TRACE(racer.name);
        EXPECT_GE(int32_t(racer.laps.size()), kRounds) << "the level counted its laps";
        EXPECT_LE(racer.longestStill, 5.0f) << "stood still";
        EXPECT_GT(racer.lowest, -2.0f) << "fell off the road";
        const VECTOR3 end = racer.car->GetPosition();
        EXPECT_LT(std::fabs(end.z - physics->GetGroundHeight(end)), 2.0f) << "is on the road at the end";
        EXPECT_LT(racer.furthestOut, kRoadReach - 2.0f) << "kept to the road";
        EXPECT_LT(Miss(racer), 3.5f) << "kept near its line";
    }
    EXPECT_LE(slowest, 1.25f * fastest) << "the times lie within 25 % of each other";
    EXPECT_GT(passesAmongOpponents, 0);
    EXPECT_GT(passesOfThePlayer, 0);
}
