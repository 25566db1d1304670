// A car's description and its build on small cars made here: the rows of
// the XML, both layouts, what a bad or missing value does, the tuning
// commands of the player's car, and the rays on the anchors the model has.
#include "CarFixture.h"

#include <cmath>
#include <cstdio>

#include "script/ScriptManager.h"

using namespace vehicles_test;

namespace
{
// Every value of the description, with its own numbers.
const char* const kFullRows = R"(
<physics debug="true">
  <geometry><wheels count="6" x="0.1" y="0.4" length="0.8" radius="0.3" front_min_radius="0.25"
                    back_min_radius="0.35" width="0.2" fixed="max"/></geometry>
  <params>
    <wheels spring1="1000" spring2="1100" damping="120"/>
    <speed max_front_speed="33" max_rear_speed="9" angle="0.5"/>
    <friction front="700" back="800" slide="0.6"/>
    <acceleration front="900" back="950" brake="60" accel_front="1.5" accel_back="0.25" speed_front="44.5"
                  speed_back="11"/>
    <inertion yaw="0.2" pitch="0.3"/>
  </params>
</physics>
<camera fov_div="2.25"/>
<render><shadow name="jeep_shadow"/></render>
)";

// Rays and springs that carry the small car.
const char* const kDrivable = R"(<physics><geometry><wheels count="4" y="0.35" length="0.6"/></geometry>
  <params><wheels spring1="16000" spring2="16000" damping="5000"/><acceleration front="2500"/></params>
</physics>)";

class CarDescriptionTest : public scene_test::ModelTest
{
protected:
    void SetUp() override
    {
        scene_test::ModelTest::SetUp();
        cars = std::make_unique<CarWorld>();
        RoadMesh mesh;
        mesh.Flat(400.0f);
        cars->BuildRoad(mesh);
    }
    void TearDown() override
    {
        cars.reset();
        scripts.reset();
        cam_speed = m_difficulty;
        scene_test::ModelTest::TearDown();
    }

    // A participant with a 1000 kg box chassis, the description given (each
    // test names its own, as the log tells each description's faults once)
    // and the anchors "w<n>" of the wheels named, at the demo car's places.
    CPPlayer* SmallCar(const std::string& name, const std::string& xml, std::vector<int> anchors = {0, 1, 2, 3})
    {
        auto* car = dynamic_cast<CPPlayer*>(GetParticipantFactory()->CreateParticipant());
        cars->participants.emplace_back(car);
        car->SetDescriptionName(name);
        car->GetDescription().Parse(xml.c_str());
        IPPhysicsData* data = car->CreatePhysicsData();
        data->SetBody(1.8f, 0.6f, 4.0f, 1000.0f);
        data->AddBoxShape(VECTOR3(0, 0, 0.35f), QUATERNION(0, 0, 0, 1), 1.8f, 0.6f, 4.0f, 1000.0f);
        for (int i : anchors) {
            auto* anchor = new CPGameObject("w" + std::to_string(i));
            anchor->SetPosition(VECTOR3(i % 2 == 0 ? -0.85f : 0.85f, i < 2 ? -1.3f : 1.3f - 0.5f * (i / 4),
                                        0.35f));
            car->AddChild(anchor);
        }
        car->SetPosition(VECTOR3(float(cars->participants.size()) * 10.0f, 0.0f, 0.3f));
        car->UpdateTransform();
        return car;
    }
    // The small car built as the level builds a participant's.
    CPPlayer* BuiltCar(const std::string& name, const std::string& xml, bool isPlayer = false,
                       std::vector<int> anchors = {0, 1, 2, 3})
    {
        CPPlayer* car = SmallCar(name, xml, anchors);
        cars->physics->ActivateObject(car);
        cars->physics->AddObject(car, 1, CPPhysics::kCarMaterial);
        cars->physics->CreateCar(car, isPlayer ? 1 : 0);
        return car;
    }
    static CarParams Read(const CPGameObject& car)
    {
        CarParams params;
        CarTuning tuning;
        ReadCarParams(car, params, tuning);
        return params;
    }

