// The participant's state and its step on a level: what a new participant
// starts with, the car-name map, the nitro period, defeat and the wreck,
// the track arrows, drift scoring and the engine temperature.
#include "ParticipantFixture.h"

#include <cstdio>

#include "race/GameData.h"

using namespace participant_test;

TEST(ParticipantState, ANewParticipantStartsClearAndScriptNamesMapToCarNames)
{
    CPPlayer player;
    EXPECT_EQ(player.GetName(), "PLAYER");
    EXPECT_EQ(player.GetFlags(), 0);
    EXPECT_EQ(player.GetDamage(), 0.0f);
    EXPECT_EQ(player.GetLife(), 100000.0f);
    EXPECT_EQ(player.GetEngineTemperature(), 0.0f);
    EXPECT_EQ(player.GetAbilityCount(), 0);
    EXPECT_EQ(player.GetTimeBonus(), 0.0f);
    EXPECT_EQ(player.GetRespawnCooldown(), 0.0f);
    EXPECT_EQ(player.GetDriftTime(), 0.0f);
    for (bool flag : {player.IsLocked(), player.IsThrottleHeld(), player.IsNitroRunning(), player.IsWrecked(),
                      player.IsDead(), player.IsDeathReported(), player.IsDefeatShown(), player.IsInGloom(),
                      player.IsTimedHold(), player.AreBrakeFlaresOn(), player.HasMines(), player.IsMineFire(),
                      player.IsMineBlocked(), player.FollowsCentrePath(), player.IsFadingIn(), player.IsFadingOut()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(player.GetShadow(), nullptr);

    struct Name {
        const char* script;
        const char* car;
    } names[] = {{"zil_130", "zil_130_"},      {"uaz_469", "uaz"}, {"gaz_z110", "gaz_3110_main"},
                 {"audi_tt", "audi_tt"},       {"bmw_i745", "bmw"}, {"volk_t", "volswagen_toureg"},
                 {"bmw", "bmw"},               {"", ""},            {"zil_130_", "zil_130_"}};
    for (const Name& n : names)
        EXPECT_EQ(CPPlayer::MapScriptCarName(n.script), n.car) << n.script;
}

TEST_F(ParticipantTest, TheLevelMakesParticipantsWithCarsShadowsAndThePlayersFlags)
{
    ASSERT_NE(LoadRing(2), nullptr);
    CPPlayer* player = Player();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetCar(), nullptr);
    EXPECT_TRUE(player->GetCar()->IsPlayer());
    EXPECT_EQ(player->GetFlags(), 10);
    EXPECT_TRUE(player->FollowsCentrePath());
    ASSERT_NE(player->GetShadow(), nullptr) << m_reports;
    for (size_t i = 0; i < 2; ++i) {
        CPPlayer* opponent = Opponent(i);
        ASSERT_NE(opponent, nullptr);
        EXPECT_EQ(opponent->GetFlags(), 0);
        EXPECT_FALSE(opponent->GetCar()->IsPlayer());
        EXPECT_FALSE(opponent->FollowsCentrePath());
        EXPECT_NE(opponent->GetShadow(), nullptr);
    }
    // They stand on the road.
    Seconds(2.0f);
    for (CPPlayer* p : {player, Opponent(0), Opponent(1)}) {
        EXPECT_NEAR(p->GetPosition().z, 0.6f, 0.6f);
        EXPECT_LT(p->GetCarSpeed(), 0.5f);
        EXPECT_EQ(p->GetRespawnCooldown(), 0.0f) << "nobody was put back";
    }
}

TEST_F(ParticipantTest, TheNitroPeriodLastsTwelveSecondsLessTheLevelNumber)
{
    ASSERT_NE(LoadRing(), nullptr);
    CPPlayer* player = Player();
    player->SetNitro(1.0f);
    ASSERT_TRUE(player->IsNitroRunning());
    Seconds(10.9f);
    EXPECT_TRUE(player->IsNitroRunning());
    Seconds(0.2f);
    EXPECT_FALSE(player->IsNitroRunning()) << "11 s on level 1";
}

TEST_F(ParticipantTest, DamageOfAHundredDefeatsThePlayerOnceAndTheWreckSmokes)
{
    ASSERT_NE(LoadRing(1), nullptr);
    CPPlayer* player = Player();
    Seconds(0.5f);
    Inbox("game_interface");

    // Hits: the player's armour takes its share, the difficulty's
    // coefficient scales the rest.
    ShopCatalogue shop;
    PartRecord steel;
    steel.name = "steel";
    steel.number2 = 0.5f;
    shop.armor.Add(steel);
    gameData->SetShop(shop, {});
    CarSetup setup;
    setup.armor = "steel";
    gameData->CopyCarSetup(setup);
    gameData->CommitPlayerRecord();
    player->AddDamage(60.0f);
    EXPECT_FLOAT_EQ(player->GetDamage(), 30.0f);
    EXPECT_FALSE(player->IsDead());
    Opponent(0)->AddDamage(60.0f);
    EXPECT_FLOAT_EQ(Opponent(0)->GetDamage(), 60.0f) << "no armour, no coefficient";
    player->AddDamage(std::nanf(""));
    EXPECT_FLOAT_EQ(player->GetDamage(), 30.0f);

    player->AddDamage(500.0f);
    EXPECT_EQ(player->GetDamage(), 100.0f);
    EXPECT_TRUE(player->IsDead());
    EXPECT_TRUE(player->IsLocked());
    Frame();
    EXPECT_EQ(Inbox("game_interface"), (std::vector<std::string>{"show_message|proigrish!"}))
        << "no arrows from a wreck";
    EXPECT_EQ(Only(Inbox("jeep"), "game_over"), (std::vector<std::string>{"game_over"}));
    EXPECT_TRUE(player->GetCar()->AreRearLightsOn());

    // "defeat" 3 s later, once; the wreck smokes every half second.
    int defeats = 0;
    float defeatAt = 0.0f;
    const size_t smokeBefore = Particles("smoke3car");
    for (int i = 0; i < int(6.0f / kFrame); ++i) {
        Frame();
        if (!Only(Inbox("main"), "defeat").empty()) {
            ++defeats;
            defeatAt = float(i + 2) * kFrame;
        }
    }
    EXPECT_EQ(defeats, 1);
    EXPECT_NEAR(defeatAt, 3.0f, 2.0f * kFrame);
    EXPECT_TRUE(Inbox("game_interface").empty());
    EXPECT_GE(Particles("smoke3car") - smokeBefore, 10u);

    // A wreck stays where it is: its update hands the car nothing.
    player->SetLocked(false);
    player->SetControls(1.0f, 0.0f);
    const VECTOR3 at = player->GetPosition();
    Seconds(1.0f);
    EXPECT_LT(std::hypot(player->GetPosition().x - at.x, player->GetPosition().y - at.y), 0.5f);
}

TEST_F(ParticipantTest, DamageSetByAScriptDefeatsOnlyAndTheUpdateGoesOn)
{
    ASSERT_NE(LoadRing(), nullptr);
    CPPlayer* player = Player();
    player->SetDamage(100.0f);
    Frame();
    EXPECT_FALSE(player->IsWrecked());
    EXPECT_TRUE(player->IsDefeatShown());
    EXPECT_EQ(Only(Inbox("game_interface"), "update_arrows").size(), 1u) << "the update went on";
    EXPECT_EQ(Only(Inbox("jeep"), "game_over"), (std::vector<std::string>{"game_over"}));
    Seconds(0.5f);
    EXPECT_TRUE(Inbox("jeep").empty()) << "once";
}

TEST_F(ParticipantTest, ArrowsPointWhereTheRoadTurnsFourPiecesAhead)
{
    CPLevel* level = LoadRing();
    ASSERT_NE(level, nullptr);
    CPPlayer* player = Player();
    CPSpline* path = level->GetCentrePath();
    CPLine* hint = path->GetPiece(10);
    level->SetPathHint(0, hint);
    const float ahead = path->Step(hint, 4)->angle;
    const float degree = 0.017453292f;
    struct Case {
        float offsetDegrees; // of the piece ahead from the track direction, counter-clockwise
        const char* arrow;
    } cases[] = {{31, "1"}, {-31, "-1"}, {29, "0"}, {-29, "0"}, {0, "0"}};
    Inbox("game_interface");
    for (const Case& c : cases) {
        level->SetTrackDirection(ahead - c.offsetDegrees * degree);
        player->Update(kFrame);
        EXPECT_EQ(Only(Inbox("game_interface"), "update_arrows"),
                  (std::vector<std::string>{std::string("update_arrows|") + c.arrow}))
            << c.offsetDegrees;
    }
    // A reversed race looks the other way along the ring.
    level->SetReversed(true);
    level->SetTrackDirection(path->Step(hint, -4)->angle - 31.0f * degree);
    player->Update(kFrame);
    EXPECT_EQ(Only(Inbox("game_interface"), "update_arrows"), (std::vector<std::string>{"update_arrows|1"}));
}

TEST_F(ParticipantTest, ADriftIsScoredWithItsMeasuredTimeInTenths)
{
    ASSERT_NE(LoadRing(), nullptr);
    gameData->LoadStrings();
    CPPlayer* player = Player();
    CPCar* car = player->GetCar();
    Seconds(0.5f);
    player->SetControls(1.0f, 0.0f);
    Seconds(1.0f);
    ASSERT_GT(player->GetCarSpeed(), 10.0f);

    // A hand-brake slide with the wheels turned, then the brake let go: the
    // slide runs down by itself. The drift lasts while the car slides and
    // steers, as each frame's physics leaves it.
    player->SetControls(1.0f, 0.4f);
    Frame();
    player->SetBrakeLights(true, true);
    float measured = 0.0f;
    Inbox("game_interface");
    std::vector<std::string> scored;
    for (int i = 0; i < int(2.0f / kFrame); ++i) {
        if (i == int(1.0f / kFrame))
            player->SetBrakeLights(false, false);
        Frame();
        if (car->GetSlideState() > 0.0f && car->GetSteering() != 0.0f)
            measured += kFrame;
        for (const std::string& line : Only(Inbox("game_interface"), "bonus_points2"))
            scored.push_back(line);
    }
    ASSERT_GT(measured, 1.0f);
    char want[64];
    std::snprintf(want, sizeof want, "bonus_points2|time||%f", double(int(measured * 10.0f)) * 0.1);
    EXPECT_EQ(scored, (std::vector<std::string>{want})) << "scored once, the label's string empty";
    EXPECT_EQ(player->GetDriftTime(), 0.0f);

    // A slide of half a second or less scores nothing.
    player->SetBrakeLights(true, true);
    Frame();
    player->SetBrakeLights(false, false);
    Seconds(1.0f);
    EXPECT_TRUE(Only(Inbox("game_interface"), "bonus_points2").empty());
}

TEST_F(ParticipantTest, TheEngineHeatsAndCoolsAtItsRecordsRates)
{
    // The player's engine comes from its set-up; the opponents' engines
    // heat and cool at the standard rates.
    ShopCatalogue shop;
    EngineRecord engine;
    engine.name = "engine1";
    engine.heatingRate = 0.2f;
    engine.coolingRate = 0.5f;
    shop.engines.Add(engine);
    gameData->SetShop(shop, {});
    CarSetup setup;
    setup.engine = "engine1";
    gameData->CopyCarSetup(setup);
    gameData->CommitPlayerRecord();
    ASSERT_NE(LoadRing(1), nullptr);
    CPPlayer* player = Player();
    CPPlayer* opponent = Opponent(0);
    EXPECT_EQ(player->GetEngineRecord().heatingRate, 0.2f);
    EXPECT_EQ(opponent->GetEngineRecord().heatingRate, CPPlayer::kStandardHeatingRate);
    EXPECT_EQ(opponent->GetEngineRecord().coolingRate, CPPlayer::kStandardCoolingRate);

    Inbox("gamemenu");
    player->SetControls(0.5f, 0.0f);
    opponent->SetControls(1.0f, 0.0f);
    Seconds(3.0f);
    EXPECT_NEAR(player->GetEngineTemperature(), 0.6f, 0.01f);
    EXPECT_NEAR(opponent->GetEngineTemperature(), 3.0f * CPPlayer::kStandardHeatingRate, 0.01f);
    EXPECT_TRUE(Inbox("gamemenu").empty());
    Seconds(1.5f);
    EXPECT_EQ(Inbox("gamemenu"), (std::vector<std::string>{"engine_temp|1"}));
    Seconds(2.0f);
    EXPECT_EQ(player->GetEngineTemperature(), 1.0f) << "at most 1";
    EXPECT_TRUE(Inbox("gamemenu").empty());

    player->SetControls(0.0f, 0.0f);
    Seconds(0.2f);
    EXPECT_NEAR(player->GetEngineTemperature(), 0.9f, 0.01f);
    Seconds(1.0f);
    EXPECT_EQ(Inbox("gamemenu"), (std::vector<std::string>{"engine_temp|0"}));
    Seconds(2.0f);
    EXPECT_EQ(player->GetEngineTemperature(), 0.0f) << "at least 0";
    EXPECT_TRUE(Inbox("gamemenu").empty()) << "each crossing once; the opponents' engines warn nobody";
}
