// One frame of the race beside its result: the camera chasing the player
// from behind with the listener at its eye and the minimap along, the road found at the player
// (off-road distance, track direction), the drawing order of the cars, and
// the demonstration camera.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "RaceUpdateFixture.h"
#include "core/Random.h"
#include "race/Camera.h"
#include "race/MiniMap.h"

using namespace race_test;
using level_test::OnCircle;

namespace
{
constexpr float kPi = 3.1415927f;

TEST_F(RaceUpdateTest, TheCameraChasesThePlayerFromBehindWithTheListenerAndTheMinimapAlong)
{
    CPLevel* level = StartLevel(RingLevel());
    RaceParticipantDouble* player = Double(level->GetPlayer());
    player->carSpeed = 12.0f;
    const float headings[] = {3 * kPi / 4, kPi / 2, -kPi / 4};
    for (float heading : headings) {
        SCOPED_TRACE(heading);
        player->Place(OnCircle(kRadius, 90.0f), heading);
        for (int i = 0; i < 300; ++i)
            level->Update();
        EXPECT_EQ(level->GetPlayerSpeed(), 12.0f);
        EXPECT_NEAR(level->GetTargetHeading(), heading, 1e-4f);
        const VECTOR3 forward(std::cos(heading), std::sin(heading), 0.0f);
        const VECTOR3 toEye = level->GetCamera()->GetEyePosition() - player->GetPosition();
        EXPECT_LT(Vec3Dot(&toEye, &forward), -3.0f) << "the eye is behind the car";
        const Listener3DParameters& listener = audio->GetListenerParameters();
        const VECTOR3 fromEye = listener.position - level->GetCamera()->GetEyePosition();
        EXPECT_LT(Vec3Length(&fromEye), 1e-3f) << "the listener is at the eye";
        EXPECT_GT(Vec3Dot(&listener.front, &forward), 0.9f);
        // The minimap is centred on the car and turned with the camera.
        const CPMiniMap* map = level->GetMiniMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetCentreU(), map->GetSizeX() / 2 + player->GetPosition().x);
        EXPECT_EQ(map->GetCentreV(), map->GetSizeY() / 2 + player->GetPosition().y);
        EXPECT_EQ(map->GetAngle(), level->GetCamera()->GetYaw());
    }
    // The fixed view of set 2 turns the map with the car's heading.
    level->SetCameraView(2);
    level->Update();
    EXPECT_EQ(level->GetMiniMap()->GetAngle(), level->GetTargetHeading());
}

