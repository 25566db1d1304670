// Firing: every shot is paid for from the slot's load and the weapon is
// blocked once the load cannot pay for another; the cooldown counts down
// from the last shot; each kind fires its shot from its flares, whose flash
// goes out soon after.
#include <cmath>

#include "WeaponFixture.h"

using namespace weapon_test;

TEST_F(WeaponTest, ShotsArePaidFromTheLoadUntilItCannotPayForAnother)
{
    const struct
    {
        const char* what;
        int32_t pellets;
        int32_t perLoad;
        float rate;
        int shots; // that leave out of twelve tries
    } cases[] = {
        {"cost 0.1: ten shots", 1, 10, 1000.0f, 10},
        {"cost 0.25: four shots", 1, 4, 1000.0f, 4},
        {"two pellets of a load of 5: two shots", 2, 5, 1000.0f, 2},
        {"no load", 1, 0, 1000.0f, 0},
        {"no pellets", 0, 10, 1000.0f, 0},
        {"no rate", 1, 10, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetWeapons({Weapon("mgun", c.pellets, 2.0f, c.perLoad, c.rate)});
        CPPlayer* player = ArmedPlayer();
        ASSERT_NE(player, nullptr);
        fired.clear();
        CPWeaponSet& weapons = player->GetWeapons();
        int lastPaid = -1;
        for (int i = 0; i < 12; ++i) {
            const size_t before = fired.size();
            FireOnce(player, Ahead(20.0f));
            if (fired.size() > before)
                lastPaid = i;
            if (i + 1 == c.shots) {
                EXPECT_TRUE(weapons.IsBlocked()) << "the last paid shot blocks in the same step";
            }
        }
        EXPECT_EQ(fired.size(), size_t(c.shots));
        EXPECT_EQ(lastPaid, c.shots - 1);
        EXPECT_TRUE(weapons.IsBlocked());
        // What the shots did not use stays; a weapon that cannot fire uses nothing.
        const float cost = c.perLoad > 0 ? float(c.pellets) / float(c.perLoad) : 0.0f;
        EXPECT_NEAR(weapons.GetAmmunition(0), 1.0f - float(c.shots) * cost, 1e-4f);
        DeleteLevel();
    }
}

TEST_F(WeaponTest, AShotThatCannotBePaidLeavesLoadAndCooldownAndBlocks)
{
    SetWeapons({Weapon("mgun", 1, 2.0f, 4, 2.0f)});
    CPPlayer* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    CPWeaponSet& weapons = player->GetWeapons();
    EXPECT_EQ(weapons.GetCooldown(), -1.0f) << "a new weapon may fire at once";
    weapons.SetAmmunition(0, 0.2f);
    (void)Inbox("gamemenu");
    player->FireAt(Ahead(20.0f), nullptr);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(weapons.GetAmmunition(0), 0.2f);
    EXPECT_EQ(weapons.GetCooldown(), -1.0f);
    EXPECT_TRUE(weapons.IsBlocked());
    EXPECT_EQ(Inbox("gamemenu"), std::vector<std::string>{"update_game_interface"});
    // Blocked, it neither fires nor reports again.
    player->FireAt(Ahead(20.0f), nullptr);
    EXPECT_TRUE(Inbox("gamemenu").empty());
    // Mounted again with a load that pays, it is free again.
    weapons.SetAmmunition(0, 1.0f);
    player->MountWeapon();
    EXPECT_FALSE(weapons.IsBlocked());
    weapons.SetAmmunition(0, 0.1f);
    player->MountWeapon();
    EXPECT_TRUE(weapons.IsBlocked()) << "a load that cannot pay keeps it blocked";
    weapons.SetFire(true);
    EXPECT_FALSE(weapons.IsFiring()) << "a blocked weapon cannot start firing";
}

TEST_F(WeaponTest, TheCooldownCountsDownFromEachShot)
{
    SetWeapons({Weapon("mgun", 1, 2.0f, 100, 2.0f)});
    CPPlayer* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    CPWeaponSet& weapons = player->GetWeapons();
    player->FireAt(Ahead(20.0f), nullptr);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_FLOAT_EQ(weapons.GetCooldown(), 0.5f);
    player->FireAt(Ahead(20.0f), nullptr);
    weapons.CountDown(0.25f);
    player->FireAt(Ahead(20.0f), nullptr);
    weapons.CountDown(0.25f); // exactly 0 is not yet below 0
    player->FireAt(Ahead(20.0f), nullptr);
    EXPECT_EQ(fired.size(), 1u);
    // The participant's own step counts it down.
    player->Update(0.05f);
    player->FireAt(Ahead(20.0f), nullptr);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_FLOAT_EQ(weapons.GetCooldown(), 0.5f);
    // Without the fire switch nothing leaves.
    weapons.SetFire(false);
    weapons.CountDown(1.0f);
    player->FireAt(Ahead(20.0f), nullptr);
    EXPECT_EQ(fired.size(), 2u);
}

// A shot's flash shows on its flare for a moment and goes out in the
// participant's step: a weapon that stops firing shows no flash.
TEST_F(WeaponTest, TheMuzzleFlashGoesOutAfterTheShot)
{
    SetWeapons({Weapon("mgun", 1, 2.0f, 100, 2.0f)});
    CPPlayer* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    CPWeaponSet& weapons = player->GetWeapons();
    player->FireAt(Ahead(20.0f), nullptr);
    ASSERT_EQ(fired.size(), 1u);
    CPGameObject* flare = weapons.GetFlare(weapons.GetFlareIndex());
    ASSERT_NE(flare, nullptr);
    EXPECT_TRUE(flare->IsVisible());
    EXPECT_TRUE(weapons.IsFlashing());
    weapons.CountDown(0.5f * CPWeaponSet::kFlashTime);
    EXPECT_TRUE(flare->IsVisible()) << "the flash lasts a moment";
    // The participant's own step puts it out.
    weapons.SetFire(false);
    player->Update(CPWeaponSet::kFlashTime);
    EXPECT_FALSE(weapons.IsFlashing());
    for (int32_t i = 0; i < CPWeaponSet::kFlareCount; ++i)
        EXPECT_FALSE(weapons.GetFlare(i)->IsVisible()) << "flare " << i;
    // Firing on, the next shot flashes on the next flare.
    weapons.SetFire(true);
    weapons.CountDown(1.0f);
    player->FireAt(Ahead(20.0f), nullptr);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_TRUE(weapons.GetFlare(weapons.GetFlareIndex())->IsVisible());
    EXPECT_NE(weapons.GetFlare(weapons.GetFlareIndex()), flare);
}

TEST_F(WeaponTest, EachKindFiresItsShotFromItsFlaresWithItsDamage)
{
    const struct
    {
        const char* weapon;
        const char* shot;
        size_t count;
    } kinds[] = {
        {"mgun", "trasser11", 1},   {"lgun2x", "trasser11", 1}, {"hmgun", "trasser12", 1},
        {"ssrlauncher", "srocket1", 1}, {"rlauncher", "rocket1", 1}, {"plasma", "plazma", 1},
        {"shotgun", "trasser13", 6},  {"gauss", "gauss1", 1},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.weapon);
        SetWeapons({Weapon(kind.weapon, int32_t(kind.count), 7.5f, 600, 1000.0f)});
        CPPlayer* player = ArmedPlayer();
        ASSERT_NE(player, nullptr);
        CPWeaponSet& weapons = player->GetWeapons();
        CPGameObject* weapon = weapons.GetWeapon();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon, player->FindChild(kind.weapon));
        EXPECT_TRUE(weapon->IsVisible());
        EXPECT_EQ(weapons.GetKind(), WeaponKindOf(kind.weapon));
        fired.clear();
        const size_t shells = Particles("gilze");
        FireOnce(player, Ahead(30.0f));
        ASSERT_EQ(fired.size(), kind.count);
        CPGameObject* flare = weapons.GetFlare(0);
        ASSERT_NE(flare, nullptr);
        EXPECT_EQ(flare, player->FindChild(std::string("flare_") + kind.weapon));
        EXPECT_TRUE(flare->IsVisible()) << "the flare the shot left from shows";
        for (const auto& shot : fired) {
            EXPECT_EQ(shot.name, kind.shot);
            EXPECT_EQ(shot.value, 7.5f);
            EXPECT_EQ(shot.shooter, player);
            const MATRIX& m = flare->GetWorldMatrix();
            EXPECT_NEAR(shot.position.x, m._41, 1e-3f);
            EXPECT_NEAR(shot.position.y, m._42, 1e-3f);
            EXPECT_NEAR(shot.position.z, m._43, 1e-3f);
            EXPECT_GT(shot.direction.y, 0.5f) << "towards the aim ahead";
        }
        const bool guns = kind.shot[0] == 't';
        EXPECT_EQ(Particles("gilze") - shells, guns ? kind.count : 0u) << "shell cases after each gun shot";
        // The next shot leaves from the next flare, and so round.
        FireOnce(player, Ahead(30.0f));
        EXPECT_EQ(weapons.GetFlareIndex(), 1);
        EXPECT_FALSE(flare->IsVisible());
        DeleteLevel();
    }
}

