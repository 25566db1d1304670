// Bonuses and track objects of the game data's list, met by participants
// on the ring level: each bonus kind collected by a player driving through
// it (with and without a sound device), the rules of who is affected, the
// contact boxes, the pushes of spheres, vortices and halos, the lock of a
// light post, and list entries that cannot be touched.
#include "ParticipantFixture.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "race/GameData.h"
#include "render/Render.h"

using namespace participant_test;

namespace
{
class PickupTest : public ParticipantTest
{
protected:
    void TearDown() override
    {
        if (gameData)
            gameData->ClearBonuses();
        objects.clear();
        ParticipantTest::TearDown();
    }

    // An object of the bonus list: its name, a child (or none) that gives
    // it its kind, a box of that half-size about its position.
    CPGameObject* Bonus(const std::string& name, const char* child, const VECTOR3& position,
                        const VECTOR3& half = VECTOR3(1, 1, 1))
    {
        auto* object = new CPGameObject(name);
        objects.emplace_back(object);
        if (child)
            object->AddChild(new CPGameObject(child));
        object->SetObjectBox(CPBoundingBox(VECTOR3(), half));
        object->SetShadowCaster(0);
        object->SetPosition(position);
        object->UpdateTransform();
        gameData->AddBonus(object, 0);
        return object;
    }
    // Where the participant's box is now.
    static VECTOR3 BoxCentre(const CPPlayer* p) { return p->GetBoundsBox().centre; }

    std::vector<std::unique_ptr<CPGameObject>> objects;
};

struct Kind {
    const char* what;
    const char* name;
    const char* child;
    const char* shot;
    const char* sound;
    const char* message;
    const char* word;
    // Sets the participant up, and checks the effect once collected.
    std::function<void(CPPlayer&, CPGameData&)> before;
    std::function<void(CPPlayer&, CPLevel&)> after;
};

const Kind kKinds[] = {
    {"repair", "bonus_remont", nullptr, "sparks4_remont", "chik", "remont!", "repair",
     [](CPPlayer& p, CPGameData&) { p.SetDamage(15.0f); },
     [](CPPlayer& p, CPLevel&) { EXPECT_EQ(p.GetDamage(), 0.0f) << "20 off, never below 0"; }},
    {"speed-up", "bonus", "glow3", "sparks4", "bonus_fast", "uskorenie!", "axel", nullptr,
     [](CPPlayer& p, CPLevel&) {
         // The throttle is held for 2 s: the car coasts, then drives again.
         EXPECT_TRUE(p.IsThrottleHeld());
         EXPECT_TRUE(p.IsTimedHold());
         EXPECT_EQ(p.GetThrottle(), 0.0f);
         EXPECT_FLOAT_EQ(p.GetTimedHoldTime(), 2.0f + 1.0f / 120.0f);
     }},
    {"slow-down", "bonus", "glow2", "sparks4red", "bonus_slow", "zamedlenie!", "brake", nullptr,
     [](CPPlayer& p, CPLevel&) {
         // Brake and hand-brake on while the flares are shown.
         EXPECT_TRUE(p.AreBrakeFlaresOn());
         EXPECT_TRUE(p.GetCar()->AreRearLightsOn());
         EXPECT_TRUE(p.GetCar()->IsHandbrakeOn());
     }},
    {"ability minus", "bonus", "glow6", "sparks4red", "bonus_minus", "sposobnost-1!", "minus",
     [](CPPlayer& p, CPGameData&) { p.SetAbilityCount(2); },
     [](CPPlayer& p, CPLevel&) { EXPECT_EQ(p.GetAbilityCount(), 1); }},
    {"ability plus", "bonus", "glow4", "sparks4", "bonus_plus", "sposobnost+1!", "plus",
     [](CPPlayer& p, CPGameData& data) {
         data.SetMaxAbilityCount(3);
         p.SetAbilityCount(2);
     },
     [](CPPlayer& p, CPLevel&) { EXPECT_EQ(p.GetAbilityCount(), 3); }},
    {"gloom portal", "portal", "portal_a", "sparks4_gloom", "enter_sumrak", "uron_x2!", "gloom", nullptr,
     [](CPPlayer& p, CPLevel& level) {
         // The camera target's gloom period: motion blur, the start flag
         // cleared until it ends.
         EXPECT_TRUE(p.IsInGloom());
         EXPECT_TRUE(p.IsGloomStartActive());
         EXPECT_EQ(GetRender()->GetMotionBlurEnable(), 1);
         EXPECT_FLOAT_EQ(GetRender()->GetMotionBlurAmount(), 0.3f);
         EXPECT_FALSE(level.GetStartFlag());
         EXPECT_TRUE(p.IsVisible());
     }},
};
} // namespace

