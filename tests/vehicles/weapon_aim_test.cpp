// Aiming and hitting: the weapon turns to its aim (the rocket launcher
// raised onto its high arc), the slots step past empty ones, a shot that
// hits a participant raises its damage by the ruled amount, flames burn
// what they touched every 0.2 s, and a dead participant does nothing.
#include <cmath>

#include "WeaponFixture.h"
#include "core/GlobalTimer.h"
#include "vehicles/ShotKinds.h"

using namespace weapon_test;

namespace
{
VECTOR3 Forward(const CPGameObject& object)
{
    const VECTOR3 minusY(0, -1, 0);
    VECTOR3 out;
    Vec3TransformNormal(&out, &minusY, &object.GetWorldMatrix());
    return out;
}
} // namespace

TEST_F(WeaponTest, TheWeaponTurnsToItsAimAndFlies)
{
    CPPlayer* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    CPGameObject* weapon = player->GetWeapons().GetWeapon();
    ASSERT_NE(weapon, nullptr);
    const VECTOR3 p = player->GetPosition();
    // The car faces +y; aims ahead, to its left (-x), right (+x) and behind.
    const VECTOR3 aims[] = {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-0.2f, -1, 0}};
    for (const VECTOR3& a : aims) {
        SCOPED_TRACE(::testing::Message() << a.x << " " << a.y);
        fired.clear();
        FireOnce(player, p + a * 40.0f + VECTOR3(0, 0, 3));
        VECTOR3 unit(a.x, a.y, 0);
        Vec3Normalize(&unit, &unit);
        const VECTOR3 f = Forward(*weapon);
        EXPECT_NEAR(f.x, unit.x, 0.02f);
        EXPECT_NEAR(f.y, unit.y, 0.02f);
        ASSERT_EQ(fired.size(), 1u);
        // The shot flies level at an aim without a body.
        EXPECT_NEAR(fired[0].direction.x, unit.x, 0.05f);
        EXPECT_NEAR(fired[0].direction.y, unit.y, 0.05f);
        EXPECT_EQ(fired[0].direction.z, 0.0f);
    }
    // An aimed object with a body sets the height.
    IPParticipant* opponent = Level()->GetParticipants().at(0);
    fired.clear();
    FireOnce(player, opponent->GetPosition() + VECTOR3(0, 0, 50), opponent);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_LT(std::fabs(fired[0].direction.z), 0.2f) << "towards the car's middle, not the point above it";
}

TEST_F(WeaponTest, TheRocketLauncherRaisesItsRocketOntoTheHighArc)
{
    SetWeapons({Weapon("rlauncher", 1, 25.0f, 6, 1000.0f)});
    CPPlayer* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    CPGameObject* launcher = player->GetWeapons().GetWeapon();
    ASSERT_NE(launcher, nullptr);
    // 17 units away across the ground from the launcher's base.
    const MATRIX& base = launcher->GetWorldMatrix();
    FireOnce(player, VECTOR3(base._41, base._42 + 17.0f, 0.0f));
    const float e = 1.5707964f - std::asin(0.5766f) / 2.0f;
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].direction.z, std::sin(e), 2e-3f);
    EXPECT_NEAR(fired[0].direction.y, std::cos(e), 2e-3f);
    EXPECT_NEAR(Forward(*launcher).z, std::sin(e), 2e-3f) << "the launcher is raised as its rocket";

    // A rocket of 17 a second launched so comes down at the aim.
    auto rocket = std::make_unique<CPRocketShot>("rocket1");
    rocket->SetParams({"17", "250", "1", "none", "none", "none"});
    const VECTOR3 start = fired[0].position;
    rocket->Launch(start, fired[0].direction, -1.0f, player);
    g_DeltaTime = 1.0f / 240.0f;
    const float groundZ = start.z;
    for (int i = 0; i < 2400 && rocket->GetPosition().z >= groundZ - 1e-3f; ++i)
        if (!rocket->Update())
            break;
    EXPECT_NEAR(rocket->GetPosition().y - start.y, 17.0f, 0.6f);
}

TEST_F(WeaponTest, SlotsStepPastEmptyNamesAndFireNeedsOne)
{
    SetWeapons({Weapon("mgun", 1, 2.0f, 10, 10.0f)});
    CarSetup setup = gameData->GetCommittedSetup();
    setup.weapon1 = "mgun";
    setup.weapon2.clear();
    setup.weapon3 = "shotgun";
    gameData->CopyCarSetup(setup);
    gameData->CommitPlayerRecord();
    ASSERT_NE(LoadRing(), nullptr);
    CPWeaponSet& weapons = Player()->GetWeapons();
    weapons.SetSlot(2);
    EXPECT_TRUE(weapons.StepSlot(+1));
    EXPECT_EQ(weapons.GetSlot(), 0);
    EXPECT_TRUE(weapons.StepSlot(+1));
    EXPECT_EQ(weapons.GetSlot(), 2);
    EXPECT_TRUE(weapons.StepSlot(-1));
    EXPECT_EQ(weapons.GetSlot(), 0);
    setup.weapon1.clear();
    setup.weapon2 = "mgun";
    setup.weapon3.clear();
    gameData->CopyCarSetup(setup);
    gameData->CommitPlayerRecord();
    weapons.SetSlot(1);
    EXPECT_FALSE(weapons.StepSlot(+1)) << "the only weapon stays";
    gameData->CopyCarSetup(CarSetup());
    gameData->CommitPlayerRecord();
    EXPECT_TRUE(weapons.StepSlot(-1));
    EXPECT_EQ(weapons.GetSlot(), -1);
    weapons.SetFire(true);
    EXPECT_FALSE(weapons.IsFiring()) << "without a slot nothing fires";
}