TEST_F(WeaponTest, AFlameThrowerSpraysFlamesAndANameOfNoKindFiresNothing)
{
    SetWeapons({Weapon("firethrower", 1, 1.5f, 600, 1000.0f), Weapon("cannon", 1, 1.0f, 10, 1000.0f),
                Weapon("laser", 1, 1.0f, 10, 1000.0f)});
    CPPlayer* player = ArmedPlayer();
    ASSERT_NE(player, nullptr);
    CPWeaponSet& weapons = player->GetWeapons();
    ASSERT_EQ(weapons.GetKind(), CPWeaponSet::kFlameThrower);
    FireOnce(player, Ahead(10.0f));
    FireOnce(player, Ahead(10.0f));
    EXPECT_EQ(Particles("firethrower"), 2u);
    EXPECT_TRUE(fired.empty());
    EXPECT_NEAR(weapons.GetAmmunition(0), 1.0f - 2.0f / 600.0f, 1e-5f);

    // A weapon part under a name of no kind cycles its flares, pays and
    // reports, but fires nothing.
    auto* cannon = new CPGameObject("cannon");
    player->AddChild(cannon);
    for (const char* flare : {"flare_cannon", "flare_cannon_01", "flare_cannon_02", "flare_cannon_03"})
        cannon->AddChild(new CPGameObject(flare));
    weapons.SetSlot(1);
    player->MountWeapon();
    EXPECT_EQ(weapons.GetWeapon(), cannon);
    EXPECT_EQ(weapons.GetKind(), CPWeaponSet::kNoWeapon);
    EXPECT_FALSE(player->FindChild("firethrower")->IsVisible()) << "the weapon before is put away";
    weapons.SetFire(true);
    (void)Inbox("gamemenu");
    FireOnce(player, Ahead(10.0f));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(Particles("firethrower"), 2u);
    EXPECT_EQ(weapons.GetFlareIndex(), 0);
    EXPECT_TRUE(player->FindChild("flare_cannon")->IsVisible());
    EXPECT_NEAR(weapons.GetAmmunition(1), 0.9f, 1e-5f);
    EXPECT_EQ(Inbox("gamemenu"), std::vector<std::string>{"update_game_interface"});

    // A name the car has no part of mounts nothing and is reported once.
    weapons.SetSlot(2);
    player->MountWeapon();
    player->MountWeapon();
    EXPECT_EQ(weapons.GetWeapon(), nullptr);
    EXPECT_FALSE(cannon->IsVisible());
    const std::string report = "\"laser\" is no part of the car";
    const size_t first = m_reports.find(report);
    EXPECT_NE(first, std::string::npos) << m_reports;
    EXPECT_EQ(m_reports.find(report, first + 1), std::string::npos);
}