TEST_F(PickupTest, EachBonusTakesEffectOnThePlayerThatDrivesThroughItWithOrWithoutSound)
{
    for (bool withSound : {false, true})
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.what) + (withSound ? " with sound" : " without sound"));
            if (withSound)
                StartSound();
            CPLevel* level = LoadRing();
            ASSERT_NE(level, nullptr);
            CPPlayer* player = Player();
            Seconds(0.5f);
            if (kind.before)
                kind.before(*player, *gameData);
            // 12 units ahead on the car's way, at the height of its box.
            const VECTOR3 at = BoxCentre(player);
            Bonus(kind.name, kind.child, at + VECTOR3(0.0f, 12.0f, 0.0f));
            shots.clear();
            for (const char* script : {"game_interface", "main"})
                Inbox(script);
            player->SetControls(1.0f, 0.0f);
            ASSERT_TRUE(RunUntil(3.0f, [&] { return gameData->GetBonusCount() == 0; })) << "never collected";
            kind.after(*player, *level);

            EXPECT_EQ(shots, (std::vector<std::string>{kind.shot}));
            EXPECT_EQ(Inbox("main"), (std::vector<std::string>{std::string("update_bonus_list|") + kind.word}));
            EXPECT_EQ(Only(Inbox("game_interface"), "show_message"),
                      (std::vector<std::string>{std::string("show_message|") + kind.message}));
            if (withSound) {
                EXPECT_TRUE(GetAudio()->GetSound(kind.sound)->IsPlaying()) << kind.sound;
                EXPECT_EQ(m_reports.find("DXError"), std::string::npos) << "the sound's 3D set-up is accepted";
            }
            // Gone from the list: driving on collects nothing more.
            Seconds(0.2f);
            EXPECT_TRUE(Inbox("main").empty());
        }
}

TEST_F(PickupTest, TimedEffectsRunOutInTheUpdate)
{
    CPLevel* level = LoadRing();
    ASSERT_NE(level, nullptr);
    CPPlayer* player = Player();
    CPCar* car = player->GetCar();
    Seconds(0.5f);
    player->SetControls(1.0f, 0.0f);
    Seconds(1.0f);

    // The slow-down puts the brake and the hand-brake on for 4 s, or until
    // the car is slower than 10.
    ASSERT_GT(player->GetCarSpeed(), 14.0f);
    Bonus("bonus", "glow2", BoxCentre(player));
    Frame();
    ASSERT_TRUE(player->AreBrakeFlaresOn());
    // Kept above 10 by the throttle (the car drives on with the brake on).
    for (int i = 0; i < int(3.9f / kFrame); ++i) {
        player->SetControls(player->GetCarSpeed() < 14.0f ? 1.0f : 0.0f, 0.0f);
        Frame();
    }
    EXPECT_GT(player->GetCarSpeed(), 10.0f);
    EXPECT_TRUE(player->AreBrakeFlaresOn());
    EXPECT_TRUE(car->AreRearLightsOn());
    EXPECT_TRUE(car->IsHandbrakeOn());
    Seconds(0.2f);
    EXPECT_FALSE(player->AreBrakeFlaresOn());
    EXPECT_FALSE(car->AreRearLightsOn()) << "without flare children the lights go off with the flares";
    Place(player, player->GetPosition(), 90.0f);
    Seconds(0.5f);
    player->SetControls(1.0f, 0.0f);
    Seconds(1.0f);
    ASSERT_GT(player->GetCarSpeed(), 10.0f);
    Bonus("bonus", "glow2", BoxCentre(player));
    player->SetControls(0.0f, 0.0f);
    Frame();
    ASSERT_TRUE(player->AreBrakeFlaresOn());
    ASSERT_TRUE(RunUntil(4.0f, [&] { return !player->AreBrakeFlaresOn(); }));
    EXPECT_LT(player->GetCarSpeed(), 10.0f);

    // The speed-up's hold: two seconds with the drive off, then the car is
    // driven again.
    Bonus("bonus", "glow3", BoxCentre(player));
    Frame();
    ASSERT_TRUE(player->IsThrottleHeld());
    Seconds(1.9f);
    EXPECT_TRUE(player->IsThrottleHeld());
    EXPECT_EQ(car->GetDrive(), 0.0f);
    Seconds(0.2f);
    EXPECT_FALSE(player->IsThrottleHeld());
    EXPECT_FALSE(player->IsLocked());
    player->SetControls(1.0f, 0.0f);
    Frame();
    EXPECT_GT(car->GetDrive(), 0.0f);

    // The gloom: sparks about the car (fewer with fewer particle systems),
    // 15 s, then the blur goes and the opponents start again.
    const int savedSystems = psystems;
    psystems = 10;
    player->SetControls(0.0f, 0.0f);
    Bonus("portal", "portal_a", BoxCentre(player));
    Frame();
    ASSERT_TRUE(player->IsInGloom());
    const size_t sparks = Particles("iskra3blue");
    Frame();
    EXPECT_EQ(Particles("iskra3blue") - sparks, 24u);
    psystems = 0;
    Seconds(14.8f);
    EXPECT_TRUE(player->IsInGloom());
    EXPECT_FALSE(level->GetStartFlag());
    Seconds(0.3f);
    psystems = savedSystems;
    EXPECT_FALSE(player->IsInGloom());
    EXPECT_FALSE(player->IsGloomStartActive());
    EXPECT_EQ(GetRender()->GetMotionBlurEnable(), 0);
    EXPECT_TRUE(level->GetStartFlag());
    EXPECT_TRUE(player->IsVisible());
}