TEST_F(RaceUpdateTest, TheRoadAtThePlayerGivesTheOffRoadDistanceAndTheTrackDirection)
{
    // The edges run 7 units inside and outside the centre path.
    CPLevel* level = StartLevel(RingLevel());
    struct Case
    {
        float radius, offRoad;
    };
    const Case cases[] = {{303.0f, 0.0f}, {297.0f, 0.0f}, {320.0f, 13.0f}, {280.0f, 13.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        Double(level->GetPlayer())->Place(OnCircle(c.radius, 45.0f), 45.0f * kPi / 180.0f + kPi / 2);
        level->Update();
        EXPECT_NEAR(level->GetOffRoadDistance(), c.offRoad, 0.2f);
        EXPECT_FALSE(level->IsPlayerMovingBackwards());
    }
    // Turned round against the ring it drives backwards.
    Double(level->GetPlayer())->Place(OnCircle(kRadius, 45.0f), 45.0f * kPi / 180.0f - kPi / 2);
    level->Update();
    EXPECT_TRUE(level->IsPlayerMovingBackwards());
}

TEST_F(RaceUpdateTest, TheRoadIsSearchedWithinFortyUnitsOfThePlayerAndOnePieceBack)
{
    // A piece of the ring is found while one of its ends lies within 40
    // units of the player along both axes; the track direction is the angle
    // of the piece before it. Out of reach, the piece found last holds.
    CPLevel* level = StartLevel(RingLevel());
    CPSpline* path = level->GetCentrePath();
    const int count = path->GetPieceCount();
    auto before = [&](const CPLine* piece) { return path->GetPiece((path->IndexOf(piece) + count - 1) % count); };
    // The pieces at the top and at the left of the ring, where it runs
    // along x and along y; the player stands out from the ring beside one's
    // start, 2 units along it.
    const struct
    {
        const char* side;
        VECTOR3 out;
        float beyond;
        bool found;
    } cases[] = {{"north", {0, 1, 0}, 39.9f, true}, {"north", {0, 1, 0}, 40.1f, false},
                 {"west", {-1, 0, 0}, 39.9f, true}, {"west", {-1, 0, 0}, 40.1f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " " << c.beyond);
        int side = 0;
        for (int i = 1; i < count; ++i)
            if (Vec3Dot(&path->GetPiece(i)->start, &c.out) > Vec3Dot(&path->GetPiece(side)->start, &c.out))
                side = i;
        const CPLine* piece = path->GetPiece(side);
        const CPLine* away = path->GetPiece((side + count / 2) % count);
        PlaceOnPiece(*level, level->GetPlayer(), (side + count / 2) % count);
        level->Update();
        ASSERT_EQ(level->GetPathHint(0), away);
        VECTOR3 along = piece->end - piece->start;
        Vec3Normalize(&along, &along);
        Double(level->GetPlayer())->Place(piece->start + along * 2.0f + c.out * c.beyond, 0.0f);
        level->Update();
        const CPLine* found = c.found ? piece : away;
        EXPECT_EQ(level->GetPathHint(0), found);
        EXPECT_NEAR(level->GetTrackDirection(), before(found)->angle, 1e-6f);
    }
}

TEST_F(RaceUpdateTest, OpponentsAreDrawnInOrderThenThePlayerOnce)
{
    WriteModel("zil_130__enemy", "model=box.x\ndescription=car.xml\n");
    for (int rollingMode = 0; rollingMode < 2; ++rollingMode) {
        SCOPED_TRACE(rollingMode);
        rolling = rollingMode;
        CPLevel* level = StartLevel(RingLevel(3));
        std::vector<const IPParticipant*> drawn;
        std::vector<const IPParticipant*> expected(level->GetParticipants().begin(), level->GetParticipants().end());
        if (!rollingMode)
            expected.push_back(level->GetPlayer());
        ASSERT_EQ(expected.size(), 4u) << "in rolling mode the player is the last of the participants";
        EXPECT_EQ(expected.back(), level->GetPlayer());
        for (const IPParticipant* p : expected)
            Double(const_cast<IPParticipant*>(p))->log = &drawn;
        level->Update();
        EXPECT_EQ(drawn, expected);
        // Rolling mode steps the player as an opponent, on the frame time.
        EXPECT_EQ(Double(level->GetPlayer())->steps, (std::vector<float>{kFrame}));
    }
    rolling = 0;
}

TEST_F(RaceUpdateTest, TheDemonstrationCameraSwitchesSetsAndViewsNowAndThen)
{
    WriteModel("zil_130__enemy", "model=box.x\ndescription=car.xml\n");
    rolling = 1;
    CPLevel* level = StartLevel(RingLevel());
    SeedRand(7);
    std::set<int32_t> sets, views;
    int changes = 0;
    int32_t lastSet = level->GetCameraSet(), lastView = level->GetRollingView();
    const int frames = 60 * 60;
    for (int i = 0; i < frames; ++i) {
        level->Update();
        sets.insert(level->GetCameraSet());
        views.insert(level->GetRollingView());
        if (level->GetCameraSet() != lastSet || level->GetRollingView() != lastView) {
            ++changes;
            if (level->GetRollingView() != lastView) {
                EXPECT_LT(level->GetRealTimeAccumulator(), 0.5f) << "a new view starts its clock";
            }
        }
        lastSet = level->GetCameraSet();
        lastView = level->GetRollingView();
    }
    EXPECT_EQ(sets, (std::set<int32_t>{0, 1})) << "the fixed view never comes up";
    EXPECT_EQ(views, (std::set<int32_t>{0, 1, 2}));
    EXPECT_GT(changes, 5);
    EXPECT_LE(changes, int(float(frames) * kFrame / 1.5f));
    rolling = 0;
}

} // namespace