    // The script "jeep" (and "game_interface"), running, that the car posts to.
    void StartScripts()
    {
        WriteText("Data/Scripts/list.dat", "jeep t_level\r\ngame_interface t_interface\r\n");
        WriteText("Data/Scripts/jeep.lua", "");
        WriteText("Data/Scripts/game_interface.lua", "");
        scripts = std::make_unique<CPScriptManager>();
        ASSERT_TRUE(scripts->LoadScriptList());
        scripts->FindScript("jeep")->Start();
        scripts->FindScript("game_interface")->Start();
    }
    std::vector<std::string> Posted(const std::string& script)
    {
        std::vector<std::string> out;
        CPSmartPtr<CPLuaScript> target = scripts->FindScript(script);
        while (target->SetNextCommand()) {
            const ScriptCommand* c = target->GetCurrentCommand();
            std::string line = c->name;
            for (const std::string& p : c->params)
                line += " " + p;
            out.push_back(line);
        }
        return out;
    }

    std::unique_ptr<CarWorld> cars;
    std::unique_ptr<CPScriptManager> scripts;

private:
    int m_difficulty = cam_speed;
};
}

TEST_F(CarDescriptionTest, EveryRowIsReadFromEitherLayout)
{
    // Under the one root element, as the demo data has it, or at the top.
    const std::string layouts[] = {std::string("<root>") + kFullRows + "</root>", kFullRows};
    int n = 0;
    for (const std::string& xml : layouts) {
        SCOPED_TRACE(n);
        const CarParams p = Read(*SmallCar("rows" + std::to_string(n++) + ".xml", xml));
        EXPECT_EQ(p.wheelCount, 6);
        EXPECT_FLOAT_EQ(p.rayInset, 0.1f);
        EXPECT_FLOAT_EQ(p.rayHeight, 0.4f);
        EXPECT_FLOAT_EQ(p.rayLength, 0.8f);
        EXPECT_FLOAT_EQ(p.wheelRadius, 0.3f);
        EXPECT_FLOAT_EQ(p.frontMinRadius, 0.25f);
        EXPECT_FLOAT_EQ(p.backMinRadius, 0.35f);
        EXPECT_FLOAT_EQ(p.wheelWidth, 0.2f);
        EXPECT_FALSE(p.fixedMin);
        EXPECT_TRUE(p.fixedMax);
        EXPECT_TRUE(p.debug);
        EXPECT_FLOAT_EQ(p.springFront, 1000.0f);
        EXPECT_FLOAT_EQ(p.springRear, 1100.0f);
        EXPECT_FLOAT_EQ(p.damping, 120.0f);
        EXPECT_FLOAT_EQ(p.maxFrontSpeed, 33.0f);
        EXPECT_FLOAT_EQ(p.maxRearSpeed, 9.0f);
        EXPECT_FLOAT_EQ(p.frictionFront, 700.0f);
        EXPECT_FLOAT_EQ(p.frictionBack, 800.0f);
        EXPECT_FLOAT_EQ(p.slide, 0.6f);
        EXPECT_FLOAT_EQ(p.accelFront, 900.0f);
        EXPECT_FLOAT_EQ(p.accelBack, 950.0f);
        EXPECT_FLOAT_EQ(p.brake, 60.0f);
        EXPECT_FLOAT_EQ(p.inertionYaw, 0.2f);
        EXPECT_FLOAT_EQ(p.inertionPitch, 0.3f);
        EXPECT_EQ(p.shadowName, "jeep_shadow");
    }
    EXPECT_EQ(log->Count("Car: "), 0u) << log->Text();
}