TEST_F(PickupTest, WhoCollectsAndWhoIsMovedFollowsTheFlagsAndTheRaceMustRun)
{
    CPLevel* level = LoadRing(2);
    ASSERT_NE(level, nullptr);
    Seconds(0.5f);
    CPPlayer* player = Player(); // dark side (flags 10)
    CPPlayer* traffic = Opponent(0);
    traffic->SetFlags(CPPlayer::kTraffic);
    CPPlayer* light = Opponent(1);
    light->SetFlags(CPPlayer::kLightSide);

    // Without the race running nothing is touched.
    level->SetRaceRunning(false);
    player->SetDamage(50.0f);
    Bonus("bonus_remont", nullptr, BoxCentre(player));
    player->HandlePickups();
    EXPECT_EQ(gameData->GetBonusCount(), 1u);
    level->SetRaceRunning(true);

    // Traffic drives through a repair without taking it; it is pushed by a
    // sphere.
    gameData->ClearBonuses();
    traffic->SetDamage(50.0f);
    Bonus("bonus_remont", nullptr, BoxCentre(traffic));
    Bonus("ball", "sphera", BoxCentre(traffic) + VECTOR3(0.0f, 1.0f, 0.0f));
    const float up = Body(traffic)->GetLinearVelocity().z;
    traffic->HandlePickups();
    EXPECT_EQ(traffic->GetDamage(), 50.0f);
    EXPECT_EQ(gameData->GetBonusCount(), 2u);
    EXPECT_NEAR(Body(traffic)->GetLinearVelocity().z - up, 2.0f, 1e-3f) << "lifted by 2 x its mass";
    EXPECT_EQ(traffic->GetTimeBonus(), 4.0f);

    // A light-side car passes a sphere by, and the bonus behind it in the
    // list still counts; an opponent's bonus shows no message.
    gameData->ClearBonuses();
    Inbox("game_interface");
    light->SetDamage(50.0f);
    Bonus("ball", "sphera", BoxCentre(light));
    Bonus("bonus_remont", nullptr, BoxCentre(light));
    const VECTOR3 before = Body(light)->GetLinearVelocity();
    light->HandlePickups();
    EXPECT_EQ(Body(light)->GetLinearVelocity().z, before.z);
    EXPECT_EQ(light->GetDamage(), 30.0f);
    EXPECT_EQ(gameData->GetBonusCount(), 1u);
    EXPECT_TRUE(Only(Inbox("game_interface"), "show_message").empty());

    // A plus at the most abilities only reports.
    gameData->ClearBonuses();
    gameData->SetMaxAbilityCount(2);
    player->SetAbilityCount(2);
    Bonus("bonus", "glow4", BoxCentre(player));
    Inbox("main");
    player->HandlePickups();
    EXPECT_EQ(player->GetAbilityCount(), 2);
    EXPECT_EQ(Inbox("main"), (std::vector<std::string>{"update_bonus_list|plus"}));
    EXPECT_EQ(Only(Inbox("game_interface"), "redraw_abilities").size(), 0u);
}