// A race's pools hold ready what its cars can have in flight: for the shot of
// each weapon of the set-up, every car firing at the weapon's rate for the
// shot's flight time (the shotgun's pellets each time), from kReadyShots up
// to kMostReadyShots. The filling makes at most kReadyShots copies a frame.
TEST_F(WeaponTest, ARacesPoolsHoldWhatItsCarsCanHaveInFlight)
{
    SetWeapons({Weapon("mgun", 1, 2.0f, 100, 2.0f), Weapon("shotgun", 3, 1.0f, 96, 1.0f),
                Weapon("gauss", 1, 30.0f, 5, 0.5f)});
    // Bullets for the probes: a flight of range / speed seconds.
    const std::string bullets = "trasser11;bullet;100;100;1;hit;none;none\n"
                                "trasser13;bullet;100;100;1;hit;none;none\n"
                                "gauss1;bullet;100;50;1;hit;none;none\n"
                                "trasser12;bullet;100;100;1;hit;none;none\n";
    shotManager->LoadPrototypes(bullets.data(), bullets.size(), "shots.txt");
    ASSERT_NE(LoadRing(2), nullptr); // the player and two opponents
    const struct
    {
        const char* shot;
        size_t wanted;
    } cases[] = {
        {"trasser11", 9},  // (2 a second for 1 s, and the one just fired) x 3 cars
        {"trasser13", 18}, // (1 + 1) x 3 pellets x 3 cars
        {"gauss1", CPShotManager::kReadyShots}, // (1 + 1) x 3 is fewer
        {"trasser12", CPShotManager::kReadyShots}, // no car carries the heavy gun
        {"plazma", CPShotManager::kReadyShots},    // a probe: no flight known
    };
    for (const auto& c : cases)
        EXPECT_EQ(shotManager->GetReadyCopiesWanted(c.shot), c.wanted) << c.shot;

    std::vector<size_t> made(std::size(cases), 0);
    for (int frame = 0; frame < CPShotManager::kFramesBeforeFilling + 20; ++frame) {
        shotManager->Update();
        size_t grown = 0;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const size_t now = shotManager->GetCopiesMade(cases[i].shot);
            grown += now - made[i];
            made[i] = now;
        }
        EXPECT_LE(grown, CPShotManager::kReadyShots) << "frame " << frame;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(made[i], cases[i].wanted) << cases[i].shot;
        EXPECT_EQ(shotManager->GetPoolSize(cases[i].shot), 1 + cases[i].wanted) << cases[i].shot;
    }

    // A fast gun on many cars is given the most, no more.
    SetWeapons({Weapon("mgun", 1, 2.0f, 100, 50.0f)});
    EXPECT_EQ(shotManager->GetReadyCopiesWanted("trasser11"), CPShotManager::kMostReadyShots);
}
