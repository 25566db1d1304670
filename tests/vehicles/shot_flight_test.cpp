// Shots in flight: the launch turns a shot onto its direction; bullets fly
// their range at their speed, pass through their shooter and hit what lies
// in their path; rockets explode where they meet the road, at the end of
// their range, or where their arc comes down; bursts damage what stands
// near them.
#include <cmath>

#include "ShotFixture.h"
#include "race/Level.h"

using namespace shot_test;

namespace
{

void ExpectNear(const VECTOR3& a, const VECTOR3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

constexpr float kFrame = 1.0f / 60.0f;

} // namespace

TEST(ShotLaunch, TheOrientationTurnsMinusYOntoTheDirection)
{
    const VECTOR3 directions[] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0.3f, -0.4f, 0.866f},
                                  {-2, 5, 1}, {0, 1, 0}, {0, 1e-4f, 0}};
    for (const VECTOR3& d : directions) {
        SCOPED_TRACE(::testing::Message() << d.x << " " << d.y << " " << d.z);
        QUATERNION q;
        ASSERT_TRUE(ShotOrientation(d, q));
        VECTOR3 unit = d;
        Vec3Normalize(&unit, &d);
        ExpectNear(ForwardDirection(q), unit, 1e-5f);
        EXPECT_NEAR(QuaternionLength(&q), 1.0f, 1e-5f);
    }
    QUATERNION identity;
    ASSERT_TRUE(ShotOrientation(VECTOR3(0, -3, 0), identity));
    EXPECT_TRUE(QuaternionIsIdentity(&identity)) << "along -y nothing turns";
    // No direction, or none that is a number: the shot keeps its turn.
    QUATERNION kept(0.1f, 0.2f, 0.3f, 0.9f);
    EXPECT_FALSE(ShotOrientation(VECTOR3(0, 0, 0), kept));
    EXPECT_FALSE(ShotOrientation(VECTOR3(NAN, 0, 1), kept));
    EXPECT_EQ(kept.w, 0.9f);
}

TEST_F(ShotTest, ABulletFliesItsRangeAtItsSpeedAndIsOver)
{
    LoadShots("tracer;bullet;60;10;1;sparks;none;none\n");
    CPShot* shot = shots->FireShot("tracer", VECTOR3(0, 0, 5), VECTOR3(0, 0, 2), -1.0f, nullptr);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shots->GetLiveCount(), 1u);
    ExpectNear(ForwardDirection(shot->GetOrientation()), VECTOR3(0, 0, 1), 1e-5f);
    Frame(0.1f);
    ExpectNear(shot->GetPosition(), VECTOR3(0, 0, 11), 1e-4f);
    EXPECT_EQ(shots->GetLiveCount(), 1u);
    Frame(0.0f); // a paused game moves nothing
    ExpectNear(shot->GetPosition(), VECTOR3(0, 0, 11), 1e-4f);
    Frame(0.1f); // 6 more would pass the range of 10
    EXPECT_EQ(shots->GetLiveCount(), 0u);
    EXPECT_EQ(shots->GetPoolSize("tracer"), 2u) << "the spent bullet waits in its pool";
    // A bullet without a direction goes nowhere.
    shots->FireShot("tracer", VECTOR3(0, 0, 5), VECTOR3(0, 0, 0), -1.0f, nullptr);
    Frame(kFrame);
    EXPECT_EQ(shots->GetLiveCount(), 0u);
}

TEST_F(ShotTest, ABulletPassesItsShooterAndHitsTheFirstThingInItsPath)
{
    CPLevel* level = LoadShotLevel();
    LoadShots("tracer;bullet;600;100;1;sparks;none;none\n");
    AddProbe("sparks");
    // From inside the player's box towards the opponent 30 units up y.
    IPParticipant* opponent = level->GetParticipants().at(0);
    shots->FireShot("tracer", VECTOR3(0, 0, 0.5f), VECTOR3(0, 1, 0), -1.0f, level->GetPlayer());
    Frame(kFrame); // 10 units
    EXPECT_TRUE(fired.empty());
    Frame(kFrame);
    Frame(kFrame);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].name, "sparks");
    ExpectNear(fired[0].position, VECTOR3(0, 29, 0.5f), 1e-3f);
    // Back out of the face it crossed.
    ExpectNear(fired[0].direction, VECTOR3(0, -1, 0), 1e-5f);
    EXPECT_EQ(fired[0].value, -1.0f);
    EXPECT_EQ(shots->GetLiveCount(), 0u);
    (void)opponent;

    // Fired from outside, the player's own car stops it.
    fired.clear();
    shots->FireShot("tracer", VECTOR3(0, -5, 0.5f), VECTOR3(0, 1, 0), -1.0f, nullptr);
    Frame(kFrame);
    ASSERT_EQ(fired.size(), 1u);
    ExpectNear(fired[0].position, VECTOR3(0, -1, 0.5f), 1e-3f);
}