TEST_F(PickupTest, ContactBoxesShrinkAndGrowByTheObjectsName)
{
    CPLevel* level = LoadRing();
    ASSERT_NE(level, nullptr);
    Seconds(0.5f);
    CPPlayer* player = Player();
    // Objects of half-size 1 beside the car, along x: the contact reaches
    // the half-sizes' sum over the divisor.
    struct Case {
        const char* what;
        const char* name;
        const char* child;
        float divisor;
    } cases[] = {
        {"a bonus", "bonus_remont", nullptr, 3.3f},
        {"a fake bonus", "fake", "glow6", 1.0f},
        {"a light post", "light", nullptr, 2.0f},
    };
    player->SetFlags(CPPlayer::kPlayerFlag | CPPlayer::kDarkSide);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (float step : {0.98f, 1.02f}) {
            const CPAxisBox own = player->GetBoundsBox();
            const float reach = (1.0f + own.half.x) / c.divisor;
            Bonus(c.name, c.child, own.centre + VECTOR3(reach * step, 0.0f, 0.0f));
            player->HandlePickups();
            const bool touched = gameData->GetBonusCount() == 0 || player->IsTimedHold();
            EXPECT_EQ(touched, step < 1.0f) << step;
            gameData->ClearBonuses();
            if (player->IsTimedHold())
                Seconds(4.1f); // the light post's lock ends
        }
    }
    const CPAxisBox own = player->GetBoundsBox();
    // A sphere's box is 3.5 wide on x and y whatever its own size.
    Bonus("ball", "sphera", own.centre + VECTOR3((3.5f + own.half.x) / 3.3f * 0.98f, 0.0f, 0.0f),
          VECTOR3(0.2f, 0.2f, 1.0f));
    player->HandlePickups();
    EXPECT_EQ(player->GetTimeBonus(), 4.0f);
}

TEST_F(PickupTest, SpheresPushTenTimesASeriesAndHalosOnceInAFifthOfASecond)
{
    CPLevel* level = LoadRing();
    ASSERT_NE(level, nullptr);
    Seconds(0.5f);
    CPPlayer* player = Player();
    const float mass = player->GetPhysicData()->GetMass();
    RigidBody* body = Body(player);

    // The sphere pushes up by 2 x the mass; ten pushes, the eleventh within
    // a second of the last does nothing, a second later a new series.
    CPGameObject* sphere = Bonus("ball", "sphera", BoxCentre(player));
    int pushes = 0;
    for (int i = 0; i < 12; ++i) {
        body->SetLinearVelocity(VECTOR3());
        player->HandlePickups();
        if (body->GetLinearVelocity().z > 1.0f)
            ++pushes;
        g_TotalTime += 0.05;
    }
    EXPECT_EQ(pushes, 10);
    g_TotalTime += 1.0;
    body->SetLinearVelocity(VECTOR3());
    player->HandlePickups();
    EXPECT_NEAR(body->GetLinearVelocity().z, 2.0f, 1e-3f);
    gameData->EraseBonus(sphere);

    // A vortex lifts and spins the car.
    CPGameObject* vortex = Bonus("whirl", "v_bii", BoxCentre(player));
    player->SetFlags(CPPlayer::kPlayerFlag | CPPlayer::kLightSide);
    body->SetLinearVelocity(VECTOR3());
    player->HandlePickups();
    EXPECT_NEAR(body->GetLinearVelocity().z, 1.5f, 1e-3f);
    EXPECT_NEAR(body->GetAngularMomentum().z, 30.0f * mass, 1e-2f);
    gameData->EraseBonus(vortex);

    // A halo pushes away from its centre, at most by 400, and throws up a
    // wall of sparks; not again within 0.2 s.
    body->SetAngularMomentum(VECTOR3());
    const VECTOR3 at = player->GetPosition();
    Bonus("halo", nullptr, at - VECTOR3(3.0f, 4.0f, 0.0f), VECTOR3(9.0f, 12.0f, 2.0f));
    body->SetLinearVelocity(VECTOR3());
    const size_t walls = Particles("wall");
    g_TotalTime += 1.0;
    player->HandlePickups();
    const VECTOR3 v = body->GetLinearVelocity();
    EXPECT_NEAR(v.x * mass, 240.0f, 0.5f);
    EXPECT_NEAR(v.y * mass, 320.0f, 0.5f);
    EXPECT_EQ(Particles("wall"), walls + 1);
    body->SetLinearVelocity(VECTOR3());
    g_TotalTime += 0.1;
    player->HandlePickups();
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    g_TotalTime += 0.15;
    player->HandlePickups();
    EXPECT_GT(body->GetLinearVelocity().x, 0.0f);
}