TEST_F(CarDescriptionTest, MissingValuesKeepTheirDefaultsAndAreLoggedOnceByName)
{
    const char* xml = R"(<root><physics><geometry><wheels count="2"/></geometry>
        <params><friction front="50"/></params></physics></root>)";
    const CarParams defaults;
    CPPlayer* car = SmallCar("sparse.xml", xml);
    const CarParams p = Read(*car);
    EXPECT_EQ(p.wheelCount, 2);
    EXPECT_FLOAT_EQ(p.frictionFront, 50.0f);
    EXPECT_FLOAT_EQ(p.frictionBack, defaults.frictionBack);
    EXPECT_FLOAT_EQ(p.rayLength, defaults.rayLength);
    EXPECT_FLOAT_EQ(p.springFront, defaults.springFront);
    EXPECT_FLOAT_EQ(p.accelFront, defaults.accelFront);
    EXPECT_FLOAT_EQ(p.inertionPitch, defaults.inertionPitch);
    EXPECT_FALSE(p.debug);
    EXPECT_TRUE(p.shadowName.empty());
    // One line per missing value or row, naming the file.
    EXPECT_EQ(log->Count("sparse.xml: physics/geometry/wheels has no length; 1.5 is used"), 1u) << log->Text();
    EXPECT_EQ(log->Count("sparse.xml: physics/params/friction has no back; 240 is used"), 1u);
    EXPECT_EQ(log->Count("sparse.xml: has no physics/params/wheels"), 1u);
    EXPECT_EQ(log->Count("sparse.xml: has no render/shadow"), 1u);
    // A second car of the same description says nothing new.
    const std::string before = log->Text();
    Read(*SmallCar("sparse.xml", xml));
    EXPECT_EQ(log->Text(), before);
    // No description at all: the defaults, every row reported.
    const CarParams none = Read(*SmallCar("absent.xml", ""));
    EXPECT_EQ(none.wheelCount, 4);
    EXPECT_FLOAT_EQ(none.rayLength, defaults.rayLength);
    EXPECT_EQ(log->Count("absent.xml: has no "), 7u) << log->Text();
}

TEST_F(CarDescriptionTest, UnusableValuesAreReportedAndLeftOut)
{
    struct Case {
        const char* name;
        const char* xml;
        int32_t count;
        float springFront, damping, slide, rayLength;
        const char* logged;
    };
    const Case cases[] = {
        {"many.xml", R"(<physics><geometry><wheels count="12"/></geometry></physics>)", 8, 140, 150, 0.9f, 1.5f,
         "count=\"12\" is outside 0..8; the car has 8 rays"},
        {"below.xml", R"(<physics><geometry><wheels count="-3"/></geometry></physics>)", 0, 140, 150, 0.9f, 1.5f,
         "the car has 0 rays"},
        {"part.xml", R"(<physics><geometry><wheels count="2.9"/></geometry></physics>)", 2, 140, 150, 0.9f, 1.5f,
         nullptr},
        {"nan.xml", R"(<physics><geometry><wheels length="nan"/></geometry>
                          <params><wheels spring1="inf" damping="lots"/></params></physics>)",
         4, 140, 150, 0.9f, 1.5f, "spring1=\"inf\" is no number; 140 is used"},
        {"far.xml", R"(<physics><geometry><wheels length="1e6"/></geometry></physics>)", 4, 140, 150, 0.9f, 1.5f,
         "length=\"1e6\" is beyond 100; 1.5 is used"},
        {"negative.xml", R"(<physics><params><wheels spring1="-5" damping="-1"/><friction slide="1.5"/></params>
                             </physics>)",
         4, 0, 0, 1.0f, 1.5f, "spring1 -5 is below 0; the front rays have no spring"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CarParams p = Read(*SmallCar(c.name, c.xml));
        EXPECT_EQ(p.wheelCount, c.count);
        EXPECT_FLOAT_EQ(p.springFront, c.springFront);
        EXPECT_FLOAT_EQ(p.damping, c.damping);
        EXPECT_FLOAT_EQ(p.slide, c.slide);
        EXPECT_FLOAT_EQ(p.rayLength, c.rayLength);
        if (c.logged) {
            EXPECT_EQ(log->Count(c.logged), 1u) << log->Text();
        }
    }
    EXPECT_EQ(log->Count("nan.xml: physics/geometry/wheels length=\"nan\" is no number"), 1u);
    EXPECT_EQ(log->Count("nan.xml: physics/params/wheels damping=\"lots\" is no number"), 1u);
}

