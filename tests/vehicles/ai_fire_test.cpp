// The computer drivers' fire: a driver shoots the nearest live car ahead of
// it in range and in clear sight, once the race runs, in bursts; not at a car
// beside, behind, too far or behind a wall, nor at a wreck or a hidden car,
// not before the start nor while the grid gets away after it, not without a
// weapon or its ammunition; seeded runs fire the same shots.
#include <cmath>
#include <vector>

#include "AIRaceFixture.h"
#include "core/Random.h"
#include "race/GameData.h"
#include "vehicles/AIGunner.h"
#include "vehicles/ShotManager.h"

using namespace ai_test;

namespace
{

// On the straight at y = -150 that runs towards +x.
constexpr float kLaneY = -150.0f;
const VECTOR3 kAlong(1.0f, 0.0f, 0.0f);

VECTOR3 OnStraight(float x, float y = kLaneY) { return VECTOR3(x, y, 0.3f); }

class AIFireTest : public AIRaceTest
{
protected:
    void SetUp() override
    {
        AIRaceTest::SetUp();
        if (HasFatalFailure())
            return;
        // The opponents drive the saloon that carries every weapon.
        const std::filesystem::path meshes = std::filesystem::path(KOVRANT_GAME_DIR) / "Data" / "Meshes";
        WriteFile("Data/Meshes/saloon.p3d", ReadFile((meshes / "saloon.p3d").string()));
        const auto saloon = ReadFile((meshes / "subaru1_enemy.rdf").string());
        for (const char* name : {"subaru1_enemy", "subaru2_enemy"})
            WriteFile(std::string("Data/Meshes/") + name + ".rdf", saloon);
        MakeShots();
        Arm(true);
    }
    // A fresh shot manager with the machine gun's bullet.
    void MakeShots()
    {
        shots.reset();
        shots = std::make_unique<CPShotManager>();
        const std::string bullet = "trasser11;bullet;120;150;1;none;none;none\n";
        shots->LoadPrototypes(bullet.data(), bullet.size(), "shots.txt");
    }
    void TearDown() override
    {
        shots.reset();
        AIRaceTest::TearDown();
    }

    // The set-up's first slot holds a machine gun (ten shots a second, 2 a
    // hit), or nothing.
    void Arm(bool withGun)
    {
        ShopCatalogue goods;
        CarSetup setup;
        WeaponRecord gun;
        gun.name = "mgun";
        gun.price = 100;
        gun.pellets = 1;
        gun.damage = 2.0f;
        gun.shotsPerLoad = 100;
        gun.fireRate = 10.0f;
        goods.weapons.Add(gun);
        if (withGun)
            setup.weapon1 = "mgun";
        gameData->SetShop(std::move(goods), {});
        gameData->CopyCarSetup(setup);
        gameData->CommitPlayerRecord();
    }

    // The stadium with the opponents, started; the walls as given.
    CPLevel* Stadium(int opponents, const RaceLevelOptions& options = {})
    {
        WriteRaceLevel(RaceTrack(ai_test::Stadium), opponents, options);
        return StartRace(1);
    }

    // A frame of the level's tasks, then the shots.
    void FireFrame()
    {
        Frame();
        shots->Step(nullptr);
    }

    // The shots the car fired from its first slot's load since it held that.
    static int ShotsOf(CPPlayer* car, float load = 1.0f)
    {
        return int(std::lround((load - car->GetWeapons().GetAmmunition(0)) * 100.0f));
    }

    std::unique_ptr<CPShotManager> shots;
};

// The frames of the race's first seconds, in which no driver fires.
const int kHoldFrames = int(std::ceil(AI_Gunner::kHoldAfterStart * 60.0f));

} // namespace