TEST_F(WeaponTest, AShotThatHitsAParticipantRaisesItsDamageByTheRuledAmount)
{
    // The coefficients of DATA\coeff.dat: reserve, damage, bonus, time.
    WriteFile("DATA/coeff.dat", Text("1\n1.5\n1\n1\n"));
    cam_speed = 0;
    gameData->LoadCoefficients();
    ASSERT_EQ(gameData->GetDamageCoefficient(), 1.5f);
    ASSERT_NE(LoadRing(2), nullptr);
    const std::string bolt = "bolt;bullet;600;100;2;none;none;none\n";
    shotManager->LoadPrototypes(bolt.data(), bolt.size(), "shots.txt");
    CPPlayer* player = Player();
    CPPlayer* opponent = Opponent(0);
    ASSERT_NE(opponent, nullptr);

    // An opponent takes the value times the shot's damage.
    const VECTOR3 target = opponent->GetPickBox().centre;
    shotManager->FireShot("bolt", target + VECTOR3(0, -20, 0), VECTOR3(0, 1, 0), 5.0f, nullptr);
    g_DeltaTime = 1.0f / 60.0f;
    shotManager->Step(nullptr);
    shotManager->Step(nullptr);
    EXPECT_FLOAT_EQ(opponent->GetDamage(), 10.0f);

    // The player: times the difficulty's damage coefficient, less its
    // armour's share (steel, 0.25).
    const VECTOR3 centre = player->GetPickBox().centre;
    shotManager->FireShot("bolt", centre + VECTOR3(-20, 0, 0), VECTOR3(1, 0, 0), 5.0f, nullptr);
    shotManager->Step(nullptr);
    shotManager->Step(nullptr);
    EXPECT_FLOAT_EQ(player->GetDamage(), 10.0f * 1.5f * 0.75f);

    // Damage stops at 100, which wrecks.
    for (int i = 0; i < 12; ++i) {
        shotManager->FireShot("bolt", target + VECTOR3(0, -20, 0), VECTOR3(0, 1, 0), 5.0f, nullptr);
        shotManager->Step(nullptr);
        shotManager->Step(nullptr);
    }
    EXPECT_EQ(opponent->GetDamage(), 100.0f);
    EXPECT_TRUE(opponent->IsWrecked());
}

TEST_F(WeaponTest, FlamesBurnWhatTheyTouchedEveryFifthOfASecond)
{
    SetWeapons({Weapon("firethrower", 1, 3.0f, 600, 1000.0f)});
    CPPlayer* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    CPPlayer* opponent = Opponent(0);
    CPWeaponSet& weapons = player->GetWeapons();

    // A flame particle whose step ends in the opponent makes it a victim and dies.
    Particle flame;
    flame.previousPosition = opponent->GetPickBox().centre + VECTOR3(0, -3, 0);
    flame.position = opponent->GetPickBox().centre;
    CPWeaponSet::FlameParticleHit(player, &flame);
    EXPECT_EQ(flame.age, kParticleKillAge);
    EXPECT_EQ(weapons.GetFlameVictimCount(), 1u);
    // One far from everything touches nothing and flies on.
    Particle stray;
    stray.previousPosition = VECTOR3(0, 0, 50);
    stray.position = VECTOR3(0, 1, 50);
    CPWeaponSet::FlameParticleHit(player, &stray);
    EXPECT_EQ(stray.age, 0.0f);

    // The next fire step burns the victim once and forgets it.
    g_DeltaTime = 0.05f;
    player->FireAt(Ahead(10.0f), nullptr);
    EXPECT_FLOAT_EQ(opponent->GetDamage(), 3.0f);
    EXPECT_FLOAT_EQ(weapons.GetFlameTimer(), 0.15f);
    EXPECT_EQ(weapons.GetFlameVictimCount(), 0u);
    CPWeaponSet::FlameParticleHit(player, &flame);
    player->FireAt(Ahead(10.0f), nullptr);
    EXPECT_FLOAT_EQ(opponent->GetDamage(), 3.0f) << "not before the fifth of a second is up";
    // Without victims the clock still runs and the list is emptied.
    for (int i = 0; i < 3; ++i)
        player->FireAt(Ahead(10.0f), nullptr);
    EXPECT_NEAR(weapons.GetFlameTimer(), 0.15f, 1e-5f);
    EXPECT_EQ(weapons.GetFlameVictimCount(), 0u);
    EXPECT_FLOAT_EQ(opponent->GetDamage(), 3.0f);
}

TEST_F(WeaponTest, ADeadParticipantNeitherMountsNorFires)
{
    CPPlayer* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    player->AddDamage(1000.0f);
    ASSERT_TRUE(player->IsDead());
    CPWeaponSet& weapons = player->GetWeapons();
    CPGameObject* weapon = weapons.GetWeapon();
    FireOnce(player, Ahead(20.0f));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(weapons.GetAmmunition(0), 1.0f);
    weapons.SetSlot(-1);
    player->MountWeapon();
    EXPECT_EQ(weapons.GetWeapon(), weapon) << "nothing changes";
}