TEST_F(CarDescriptionTest, OnlyTheExactWordTrueTurnsTheDebugRaysOn)
{
    const std::pair<const char*, bool> cases[] = {
        {R"(<physics debug="true"/>)", true}, {R"(<physics debug="TRUE"/>)", false},
        {R"(<physics debug="1"/>)", false},   {R"(<physics/>)", false}};
    int n = 0;
    for (const auto& [xml, on] : cases) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(Read(*SmallCar("debug" + std::to_string(n++) + ".xml", xml)).debug, on);
    }
}

TEST_F(CarDescriptionTest, ThePlayersCarPostsItsTuningToJeepOnce)
{
    StartScripts();
    const std::string full = std::string("<root>") + kFullRows + "</root>";
    BuiltCar("tuned.xml", full, false);
    EXPECT_TRUE(Posted("jeep").empty()) << "an opponent's car posts nothing";
    BuiltCar("tuned.xml", full, true);
    EXPECT_EQ(Posted("jeep"), (std::vector<std::string>{"set_car_params 0.50 2.25 1.50 0.25",
                                                        "set_car_params2 44.50 11.00"}));
    // Without angle nothing goes; with angle, a missing value goes as 0.00.
    BuiltCar("plain.xml", R"(<physics><params><speed max_front_speed="30"/></params></physics>)", true);
    EXPECT_TRUE(Posted("jeep").empty());
    BuiltCar("angle.xml", R"(<physics><params><speed angle="0.25"/><acceleration accel_back="3"/></params>
                             </physics>)",
             true);
    EXPECT_EQ(Posted("jeep"), (std::vector<std::string>{"set_car_params 0.25 0.00 0.00 3.00",
                                                        "set_car_params2 0.00 0.00"}));
    EXPECT_EQ(log->Count("angle.xml: has no camera; fov_div is posted as 0.00"), 1u) << log->Text();
}