TEST_F(ShotTest, ABulletsHitDamagesTheObjectByTheWeaponsDamageTimesItsOwn)
{
    CPLevel* level = LoadShotLevel();
    std::vector<float> damage;
    CPGameObject* tree = level->GetLevelObjects().at(0);
    tree->SetEnemyController(new DamageRecorder(&damage));
    LoadShots("tracer;bullet;600;100;1.5;sparks;none;none\n");
    shots->FireShot("tracer", VECTOR3(5, 0, 0.5f), VECTOR3(1, 0, 0), 8.0f, nullptr);
    Frame(kFrame);
    shots->FireShot("tracer", VECTOR3(5, 0, 0.5f), VECTOR3(1, 0, 0), -1.0f, nullptr);
    Frame(kFrame);
    EXPECT_EQ(damage, (std::vector<float>{12.0f, 1.5f})) << "a value times the damage; without one, the damage";
    EXPECT_NE(m_reports.find("no shot \"sparks\" is known"), std::string::npos) << "its missing hit shot, once";
}

TEST_F(ShotTest, ARocketExplodesOnTheRoadWithItsDamage)
{
    LoadShotLevel();
    LoadShots("rocket;rocket;30;250;2;boom;none;none\n");
    AddProbe("boom");
    shots->FireShot("rocket", VECTOR3(50, 50, 5), VECTOR3(0, 0, -1), 10.0f, nullptr);
    for (int i = 0; i < 20 && fired.empty(); ++i)
        Frame(kFrame);
    ASSERT_EQ(fired.size(), 1u);
    ExpectNear(fired[0].position, VECTOR3(50, 50, 0), 1e-3f);
    ExpectNear(fired[0].direction, VECTOR3(0, 0, 1), 1e-5f); // the road's face
    EXPECT_EQ(fired[0].value, 20.0f) << "the explosion carries the rocket's damage";
    EXPECT_EQ(shots->GetLiveCount(), 0u);
}

TEST_F(ShotTest, ALobbedRocketComesDownWhereItsArcEndsAndALevelOneAtItsRange)
{
    LoadShotLevel();
    LoadShots("rocket;rocket;17;250;1;boom;none;none\nshort;rocket;40;30;1;boom;none;none\n");
    AddProbe("boom");
    // At 45 degrees and 17 a second the arc spans 17 * 17 / 9.8 = 29.5.
    shots->FireShot("rocket", VECTOR3(-100, -100, 0.01f), VECTOR3(1, 0, 1), -1.0f, nullptr);
    for (int i = 0; i < 600 && fired.empty(); ++i)
        Frame(kFrame);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].position.x, -100.0f + 289.0f / 9.8f, 0.5f);
    EXPECT_NEAR(fired[0].position.z, 0.0f, 1e-3f);
    EXPECT_EQ(fired[0].value, -1.0f) << "launched without a value, the explosion keeps its own";

    // Flat, the rocket flies straight and explodes in the air at its range.
    fired.clear();
    shots->FireShot("short", VECTOR3(-100, 100, 5), VECTOR3(1, 0, 0), -1.0f, nullptr);
    for (int i = 0; i < 600 && fired.empty(); ++i)
        Frame(kFrame);
    ASSERT_EQ(fired.size(), 1u);
    ExpectNear(fired[0].position, VECTOR3(-70, 100, 5), 1e-3f);
    ExpectNear(fired[0].direction, VECTOR3(-1, 0, 0), 1e-5f);
}

TEST_F(ShotTest, ABurstDamagesWhatStandsWithinItsRadiusOnce)
{
    CPLevel* level = LoadShotLevel();
    std::vector<float> damage;
    level->GetLevelObjects().at(0)->SetEnemyController(new DamageRecorder(&damage));
    LoadShots("boom;burst;smoke;4;3;20;none\nsmall;burst;smoke;4;0.5;20;none\n");
    shots->FireShot("boom", VECTOR3(10, 3, 0), VECTOR3(), -1.0f, nullptr);
    shots->FireShot("boom", VECTOR3(10, 3, 0), VECTOR3(), 7.0f, nullptr);
    shots->FireShot("small", VECTOR3(10, 3, 0), VECTOR3(), -1.0f, nullptr);
    EXPECT_EQ(damage, (std::vector<float>{20.0f, 7.0f})) << "the tree's box lies 2 from the centre";
    EXPECT_EQ(shots->GetLiveCount(), 3u);
    Frame(kFrame);
    EXPECT_EQ(shots->GetLiveCount(), 0u) << "a burst is over once it went off";
    EXPECT_EQ(damage.size(), 2u);
}