TEST_F(AIFireTest, ADriverFiresOnlyAtALiveCarAheadInRangeAndInSightOnceTheRaceRuns)
{
    struct Case {
        const char* what;
        float targetX, targetY;
        bool wall = false;
        bool raceRunning = true;
        bool gun = true;
        bool emptyLoad = false;
        bool fires = false;
        // The target wrecked, or hidden (out of the race).
        bool targetDead = false, targetHidden = false;
    };
    // The shooter stands at x = -100 facing +x.
    const Case cases[] = {
        {"ahead in range", -80.0f, kLaneY, false, true, true, false, true},
        {"beside", -100.0f, kLaneY + 10.0f},
        {"behind", -125.0f, kLaneY},
        {"out of range", -100.0f + AI_Gunner::kRange + 25.0f, kLaneY},
        {"behind a wall", -80.0f, kLaneY, true},
        {"before the start", -80.0f, kLaneY, false, false},
        {"without a weapon", -80.0f, kLaneY, false, true, false},
        {"without ammunition", -80.0f, kLaneY, false, true, true, true},
        {"at a wreck", -80.0f, kLaneY, false, true, true, false, false, true},
        {"at a hidden car", -80.0f, kLaneY, false, true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arm(c.gun);
        RaceLevelOptions options;
        if (c.wall)
            options.walls.push_back({OnStraight(-90.0f, kLaneY - 15.0f), OnStraight(-90.0f, kLaneY + 15.0f), 4.0f});
        CPLevel* level = Stadium(1, options);
        ASSERT_NE(level, nullptr);
        level->SetRaceRunning(c.raceRunning);
        auto* shooter = dynamic_cast<CPPlayer*>(level->GetParticipants().at(0));
        auto* target = dynamic_cast<CPPlayer*>(level->GetPlayer());
        ASSERT_TRUE(shooter && target);
        Place(shooter, OnStraight(-100.0f), kAlong);
        Place(target, OnStraight(c.targetX, c.targetY), kAlong);
        target->SetLocked(true);
        if (c.targetDead)
            target->SetDamage(CPPlayer::kWreckDamage);
        if (c.targetHidden)
            target->SetVisible(0);
        const float load = c.emptyLoad ? 0.005f : 1.0f;
        shooter->GetWeapons().SetAmmunition(0, load);
        bool switchedOn = false;
        for (int frame = 0; frame < kHoldFrames + 90; ++frame) {
            FireFrame();
            switchedOn |= shooter->GetWeapons().IsFiring();
        }
        EXPECT_EQ(switchedOn, c.fires);
        EXPECT_EQ(ShotsOf(shooter, load) > 0, c.fires) << ShotsOf(shooter, load) << " shots";
        if (c.fires) {
            EXPECT_GT(target->GetDamage(), 0.0f) << "its shots hit";
            EXPECT_LE(ShotsOf(shooter, load), int(AI_Gunner::kBurstTime * 10.0f) + 1) << "one burst";
        } else if (!c.targetDead) {
            EXPECT_EQ(target->GetDamage(), 0.0f);
        }
        EXPECT_EQ(target->GetWeapons().GetWeapon(), nullptr) << "the player's car mounts only what its scripts do";
    }
}

TEST_F(AIFireTest, SeededRunsFireTheSameBurstsAndTheSwitchIsLetGoBetweenThem)
{
    // Two opponents on the straight, one 20 m behind the other, the player
    // well behind both; each run starts from the same seed.
    auto run = [&]() {
        MakeShots();
        FreshDrivers();
        CPLevel* level = Stadium(2);
        SeedRand(7);
        std::vector<int> shotFrames;
        if (!level)
            return shotFrames;
        auto* shooter = dynamic_cast<CPPlayer*>(level->GetParticipants().at(0));
        auto* ahead = dynamic_cast<CPPlayer*>(level->GetParticipants().at(1));
        Place(shooter, OnStraight(-150.0f), kAlong);
        Place(ahead, OnStraight(-130.0f), kAlong);
        Place(level->GetPlayer(), OnStraight(-195.0f, kLaneY + 5.0f), kAlong);
        int before = 0;
        for (int frame = 0; frame < kHoldFrames + 60 * 8; ++frame) {
            FireFrame();
            for (int shot = ShotsOf(shooter); before < shot; ++before)
                shotFrames.push_back(frame);
        }
        EXPECT_GT(ahead->GetDamage(), 0.0f) << "the car ahead was hit";
        EXPECT_EQ(ShotsOf(dynamic_cast<CPPlayer*>(level->GetPlayer())), 0);
        return shotFrames;
    };
    const std::vector<int> first = run();
    const std::vector<int> second = run();
    EXPECT_EQ(first, second);
    // Bursts of a few shots, parted by pauses of at least the shortest.
    int bursts = first.empty() ? 0 : 1;
    for (size_t i = 1; i < first.size(); ++i)
        if (first[i] - first[i - 1] > 60 * AI_Gunner::kBurstTime) {
            ++bursts;
            EXPECT_GE(first[i] - first[i - 1], int(60 * AI_Gunner::kPauseShortest));
        }
    EXPECT_GE(bursts, 2);
    EXPECT_LE(first.size(), size_t(bursts) * size_t(AI_Gunner::kBurstTime * 10.0f + 1.0f));
}

// On the grid each car stands behind another: the race's first seconds pass
// without a shot, however near the car ahead, and then the one behind fires.
TEST_F(AIFireTest, TheDriversHoldTheirFireWhileTheGridGetsAway)
{
    CPLevel* level = Stadium(1);
    ASSERT_NE(level, nullptr);
    auto* shooter = dynamic_cast<CPPlayer*>(level->GetParticipants().at(0));
    auto* ahead = dynamic_cast<CPPlayer*>(level->GetPlayer());
    ASSERT_TRUE(shooter && ahead);
    Place(shooter, OnStraight(-100.0f), kAlong);
    Place(ahead, OnStraight(-92.0f), kAlong);
    shooter->SetLocked(true);
    ahead->SetLocked(true);
    // The count-down: the cars locked, the race not yet running.
    level->SetRaceRunning(false);
    for (int frame = 0; frame < 3 * 60; ++frame)
        FireFrame();
    // The start: the race runs and the cars are let go (the shooter stays
    // put: the test holds it where it stood).
    level->SetRaceRunning(true);
    shooter->SetLocked(false);
    ahead->SetLocked(false);
    int firstShot = -1;
    for (int frame = 0; frame < kHoldFrames + 90 && firstShot < 0; ++frame) {
        Place(shooter, OnStraight(-100.0f), kAlong);
        Place(ahead, OnStraight(-92.0f), kAlong);
        FireFrame();
        if (ShotsOf(shooter) > 0)
            firstShot = frame;
    }
    ASSERT_GE(firstShot, 0) << "the car behind fires once the hold is over";
    // The grid has got away well within four seconds.
    EXPECT_GE(firstShot, 4 * 60) << "a shot in the race's first seconds";
    EXPECT_LE(firstShot, kHoldFrames + int(60 * AI_Gunner::kReactionTime) + 1);
}