TEST_F(CarDescriptionTest, RaysStandOnTheirAnchorsAndOnlyTheFirstTwoSteer)
{
    struct Case {
        const char* name;
        const char* xml;
        std::vector<int> anchors;
        std::vector<int> rays;  // the rays built
    };
    const Case cases[] = {
        {"four.xml", R"(<physics><geometry><wheels count="4" x="0.1" y="0.5" length="0.9"/></geometry></physics>)",
         {0, 1, 2, 3}, {0, 1, 2, 3}},
        // Two rays: both on the front axle, none at the rear.
        {"two.xml", R"(<physics><geometry><wheels count="2" x="0.1" y="0.5" length="0.9"/></geometry></physics>)",
         {0, 1, 2, 3}, {0, 1}},
        // A model without "w1": the car drives on the wheels it has.
        {"gap.xml", R"(<physics><geometry><wheels count="4" x="0.1" y="0.5" length="0.9"/></geometry></physics>)",
         {0, 2, 3}, {0, 2, 3}},
        {"six.xml", R"(<physics><geometry><wheels count="6" x="0.1" y="0.5" length="0.9"/></geometry></physics>)",
         {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPPlayer* player = BuiltCar(c.name, c.xml, false, c.anchors);
        CPCar* car = player->GetCar();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetRayCount(), int32_t(c.rays.size()));
        for (int ray : c.rays) {
            const Sensor* sensor = car->GetSensor(ray);
            ASSERT_NE(sensor, nullptr) << ray;
            CPGameObject* anchor = player->FindChild("w" + std::to_string(ray));
            const float side = ray % 2 == 0 ? 1.0f : -1.0f;
            EXPECT_FLOAT_EQ(sensor->GetOrigin().x, anchor->GetPosition().x - side * 0.1f);
            EXPECT_FLOAT_EQ(sensor->GetOrigin().y, anchor->GetPosition().y);
            EXPECT_FLOAT_EQ(sensor->GetOrigin().z, 0.5f);
            EXPECT_FLOAT_EQ(sensor->GetRay().z, -0.9f);
            EXPECT_FALSE(anchor->IsVisible());
        }
        // The car drives every sub-step.
        ASSERT_NE(car->GetControllerNode(), nullptr);
        EXPECT_EQ(car->GetControllerNode()->period, 0);
    }
    EXPECT_EQ(log->Count("has no child \"w1\"; it drives without ray 1"), 1u) << log->Text();
}

TEST_F(CarDescriptionTest, ACarMissingAWheelOrASensorStillDrives)
{
    // Three anchors on a model of four wheels: it stands and goes forward.
    CPPlayer* three = BuiltCar("three.xml", kDrivable, true, {0, 1, 2});
    // A world without sensors: no rays at all, and it says so.
    while (cars->physics->GetWorld()->SensorPool().Take()) {
    }
    CPPlayer* blind = BuiltCar("blind.xml", "<root/>", false);
    EXPECT_EQ(blind->GetCar()->GetRayCount(), 0);
    EXPECT_EQ(log->Count("no sensor left for ray 0"), 1u) << log->Text();

    cars->Seconds(2.0f);
    EXPECT_GT(three->GetPosition().z, -0.2f) << "it does not sink through the road";
    three->SetControls(1.0f, 0.0f);
    const VECTOR3 start = three->GetPosition();
    cars->Seconds(1.0f);
    EXPECT_LT(three->GetPosition().y, start.y - 1.0f) << "forward, -y";
}

TEST_F(CarDescriptionTest, UnusableNumbersMakeNoNaN)
{
    const char* xml = R"(<physics><geometry><wheels count="4" y="0.35" length="0.6" radius="0"/></geometry>
        <params><wheels spring1="-1" spring2="5000000" damping="-3"/><speed max_front_speed="0" max_rear_speed="-2"/>
        <friction front="-5" slide="7"/><acceleration front="1e39" back="-100" brake="-4"/></params></physics>)";
    CPPlayer* player = BuiltCar("broken.xml", xml, true);
    CPCar* car = player->GetCar();
    for (float throttle : {1.0f, -1.0f, 0.0f}) {
        player->SetControls(throttle, 0.5f);
        car->SetRearLights(throttle < 0.0f, throttle < 0.0f);
        car->SetBoost(1.0f);
        cars->Seconds(0.5f);
        const ControllerNode* node = car->GetControllerNode();
        ASSERT_NE(node, nullptr);
        for (float v : {node->force.x, node->force.y, node->force.z, node->torque.x, node->torque.y, node->torque.z})
            ASSERT_TRUE(std::isfinite(v));
        const VECTOR3& p = player->GetPosition();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        for (int ray = 0; ray < 4; ++ray)
            ASSERT_TRUE(std::isfinite(car->GetRollAngle(ray)));
    }
    EXPECT_EQ(log->Count("broken.xml: wheel radius 0 is not above 0; the wheels do not turn"), 1u) << log->Text();
    EXPECT_EQ(log->Count("broken.xml: max_front_speed 0 is not above 0"), 1u);
    EXPECT_EQ(log->Count("spring2 5e+06 of \"PLAYER\" is stiffer than its mass can carry; 900000 is used"), 1u);
}

TEST_F(CarDescriptionTest, ANewCarReplacesTheOldAndEveryCarLetsGoOfItsWorld)
{
    CPPlayer* player = BuiltCar("again.xml", "<root/>", false);
    player->SetControls(1.0f, 0.0f);
    cars->Seconds(0.5f);
    const ControllerNode* old = player->GetCar()->GetControllerNode();
    ASSERT_NE(old, nullptr);
    cars->physics->CreateCar(player, 0);
    // The old car's node no longer runs nor pushes.
    EXPECT_EQ(old->controller, nullptr);
    EXPECT_EQ(old->GetForce(), VECTOR3());
    EXPECT_NE(player->GetCar()->GetControllerNode(), old);
    cars->Seconds(0.5f);

    // A participant deleted while the world runs leaves nothing behind that
    // the next sub-step would call.
    CPPlayer* gone = BuiltCar("gone.xml", "<root/>", false);
    cars->Seconds(0.1f);
    cars->participants.erase(std::find_if(cars->participants.begin(), cars->participants.end(),
                                          [&](const auto& p) { return p.get() == gone; }));
    cars->Seconds(0.5f);

    // The world goes first: the cars forget it.
    cars->physics->ReleaseAll();
    EXPECT_EQ(player->GetCar()->GetControllerNode(), nullptr);
    EXPECT_EQ(player->GetCar()->GetRayCount(), 0);
    cars->Seconds(0.1f);
}
