// Respawn on the ring level: what makes a participant respawn (off the
// road, tipped, falling, stuck, a crash that lasted), where it lands (the
// nearest piece of the centre path, facing the driving direction, clear of
// the other cars and the camera target), what blocks it, the camera
// target's fade, and the particle bursts of crashes and weapon fire.
#include "ParticipantFixture.h"

#include "physics/CarHook.h"
#include "physics/PhysicData.h"
#include "race/Camera.h"
#include "render/Render.h"

using namespace participant_test;

namespace
{
constexpr float kDegree = 0.017453292f;

// The heading on the ground of the participant's forward (-y) axis, in
// degrees from +x.
float HeadingDegrees(const CPGameObject& object)
{
    MATRIX m;
    MatrixRotationQuaternion(&m, &object.GetOrientation());
    return std::atan2(-m._22, -m._21) / kDegree;
}

// The difference of two headings in degrees, within -180..180.
float AngleBetween(float a, float b) { return std::remainder(a - b, 360.0f); }

// The turn of a car lying rolled by `roll` about its forward axis, heading
// the way given.
QUATERNION Rolled(float headingDegrees, float roll)
{
    QUATERNION turn, tilt, q;
    const VECTOR3 forward(0.0f, 1.0f, 0.0f);
    QuaternionRotationAxis(&tilt, &forward, roll);
    turn = level_test::FacingHeading(headingDegrees);
    QuaternionMultiply(&q, &tilt, &turn);
    return q;
}

class SpawnTest : public ParticipantTest
{
protected:
    // Whether the participant was put back just now (in this frame's
    // update, which counts the second's cooldown down by a frame).
    static bool Respawned(const CPPlayer* p) { return p->GetRespawnCooldown() > 1.0f - 1.5f * kFrame; }
    // The fade level of the renderer, 1 showing the picture.
    static float Fade() { return GetRender()->GetFadeLevel() / float(CPRender::kFadeMaximum); }
    // The opponent placed on the road at the angle, standing, settled.
    CPPlayer* Settled(size_t index, float degrees)
    {
        CPPlayer* opponent = Opponent(index);
        Place(opponent, OnRing(kRadius, degrees, 0.8f), degrees + 90.0f);
        return opponent;
    }
};
} // namespace

TEST_F(SpawnTest, TiltedFallingOrStuckCarsRespawnAndOthersDoNot)
{
    ASSERT_NE(LoadRing(1), nullptr);
    CPPlayer* car = Settled(0, 45.0f);
    Seconds(0.5f);
    const VECTOR3 at = car->GetPosition();

    // Lying tilted on the road: beyond 85 degrees it is put back; a car
    // exactly on its side counts as tipped too.
    struct Tilt {
        float roll;
        bool respawns;
    } tilts[] = {{1.5f, true}, {1.45f, false}, {-1.5f, true}, {1.5707964f, true}, {3.1f, true}, {0.2f, false}};
    for (const Tilt& t : tilts) {
        SCOPED_TRACE(t.roll);
        car->SetOrientation(Rolled(135.0f, t.roll));
        car->UpdateTransform();
        car->Spawn(false);
        EXPECT_EQ(Respawned(car), t.respawns);
        Place(car, at, 135.0f);
        Seconds(1.1f); // the respawn's cooldown ends
    }

    // Falling steeply and fast, high over the road.
    struct Fall {
        VECTOR3 velocity;
        bool respawns;
    } falls[] = {{{1, 1, -6}, true}, {{5, 5, -6}, false}, {{1, 1, -4}, false}, {{0, 0, 6}, false}};
    for (const Fall& f : falls) {
        SCOPED_TRACE(std::to_string(f.velocity.x) + " " + std::to_string(f.velocity.z));
        Place(car, at + VECTOR3(0.0f, 0.0f, 30.0f), 135.0f);
        Body(car)->SetLinearVelocity(f.velocity);
        physics->Update();
        car->Spawn(false);
        EXPECT_EQ(Respawned(car), f.respawns);
        Place(car, at, 135.0f);
        Seconds(1.1f);
    }
}

