// The enemy controller through the object's hooks: the actions that follow
// one another, the melee strike on a target in reach, the shots of each
// kind, and a death that pays its reward and tells the level once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Kernel.h"
#include "core/Settings.h"
#include "core/TempGameFolder.h"
#include "race/GameData.h"
#include "scene/GameObject.h"
#include "scene/ParticlesManager.h"
#include "scene/SceneTestHelpers.h"
#include "script/ScriptManager.h"
#include "vehicles/EnemyController.h"

namespace
{

// The scene tests' way of reading a script's queue.
struct Drainer : KernelFixture {
    using KernelFixture::Drain;
};

class EnemyControllerTest : public TempGameFolderTest
{
protected:
    EnemyControllerTest() : TempGameFolderTest("kovrant_enemy") {}

    void SetUp() override
    {
        TempGameFolderTest::SetUp();
        settings = std::make_unique<CPSettings>();
        kernel = std::make_unique<CPKernel>();
        scripts = std::make_unique<CPScriptManager>();
        gameData = std::make_unique<CPGameData>();
        particles = std::make_unique<CPParticlesManager>();
        for (const char* name : {"gamemenu", "mission"})
            WriteFile(std::string("Data/Scripts/") + name + ".lua", Text(""));
        WriteFile("Data/Scripts/list.dat", Text("gamemenu t_system\nmission t_system level\n"));
        ASSERT_TRUE(scripts->LoadScriptList());
        for (const char* name : {"gamemenu", "mission"})
            ASSERT_TRUE(scripts->FindScript(name)->Start());
        enemy = std::make_unique<CPGameObject>("soldier");
        enemy->SetPosition(VECTOR3(10.0f, 20.0f, 0.5f));
        target = std::make_unique<CPGameObject>("target");
        target->SetEnemyController(new RecordingController(&targetLog));
    }
    void TearDown() override
    {
        target.reset();
        enemy.reset();
        particles.reset();
        gameData.reset();
        scripts.reset();
        kernel.reset();
        settings.reset();
        TempGameFolderTest::TearDown();
    }

    // A controller of that description on the enemy, firing into shots and
    // aiming at the target.
    CPEnemyController* Arm(const EnemyDescription& description)
    {
        auto* controller = new CPEnemyController(enemy.get(), description,
                                                 [this](const std::string& shot, const VECTOR3& from,
                                                        const VECTOR3& direction, CPGameObject* shooter) {
                                                     shots.push_back(shot);
                                                     EXPECT_EQ(shooter, enemy.get());
                                                     EXPECT_NEAR(Vec3Length(&direction), 1.0f, 1e-4f);
                                                 });
        enemy->SetEnemyController(controller);
        controller->SetTarget(target.get());
        return controller;
    }
    // The commands the script received since the last call, "command param ...".
    std::vector<std::string> Inbox(const std::string& name) { return Drainer::Drain(*scripts->FindScript(name)); }

    std::unique_ptr<CPSettings> settings;
    std::unique_ptr<CPKernel> kernel;
    std::unique_ptr<CPScriptManager> scripts;
    std::unique_ptr<CPGameData> gameData;
    std::unique_ptr<CPParticlesManager> particles;
    std::unique_ptr<CPGameObject> enemy;
    std::unique_ptr<CPGameObject> target;
    std::vector<std::string> targetLog;
    std::vector<std::string> shots;
};

} // namespace

TEST_F(EnemyControllerTest, ItsDeathPaysTheRewardOnceAndTellsTheLevel)
{
    struct Case {
        const char* hitEffect;
        bool hidden; // a creature bursts and is gone
    };
    for (const Case& c : {Case{"oil1", false}, Case{"blood1", true}}) {
        SCOPED_TRACE(c.hitEffect);
        enemy->SetVisible(1);
        enemy->SetPickable(1);
        gameData->SetMoney(50.0f);
        Inbox("gamemenu");
        EnemyDescription description;
        description.hitEffect = c.hitEffect;
        description.reward = 120;
        CPEnemyController* controller = Arm(description);

        enemy->SendDamage(VECTOR3(10, 20, 1), VECTOR3(1, 0, 0), 60.0f);
        EXPECT_FLOAT_EQ(controller->GetHealth(), 40.0f);
        EXPECT_FALSE(controller->IsDead());
        EXPECT_FLOAT_EQ(gameData->GetMoney(), 50.0f);

        // The blow that kills it, and more on the dead.
        for (int blow = 0; blow < 3; ++blow)
            enemy->SendDamage(VECTOR3(10, 20, 1), VECTOR3(1, 0, 0), 50.0f);
        EXPECT_TRUE(controller->IsDead());
        EXPECT_FLOAT_EQ(gameData->GetMoney(), 170.0f);
        EXPECT_EQ(Inbox("gamemenu"), std::vector<std::string>{"change_money 170.00"});
        EXPECT_EQ(Inbox("mission"), std::vector<std::string>{"enemy_death 10.00 20.00 0.50"});
        EXPECT_TRUE(controller->GetCurrentAction() == "death1" || controller->GetCurrentAction() == "death2");
        EXPECT_EQ(enemy->IsVisible(), !c.hidden);
        // Its death played out, it no longer stops rays.
        enemy->EnemyThink();
        EXPECT_FALSE(enemy->IsPickable());
        // Nothing strikes or fires once it is dead.
        controller->SetAction("fire", true, true);
        enemy->EnemyAttack();
        EXPECT_TRUE(shots.empty());
    }
}