TEST_F(PickupTest, ALightPostLocksADarkSideCarForFourSeconds)
{
    CPLevel* level = LoadRing();
    ASSERT_NE(level, nullptr);
    Seconds(0.5f);
    CPPlayer* player = Player(); // dark side
    CPGameObject* post = Bonus("light", nullptr, BoxCentre(player));
    player->SetControls(1.0f, 0.0f);
    Frame();
    EXPECT_TRUE(player->IsLocked());
    EXPECT_TRUE(player->GetCar()->IsLocked());
    gameData->EraseBonus(post);
    Seconds(3.9f);
    EXPECT_TRUE(player->IsLocked());
    Seconds(0.2f);
    EXPECT_FALSE(player->IsLocked());
    EXPECT_FALSE(player->GetCar()->IsLocked());
}

TEST_F(PickupTest, EntriesThatCannotBeTouchedArePassedBy)
{
    CPLevel* level = LoadRing();
    ASSERT_NE(level, nullptr);
    Seconds(0.5f);
    CPPlayer* player = Player();
    player->SetDamage(50.0f);
    player->SetFlags(CPPlayer::kPlayerFlag | CPPlayer::kLightSide);
    const VECTOR3 at = BoxCentre(player);

    // An "empty" without its core is reported once and skipped; a null
    // entry and an object deleted while listed are passed by; the repair
    // after them is taken.
    Bonus("empty", nullptr, at);
    gameData->AddBonus(nullptr, 0);
    const CPGameObject* gone = Bonus("bonus_remont", nullptr, at);
    objects.erase(std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.get() == gone; }));
    Bonus("bonus_remont", nullptr, at);
    player->HandlePickups();
    player->HandlePickups();
    EXPECT_EQ(player->GetDamage(), 30.0f) << "one repair";
    const std::string line = "has no child \"v_bii\"";
    EXPECT_NE(m_reports.find(line), std::string::npos) << m_reports;
    EXPECT_EQ(m_reports.find(line), m_reports.rfind(line)) << "once";
    EXPECT_EQ(gameData->GetBonusCount(), 3u) << "the empty, the null and the deleted one's entries stay";

    // An "empty" with its core is a vortex touched within its core's box,
    // closer than other objects.
    gameData->ClearBonuses();
    CPGameObject* empty = Bonus("empty", "v_bii", at);
    empty->FindChild("v_bii")->SetObjectBox(CPBoundingBox(VECTOR3(), VECTOR3(0.5f, 0.5f, 0.5f)));
    empty->SetPosition(at + VECTOR3((0.5f + player->GetBoundsBox().half.x) / 0.8f * 1.02f, 0.0f, 0.0f));
    empty->UpdateTransform();
    Body(player)->SetLinearVelocity(VECTOR3());
    player->HandlePickups();
    EXPECT_EQ(player->GetTimeBonus(), 0.0f);
    empty->SetPosition(at + VECTOR3((0.5f + player->GetBoundsBox().half.x) / 0.8f * 0.98f, 0.0f, 0.0f));
    empty->UpdateTransform();
    player->HandlePickups();
    EXPECT_EQ(player->GetTimeBonus(), 4.0f);
}