TEST_F(SpawnTest, AnOpponentStandingStillIsStuckOnlyWhileRespawnsAreDue)
{
    CPLevel* level = LoadRing(1);
    ASSERT_NE(level, nullptr);
    CPPlayer* car = Settled(0, 45.0f);
    // Right after someone else's respawn nobody counts as stuck.
    for (int i = 0; i < int(2.5f / kFrame); ++i) {
        level->SetRespawnTimer(0.0f);
        Frame();
    }
    EXPECT_EQ(car->GetRespawnCooldown(), 0.0f);
    EXPECT_TRUE(RunUntil(2.5f, [&] { return car->GetRespawnCooldown() > 0.0f; }));
    EXPECT_LT(level->GetRespawnTimer(), 0.1f) << "a respawn sets the timer back";

    // The player is never stuck: it follows the path.
    CPPlayer* player = Player();
    Seconds(5.0f);
    EXPECT_LE(player->GetRespawnCooldown(), 0.0f);
    // Locked, or within a second of a respawn, nothing puts it back.
    player->SetLocked(true);
    player->Spawn(true);
    EXPECT_LE(player->GetRespawnCooldown(), 0.0f);
    player->SetLocked(false);
    player->Spawn(true);
    EXPECT_TRUE(Respawned(player));
    Frame();
    const VECTOR3 there = player->GetPosition();
    player->Spawn(true);
    EXPECT_EQ(player->GetPosition(), there) << "within its cooldown";
}

// A script takes an opponent out of the race by hiding it and taking its
// body out of the world: nothing puts it back on the road.
TEST_F(SpawnTest, AnOpponentTakenOutOfTheRaceStaysOut)
{
    CPLevel* level = LoadRing(1);
    ASSERT_NE(level, nullptr);
    CPPlayer* car = Settled(0, 45.0f);
    car->SetVisible(0);
    RemovePhysicsObject(car->GetPhysicData());
    const VECTOR3 there = car->GetPosition();
    car->Spawn(true);
    Seconds(4.0f); // long enough to count as stuck
    EXPECT_EQ(car->GetPosition(), there);
    EXPECT_LE(car->GetRespawnCooldown(), 0.0f) << "never respawned";
}

TEST_F(SpawnTest, ACarDrivenOffTheRoadLandsOnTheNearestPieceFacingTheWayAndClearOfTheCameraTarget)
{
    CPLevel* level = LoadRing(1);
    ASSERT_NE(level, nullptr);
    CPSpline* path = level->GetCentrePath();
    CPPlayer* player = Player();
    CPPlayer* car = Opponent(0);

    // The opponent heads out across the road at 90 degrees; the player,
    // the camera target, stands on the centre path where it will land.
    Place(car, OnRing(kRadius, 90.0f, 0.8f), 90.0f);
    CPLine* landing = nullptr;
    float radius = 40.0f;
    path->FindNearestSegment(OnRing(kRadius + 20.0f, 90.0f), radius, 0, landing);
    ASSERT_NE(landing, nullptr);
    Place(player, landing->start + VECTOR3(0.0f, 0.0f, 0.8f), 180.0f);
    Seconds(0.5f);
    car->SetControls(1.0f, 0.0f);
    float farthest = 0.0f;
    ASSERT_TRUE(RunUntil(6.0f, [&] {
        farthest = std::max(farthest, std::hypot(car->GetPosition().x - kRingCentre.x,
                                                 car->GetPosition().y - kRingCentre.y));
        return car->GetRespawnCooldown() > 0.0f;
    })) << "never put back";
    EXPECT_GT(farthest, kRadius + kRoadHalfWidth) << "it left the road first";
    // Back on the piece it left the road by, 3 above, heading along the
    // ring's order (counter-clockwise: -x at 90 degrees), not on the player.
    CPLine* now = nullptr;
    radius = 40.0f;
    path->FindNearestSegment(car->GetPosition(), radius, 0, now);
    EXPECT_LE(std::abs(path->IndexOf(now) - path->IndexOf(landing)), 1);
    EXPECT_NEAR(car->GetPosition().z, landing->centre.z + 3.0f, 0.1f);
    EXPECT_NEAR(AngleBetween(HeadingDegrees(*car), 180.0f), 0.0f, 8.0f);
    EXPECT_FALSE(player->GetBoundsBox().IntersectsSphere(car->GetPosition() - VECTOR3(0.0f, 0.0f, 3.0f), 5.0f))
        << "the candidates beside the player are passed";
    const VECTOR3 still = Body(car)->GetLinearVelocity();
    EXPECT_EQ(still.x * still.x + still.y * still.y + still.z * still.z, 0.0f) << "at rest";
    Seconds(1.5f);
    EXPECT_LT(car->GetPosition().z, 1.5f) << "it dropped onto the road";
    EXPECT_NEAR(AngleBetween(HeadingDegrees(*car), 180.0f), 0.0f, 10.0f);
    EXPECT_LT(car->GetTilt(), 0.3f);
}