TEST_F(EnemyControllerTest, ActionsFollowOneAnotherAsTheirAnimationsEnd)
{
    EnemyDescription description;
    description.meleeCount = 2;
    CPEnemyController* controller = Arm(description);

    controller->SetAction("fire_in", false, true);
    enemy->EnemyThink();
    EXPECT_EQ(controller->GetCurrentAction(), "fire");
    EXPECT_TRUE(controller->IsFiring());
    enemy->EnemyThink();
    EXPECT_EQ(controller->GetCurrentAction(), "fire") << "the firing loop runs on";
    controller->SetAction("fire_out", false, true);
    enemy->EnemyThink();
    EXPECT_EQ(controller->GetCurrentAction(), "idle");
    EXPECT_FALSE(controller->IsFiring());

    std::map<std::string, int> strikes;
    controller->SetAction("melee1", false, true);
    for (int i = 0; i < 40; ++i) {
        enemy->EnemyThink();
        ++strikes[controller->GetCurrentAction()];
    }
    EXPECT_EQ(strikes.size(), 2u) << "melee1 and melee2 at random";
    EXPECT_GT(strikes["melee1"], 0);
    EXPECT_GT(strikes["melee2"], 0);

    // The same action again only changes its loop unless restarted.
    controller->SetAction("idle", true, false);
    EXPECT_TRUE(controller->IsLooping());
    controller->SetAction("idle", false, false);
    EXPECT_FALSE(controller->IsLooping());
    EXPECT_EQ(controller->GetCurrentAction(), "idle");
}

TEST_F(EnemyControllerTest, AStrikeHitsATargetInReachAndShotsFollowTheKind)
{
    EnemyDescription description;
    description.melee[0] = {3.0f, 0.0f, 7.0f};
    description.melee[1] = {6.0f, 0.0f, 11.0f};
    CPEnemyController* controller = Arm(description);

    struct StrikeCase {
        const char* action;
        float distance;
        float damage; // 0: out of reach
    };
    for (const StrikeCase& c : {StrikeCase{"melee1", 2.5f, 7.0f}, StrikeCase{"melee1", 4.0f, 0.0f},
                                StrikeCase{"melee2", 5.0f, 11.0f}}) {
        SCOPED_TRACE(testing::Message() << c.action << " at " << c.distance);
        RecordingController* hits = static_cast<RecordingController*>(target->GetEnemyController());
        hits->damage.clear();
        target->SetPosition(enemy->GetPosition() + VECTOR3(c.distance, 0, 0));
        controller->SetAction(c.action, false, true);
        enemy->EnemyAttack();
        if (c.damage == 0.0f) {
            EXPECT_TRUE(hits->damage.empty());
            continue;
        }
        ASSERT_EQ(hits->damage.size(), 1u);
        EXPECT_FLOAT_EQ(hits->damage[0].amount, c.damage);
        EXPECT_NEAR(hits->damage[0].direction.x, 1.0f, 1e-4f) << "struck away from the enemy";
        EXPECT_EQ(hits->damage[0].source, enemy.get());
    }

    // The shots of each kind's hit frames.
    struct FireCase {
        const char* kind;
        int frames;
        std::vector<std::string> shots;
    };
    const FireCase cases[] = {
        {"hmgun", 1, {"trasser22"}},
        {"mgun", 1, {"trasser21"}},
        {"lgun", 1, {"trasser21"}},
        {"plasma", 2, {"plazma_shot2", "plazma_shot2"}},
        {"shotgun", 1, std::vector<std::string>(CPEnemyController::kShotgunPellets, "trasser23")},
        {"explosion", 1, {}},
    };
    for (const FireCase& c : cases) {
        SCOPED_TRACE(c.kind);
        description.kind = c.kind;
        controller = Arm(description);
        controller->SetAction("fire", true, true);
        shots.clear();
        for (int i = 0; i < c.frames; ++i)
            enemy->EnemyAttack();
        EXPECT_EQ(shots, c.shots);
    }

    // Rockets: every third hit frame a rocket or a plasma shot at random,
    // and the count starts again.
    description.kind = "rocket";
    controller = Arm(description);
    controller->SetAction("fire", true, true);
    shots.clear();
    for (int i = 0; i < 6; ++i)
        enemy->EnemyAttack();
    ASSERT_EQ(shots.size(), 6u);
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(shots[size_t(i)], "plazma_shot2");
    for (int i : {2, 5})
        EXPECT_TRUE(shots[size_t(i)] == "srocket2" || shots[size_t(i)] == "plazma_shot2");
    EXPECT_EQ(controller->GetShotCounter(), 0);

    // An exploding enemy blows itself up at its first strike and tells the
    // level once.
    description.kind = "explosion";
    controller = Arm(description);
    controller->SetAction("melee1", false, true);
    shots.clear();
    Inbox("mission");
    enemy->EnemyAttack();
    enemy->EnemyAttack();
    EXPECT_EQ(shots, (std::vector<std::string>{"rocket_exp2", "rocket_exp2"}));
    EXPECT_EQ(Inbox("mission").size(), 1u);
    enemy->SendDamage(enemy->GetPosition(), VECTOR3(0, 0, 1), 1000.0f);
    EXPECT_TRUE(Inbox("mission").empty()) << "its death was told with the blast";
}