TEST_F(SpawnTest, TheCameraTargetsRespawnFadesOutAndInAndTurnsTheCamera)
{
    CPLevel* level = LoadRing();
    ASSERT_NE(level, nullptr);
    CPPlayer* player = Player();
    Seconds(0.5f);
    // Put back from a little beside the path at 30 degrees: the camera
    // turns to the way the ring runs there.
    Place(player, OnRing(kRadius + 5.0f, 30.0f, 0.8f), 300.0f);
    player->Spawn(true);
    ASSERT_TRUE(Respawned(player));
    EXPECT_NEAR(AngleBetween(HeadingDegrees(*player), 120.0f), 0.0f, 8.0f);
    EXPECT_NEAR(AngleBetween(level->GetCamera()->GetYaw() / kDegree, 120.0f), 0.0f, 8.0f);
    ASSERT_TRUE(player->IsFadingOut());

    // Out within 0.1 s, in within 0.4 s more, drawn frame by frame.
    g_DeltaTime = kFrame;
    float darkest = 1.0f;
    int frames = 0;
    while ((player->IsFadingOut() || player->IsFadingIn()) && frames < 200) {
        player->Render(level->GetCamera()->GetMainView());
        darkest = std::min(darkest, Fade());
        if (frames == 5) {
            EXPECT_NEAR(Fade(), 0.5f, 0.01f) << "half way out";
        }
        ++frames;
    }
    EXPECT_EQ(darkest, 0.0f);
    EXPECT_EQ(Fade(), 1.0f);
    EXPECT_NEAR(float(frames) * kFrame, 0.5f, 3.0f * kFrame);

}

TEST_F(SpawnTest, CrashesThrowDebrisWithinTheFramesBudgetAndEndAfterAWhile)
{
    ASSERT_NE(LoadRing(), nullptr);
    CPPlayer* player = Player();
    Seconds(0.5f);

    // Forty debris requests a frame for everyone: 30, then 10; every second
    // one raises dust as well.
    g_PerFrameCount = 0;
    const size_t debris = Particles("derbis"), dust = Particles("pil_");
    CPPlayer::SpawnDebris(VECTOR3(1, 2, 3), VECTOR3(0, 0, 1), VECTOR3(0, 5, 0), 30);
    EXPECT_EQ(Particles("derbis") - debris, 30u);
    EXPECT_EQ(Particles("pil_") - dust, 15u);
    CPPlayer::SpawnDebris(VECTOR3(1, 2, 3), VECTOR3(0, 0, 1), VECTOR3(0, 5, 0), 30);
    EXPECT_EQ(Particles("derbis") - debris, 40u);
    EXPECT_EQ(Particles("pil_") - dust, 20u);
    CPPlayer::SpawnDebris(VECTOR3(1, 2, 3), VECTOR3(0, 0, 1), VECTOR3(0, 5, 0), 5);
    EXPECT_EQ(Particles("derbis") - debris, 40u);

    // A shell case from a weapon.
    const size_t shells = Particles("gilze");
    CPPlayer::SpawnShellCases(player);
    CPPlayer::SpawnShellCases(nullptr);
    EXPECT_EQ(Particles("gilze") - shells, 1u);

    // A crashed car at speed throws debris each frame; the crash ends by
    // itself once the car's crash clock reaches (0.4 + 0.05 x level) x 3
    // for the player, and (0.4 + 0.05 x level) x 5 at the hardest level,
    // where the car rolls over and is put back.
    player->SetControls(1.0f, 0.0f);
    Seconds(1.0f);
    GetCarHook().Crash(player);
    ASSERT_TRUE(player->IsCarCrashed());
    const size_t before = Particles("derbis");
    Frame();
    EXPECT_GT(Particles("derbis"), before);
    struct Difficulty {
        int level;
        float lasts;
        bool putBack;
    } difficulties[] = {{1, 1.35f, false}, {3, 2.25f, true}};
    for (const Difficulty& d : difficulties) {
        SCOPED_TRACE(d.level);
        cam_speed = d.level;
        GetCarHook().Crash(player);
        ASSERT_TRUE(player->IsCarCrashed());
        float lasted = 0.0f;
        ASSERT_TRUE(RunUntil(5.0f, [&] {
            if (!player->IsCarCrashed())
                return true;
            lasted = player->GetTimeSinceCrash();
            return false;
        }));
        EXPECT_NEAR(lasted, d.lasts, 2.0f / 60.0f);
        // (At the hardest level the roll-over may put it back first.)
        EXPECT_EQ(player->GetRespawnCooldown() > 0.0f, d.putBack) << player->GetRespawnCooldown();
        Seconds(1.1f);
    }
}
