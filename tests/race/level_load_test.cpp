// Loading levels written with LevelFileWriter: what each object of the file
// becomes by its name, the size and number from the level's name, the camera
// sets of the player's car, and the loads that fail: every one leaves an
// empty level that starts, updates, answers and goes without harm.
#include <algorithm>

#include "LevelFixture.h"
#include "race/Camera.h"
#include "race/LevelBranch.h"
#include "race/LevelObjectNames.h"
#include "race/MiniMap.h"
#include "scene/ByteBuilder.h"
#include "scene/RenderObject.h"

using namespace level_test;

namespace
{

LevelObject Object(const std::string& name, const VECTOR3& position,
                   const QUATERNION& rotation = QUATERNION(0, 0, 0, 1), const VECTOR3& scale = VECTOR3(1, 1, 1))
{
    return {name, position, rotation, scale};
}

CPGameObject* ObjectAt(CPLevel& level, const VECTOR3& position)
{
    for (CPGameObject* object : level.GetLevelObjects())
        if (object->GetPosition() == position)
            return object;
    return nullptr;
}

void ExpectQuaternion(const QUATERNION& actual, const QUATERNION& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
    EXPECT_FLOAT_EQ(actual.w, expected.w) << what;
}

// Whatever became of a load, the empty or partial level takes the whole
// life and every question.
void ExerciseWholeLife(CPLevel& level)
{
    level.Start();
    g_DeltaTime = 0.02f;
    level.Update();
    level.UpdateRaceTime();
    RayQuery query;
    query.direction = VECTOR3(1, 0, 0);
    query.distance = 50.0f;
    level.CrossPlayerRay(query);
    level.CrossRay(query);
    level.HitsAnyParticipant(query);
    {
        std::vector<CPSmartPtr<CPGameObject>> near;
        level.CollectRayHits(VECTOR3(0, 0, 0), 20.0f, near);
    }
    level.PlayerFireAt(VECTOR3(1, 2, 3), nullptr);
    level.IsPlayerMovingBackwards();
    level.SetCameraView(1);
    level.StartOpponents();
    level.SubmitLight();
    level.Stop();
    g_DeltaTime = 0.0f;
}

} // namespace

TEST_F(LevelTest, ObjectsTakeTheirRolesFromTheirNames)
{
    WriteModel("crate", "model=crate.p3d\n");
    WriteBodiedBox("crate.p3d");
    const QUATERNION turned(0.1f, 0.2f, 0.3f, 0.927362f);
    const QUATERNION start = FacingHeading(30.0f);
    LevelFile file;
    file.objects = {
        Object("player", VECTOR3(10, 20, 1), start),
        Object("enemy1", VECTOR3(30, 40, 1), start),
        Object("enemy2", VECTOR3(50, 60, 1), turned),
        Object("checkpoint1,20", VECTOR3(100, 0, 0), turned, VECTOR3(20, 4, 10)),
        Object("checkpoint_a2,a,20", VECTOR3(110, 0, 0)),
        Object("chk3_barrier", VECTOR3(120, 0, 0), turned),
        Object("src_bridge", VECTOR3(7, 8, 9)),
        Object("stolb_start_left3", VECTOR3(-5, 0, 0)),
        Object("stolb_start_right", VECTOR3(5, 0, 0)),
        Object("tree12", VECTOR3(-100, -100, 0), turned, VECTOR3(2, 2, 2)),
        Object("crate", VECTOR3(-50, 0, 3), turned),
    };
    WriteLevel("level5", file);
    WriteModel("celica1_enemy", "model=box.x\ndescription=car.xml\n");
    WriteModel("celica2_enemy", "model=box.x\ndescription=car.xml\n");
    WriteModel("checkpoint_a", "model=box.x\n");

    CPLevel* level = Init("level5");
    ASSERT_TRUE(level->IsLoaded()) << m_reports;
    EXPECT_EQ(level->GetLevelNumber(), 5);
    EXPECT_EQ(level->GetLevelWidth(), 1000.0f);
    EXPECT_EQ(level->GetGridWidth(), 100);
    EXPECT_EQ(TestSky::s_lastFile, "skyscape5.txt");
    ASSERT_NE(level->GetMiniMap(), nullptr);
    EXPECT_EQ(level->GetMiniMap()->GetZoom(), CPMiniMap::kZoom);
    ASSERT_NE(level->GetTree(), nullptr);
    EXPECT_EQ(level->GetTree()->GetObjects().size(), 3u) << "the static scenery: two zones and the tree";

    // The starts as stored; opponents are lifted by 2 and named by level.
    ASSERT_NE(level->GetPlayer(), nullptr);
    EXPECT_EQ(level->GetPlayer()->GetPosition(), VECTOR3(10, 20, 1));
    ExpectQuaternion(level->GetPlayer()->GetOrientation(), start, "player start");
    EXPECT_EQ(level->GetPlayer()->GetCarName(), "zil_130_");
    EXPECT_EQ(level->GetCameraTarget(), level->GetPlayer());
    EXPECT_EQ(level->GetPlayer()->GetFlags(), 10);
    ASSERT_EQ(level->GetParticipants().size(), 2u);
    EXPECT_EQ(level->GetParticipants()[0]->GetPosition(), VECTOR3(30, 40, 3));
    EXPECT_EQ(level->GetParticipants()[1]->GetPosition(), VECTOR3(50, 60, 3));
    ExpectQuaternion(level->GetParticipants()[1]->GetOrientation(), turned, "opponent start");
    EXPECT_EQ(level->GetParticipants()[0]->GetCarName(), "celica1");
    EXPECT_EQ(level->GetParticipants()[1]->GetCarName(), "celica2");
    EXPECT_EQ(level->GetParticipants()[0]->GetAIRangeMin(), 3);
    EXPECT_EQ(level->GetParticipants()[0]->GetAIRangeMax(), 30);
    EXPECT_EQ(AsTest(level->GetParticipants()[0])->shadows, 1);
    EXPECT_EQ(AsTest(level->GetPlayer())->shadows, 1);

    // Zones: the second comma field plus 15 seconds; "a" reads as 0.
    ASSERT_EQ(level->GetCheckpointZones().size(), 2u);
    EXPECT_EQ(level->GetCheckpointZones()[0].allowance, 35.0f);
    EXPECT_EQ(level->GetCheckpointZones()[1].allowance, 15.0f);
    EXPECT_EQ(level->GetCheckpointZones()[0].object, ObjectAt(*level, VECTOR3(100, 0, 0)));

    // The mission checkpoint is hidden, with its number and model.
    ASSERT_EQ(level->GetMissionCheckpoints().size(), 1u);
    const MissionCheckpoint& chk = level->GetMissionCheckpoints().front();
    EXPECT_EQ(chk.numberText, "3");
    EXPECT_EQ(chk.number, 3);
    EXPECT_FALSE(chk.object->IsVisible());
    ExpectQuaternion(chk.object->GetOrientation(), QUATERNION(-0.1f, -0.2f, -0.3f, 0.927362f), "mission checkpoint");

    EXPECT_EQ(level->GetEnemySources().at("bridge"), VECTOR3(7, 8, 9));
    EXPECT_EQ(level->GetLeftStartPost(), VECTOR3(-5, 0, 0));
    EXPECT_EQ(level->GetRightStartPost(), VECTOR3(5, 0, 0));
    EXPECT_EQ(level->GetStartLineCentre(), VECTOR3(0, 0, 0));

    // Scenery: conjugated, static, its scale baked into its vertices.
    CPGameObject* tree = ObjectAt(*level, VECTOR3(-100, -100, 0));
    ASSERT_NE(tree, nullptr);
    ExpectQuaternion(tree->GetOrientation(), QUATERNION(-0.1f, -0.2f, -0.3f, 0.927362f), "scenery");
    EXPECT_TRUE(tree->IsStatic());
    EXPECT_TRUE(tree->IsPickable());
    EXPECT_FALSE(tree->IsShadowCaster());
    auto* mesh = dynamic_cast<CPRenderObject*>(tree->GetRenderNode());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetSourceVertices()[1].x, 2.0f);

    // A bodied object keeps its scale, gets a body in the world and stays
    // out of the static structure.
    CPGameObject* crate = ObjectAt(*level, VECTOR3(-50, 0, 3));
    ASSERT_NE(crate, nullptr);
    auto* data = dynamic_cast<CPPhysicData*>(crate->GetPhysicsData());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->HasBody());
    EXPECT_EQ(level->GetBodiedObjects(), std::vector<CPGameObject*>{crate});
    EXPECT_EQ(level->GetLevelObjects().size(), 4u);
}

TEST_F(LevelTest, ModesLeaveOutTheirObjects)
{
    LevelFile file;
    file.objects = {Object("enemy1", VECTOR3(1, 0, 0)), Object("enemy2", VECTOR3(2, 0, 0)),
                    Object("checkpoint7,20", VECTOR3(3, 0, 0)), Object("checkpoint7,a,20", VECTOR3(4, 0, 0))};
    WriteLevel("level1", file);
    gameData->SetPlayerName("bmw");
    WriteModel("bmw", "model=box.x\n");
    WriteModel("bmw1_enemy", "model=box.x\n");
    WriteModel("bmw2_enemy", "model=box.x\n");

    // Single race: no checkpoint objects, opponents in the player's car.
    CPLevel* level = Init("level1", true);
    ASSERT_TRUE(level->IsLoaded());
    EXPECT_TRUE(level->IsSingleRace());
    EXPECT_TRUE(level->GetCheckpointZones().empty());
    EXPECT_TRUE(level->GetLevelObjects().empty());
    ASSERT_EQ(level->GetParticipants().size(), 2u);
    EXPECT_EQ(level->GetParticipants()[1]->GetCarName(), "bmw2");

    // Time attack: no opponents, and the best run's car comes along.
    gameData->GetLevelRecord(0)->ghostCar = "bmw";
    WriteModel("bmw_", "model=box.x\n");
    level = Init("level1", false, true);
    ASSERT_TRUE(level->IsLoaded());
    EXPECT_TRUE(level->IsTimeAttack());
    EXPECT_TRUE(level->GetParticipants().empty());
    EXPECT_NE(level->GetRecordCarModel(), nullptr);
    EXPECT_EQ(level->GetCheckpointZones().size(), 2u);
}

TEST_F(LevelTest, TheLevelsNameGivesNumberSizeAndOpponents)
{
    const struct {
        const char* name;
        int32_t number;
        float size;
        const char* opponent;
    } cases[] = {{"level1", 1, 1000, "subaru1"},   {"level2", 2, 1150, "subaru1"}, {"level4", 4, 3800, "celica1"},
                 {"level7", 7, 1200, "lister1"},   {"level12", 12, 3800, "viper1"}, {"level13", 0, 1000, "1"},
                 {"Level1", 0, 1000, "1"},         {"demo", 0, 1000, "1"}};
    for (const auto& c : cases) {
        LevelFile file;
        file.objects = {Object("enemy1", VECTOR3(0, 0, 0))};
        WriteLevel(c.name, file);
        CPLevel* level = Init(c.name);
        ASSERT_TRUE(level->IsLoaded()) << c.name;
        EXPECT_EQ(level->GetLevelNumber(), c.number) << c.name;
        EXPECT_EQ(level->GetLevelWidth(), c.size) << c.name;
        EXPECT_EQ(level->GetLevelDepth(), c.size) << c.name;
        EXPECT_EQ(level->GetGridWidth(), int32_t(c.size / 10)) << c.name;
        ASSERT_EQ(level->GetParticipants().size(), 1u) << c.name;
        EXPECT_EQ(level->GetParticipants()[0]->GetCarName(), c.opponent) << c.name;
    }
}

TEST_F(LevelTest, ThePlayersCarGivesTheCameraSets)
{
    WriteLevel("level1", LevelFile());
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    const CPLevel::CameraSet& set0 = level->GetCameraSetValues(0);
    EXPECT_EQ(set0.distance, 6.5f);
    EXPECT_EQ(set0.height, 2.5f);
    EXPECT_FLOAT_EQ(set0.angle, -0.3f);
    EXPECT_EQ(set0.angleDivisor, 4.0f);
    EXPECT_EQ(set0.fieldOfView, 60.0f);
    EXPECT_EQ(level->GetCameraSetValues(1).distance, 9.0f);
    EXPECT_EQ(level->GetCameraSetValues(1).fieldOfView, 70.0f);
    EXPECT_EQ(level->GetCameraSetValues(2).height, 1.5f);
    EXPECT_EQ(level->GetCameraSetValues(2).fieldOfView, 50.0f) << "camera3 has no fov: it stays";
    // Set 0 is active after the load; the camera eases to its distance.
    EXPECT_EQ(level->GetCameraSet(), 0);
    EXPECT_EQ(level->GetCurrentDistance(), 6.5f);
    ASSERT_NE(level->GetCamera(), nullptr);
    EXPECT_EQ(level->GetCamera()->GetTargetDistance(), 6.5f);
    EXPECT_EQ(level->GetCamera()->GetDistance(), 7.0f);
    EXPECT_EQ(GetCurrentCamera(), level->GetCamera()->GetMainView());
    EXPECT_FLOAT_EQ(AsTest(level->GetPlayer())->engineVolume, soundVolume * 0.3f);
}

TEST_F(LevelTest, MissingModelsAreLeftOutAndNamedOnce)
{
    LevelFile file;
    for (int i = 0; i < 5; ++i)
        file.objects.push_back(Object("rock" + std::to_string(i), VECTOR3(float(i), 0, 0)));
    file.objects.push_back(Object("tree", VECTOR3(9, 9, 0)));
    WriteLevel("level1", file);
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    EXPECT_EQ(level->GetLevelObjects().size(), 1u);
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = m_reports.find(text); at != std::string::npos; at = m_reports.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("rock.rdf"), 1u) << m_reports;
    EXPECT_EQ(count("road_phys1.rdf"), 1u);
    EXPECT_EQ(count("level1.rdf"), 1u);
    // The race still runs on what exists.
    level->Start();
    EXPECT_TRUE(level->IsRunning());
}

TEST_F(LevelTest, AtMostElevenOpponentsRace)
{
    LevelFile file;
    for (int i = 1; i <= 13; ++i)
        file.objects.push_back(Object("enemy" + std::to_string(i), VECTOR3(float(i) * 10, 0, 0)));
    WriteLevel("level1", file);
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    EXPECT_EQ(level->GetParticipants().size(), CPLevel::kMaxOpponents);
    EXPECT_NE(m_reports.find("enemy12"), std::string::npos) << m_reports;
    EXPECT_NE(m_reports.find("enemy13"), std::string::npos);
}

TEST_F(LevelTest, EveryTruncationFailsCleanlyAndLeavesAnEmptyLevel)
{
    LevelFile file = RingLevel(2);
    file.lights.push_back(LevelLight());
    file.objects.push_back(Object("tree", VECTOR3(1, 2, 0)));
    file.objects.push_back(Object("chk1_barrier", VECTOR3(3, 2, 0)));
    const std::vector<uint8_t> bytes = LevelFileBytes(file);
    for (size_t size = 0; size < bytes.size(); ++size) {
        CPFileReader reader("Data\\Levels\\level1.lvl");
        reader.LoadFromMemory(bytes.data(), size);
        DeleteLevel();
        auto* level = new CPLevel();
        m_reports.clear();
        ASSERT_FALSE(level->Load("level1", reader, false, false)) << size;
        EXPECT_FALSE(level->IsLoaded());
        EXPECT_EQ(std::count(m_reports.begin(), m_reports.end(), '\n'), 1) << size << ": " << m_reports;
        EXPECT_NE(m_reports.find("level1.lvl"), std::string::npos) << size;
        EXPECT_EQ(level->GetPlayer(), nullptr);
        EXPECT_TRUE(level->GetLevelObjects().empty());
        ExerciseWholeLife(*level);
        DeleteLevel();
        EXPECT_EQ(GetLevel(), nullptr);
    }
    // The whole file loads, and so does its life.
    CPFileReader reader("Data\\Levels\\level1.lvl");
    reader.LoadFromMemory(bytes.data(), bytes.size());
    auto* level = new CPLevel();
    ASSERT_TRUE(level->Load("level1", reader, false, false)) << m_reports;
    ExerciseWholeLife(*level);
}

TEST_F(LevelTest, DamagedCountsAndNamesFailBeforeAnythingIsMade)
{
    using scene_test::ByteBuilder;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"negative lights", ByteBuilder().Floats({0, 0, 0, 0}).I32(-1).I32(0).I32(0).bytes},
        {"lights beyond the end", ByteBuilder().Floats({0, 0, 0, 0}).I32(1000000).I32(0).I32(0).bytes},
        {"negative objects", ByteBuilder().Floats({0, 0, 0, 0}).I32(0).I32(-5).I32(0).bytes},
        {"huge object count", ByteBuilder().Floats({0, 0, 0, 0}).I32(0).I32(0x7fffffff).I32(0).bytes},
        {"name longer than the file",
         ByteBuilder().Floats({0, 0, 0, 0}).I32(0).I32(1).I32(1 << 30).Raw("tree").Zeros(40).I32(0).bytes},
        {"negative name length", ByteBuilder().Floats({0, 0, 0, 0}).I32(0).I32(1).I32(-4).Zeros(40).I32(0).bytes},
        {"negative splines", ByteBuilder().Floats({0, 0, 0, 0}).I32(0).I32(0).I32(-1).bytes},
        {"huge spline segments",
         ByteBuilder().Floats({0, 0, 0, 0}).I32(0).I32(0).I32(1).String("c_path").I32(1).I32(0x40000000).bytes},
    };
    for (const auto& c : cases) {
        WriteFile("Data/Levels/level1.lvl", c.bytes);
        m_reports.clear();
        const int madeBefore = factory.made;
        CPLevel* level = Init("level1");
        EXPECT_FALSE(level->IsLoaded()) << c.what;
        EXPECT_EQ(factory.made, madeBefore) << c.what;
        EXPECT_EQ(level->GetCamera(), nullptr) << c.what;
        EXPECT_NE(m_reports.find("Data\\Levels\\level1.lvl"), std::string::npos) << c.what << ": " << m_reports;
        ExerciseWholeLife(*level);
    }
}

TEST_F(LevelTest, RefusedAndMissingLevelsLeaveAnEmptyLevel)
{
    WriteLevel("level1", RingLevel());
    WriteFile("secret.lvl", LevelFileBytes(RingLevel()));
    for (const char* name : {"..\\..\\secret", "../secret", "sub/level1", "", "..", "c:level1", "nothing"}) {
        m_reports.clear();
        CPLevel* level = Init(name);
        EXPECT_FALSE(level->IsLoaded()) << name;
        EXPECT_EQ(std::count(m_reports.begin(), m_reports.end(), '\n'), 1) << name << ": " << m_reports;
        ExerciseWholeLife(*level);
    }
    // Without a participant factory nothing can race: the load fails whole.
    SetParticipantFactory(nullptr);
    m_reports.clear();
    CPLevel* level = Init("level1");
    EXPECT_FALSE(level->IsLoaded());
    EXPECT_NE(m_reports.find("participant"), std::string::npos) << m_reports;
    ExerciseWholeLife(*level);
    SetParticipantFactory(&factory);
    // A level loads once.
    level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    EXPECT_FALSE(level->Load("level1", false, false));
    EXPECT_TRUE(level->IsLoaded());
}

TEST_F(LevelTest, TheRoadSplinesAreKeptByName)
{
    LevelFile file = RingLevel();
    file.splines.push_back(CircleSpline("other", 50.0f));
    file.splines.push_back({"left", 1, {}}); // no piece: dropped, the earlier left stays
    WriteLevel("level1", file);
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded()) << m_reports;
    ASSERT_NE(level->GetCentrePath(), nullptr);
    ASSERT_NE(level->GetLeftSpline(), nullptr);
    ASSERT_NE(level->GetRightSpline(), nullptr);
    EXPECT_EQ(level->GetCentrePath()->GetName(), "c_path");
    EXPECT_GT(level->GetLeftSpline()->GetPieceCount(), 100);
    EXPECT_EQ(level->GetPathHint(0), level->GetCentrePath()->GetFirstLine());
    EXPECT_EQ(AsTest(level->GetPlayer())->followed, level->GetCentrePath()->GetFirstLine());
    ASSERT_GT(drivers.routes.size(), size_t(CPLevel::kPlayerDriver));
    EXPECT_EQ(drivers.routes[CPLevel::kPlayerDriver][0], level->GetCentrePath()->GetFirstLine());
    EXPECT_EQ(drivers.routes[CPLevel::kPlayerDriver][2], level->GetLeftSpline()->GetFirstLine());
    EXPECT_EQ(drivers.routes[CPLevel::kPlayerDriver][1], level->GetRightSpline()->GetFirstLine());
}

TEST_F(LevelTest, TheRoadHoldsTheSplinesAndTheTerrainCoversTheLevel)
{
    // A road field 100 units square at height 2, vertices 10 apart.
    MeshNode road;
    road.name = "road";
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i) {
            CPVertex v;
            v.x = -50.0f + 10.0f * float(i), v.y = -50.0f + 10.0f * float(j), v.z = 2.0f;
            road.vertices.push_back(v);
        }
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            const uint16_t a = uint16_t(j * 11 + i);
            road.indices.insert(road.indices.end(), {a, uint16_t(a + 1), uint16_t(a + 12), a, uint16_t(a + 12),
                                                     uint16_t(a + 11)});
        }
    MeshFile mesh;
    mesh.roots = {road};
    WriteFile("Data/Meshes/road.x", MeshFileBytes(mesh, false));
    WriteModel("road_phys1", "model=road.x\n");
    WriteModel("land", "model=box.x\n");
    plane = 1.0f;

    LevelFile file;
    file.splines = {CircleSpline("c_path", 30.0f, 4)};
    WriteLevel("level1", file);
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded()) << m_reports;
    ASSERT_NE(level->GetRoadPhysics(), nullptr);
    EXPECT_FALSE(level->GetRoadPhysics()->IsShadowCaster());
    EXPECT_FLOAT_EQ(physics->GetGroundHeight(VECTOR3(3, 4, 50)), 2.0f);
    ASSERT_NE(level->GetCentrePath(), nullptr);
    for (int i = 0; i < level->GetCentrePath()->GetPieceCount(); ++i)
        EXPECT_FLOAT_EQ(level->GetCentrePath()->GetPiece(i)->centre.z, 2.0f) << "piece " << i;

    // The terrain: one quad over the whole level, just below the ground.
    ASSERT_NE(level->GetTerrain(), nullptr);
    auto* quad = dynamic_cast<CPRenderObject*>(level->GetTerrain()->GetRenderNode());
    ASSERT_NE(quad, nullptr);
    ASSERT_EQ(quad->GetSourceVertices().size(), 4u);
    EXPECT_EQ(quad->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    const CPVertex& far = quad->GetSourceVertices()[2];
    EXPECT_EQ(far.x, 500.0f);
    EXPECT_EQ(far.y, 500.0f);
    EXPECT_EQ(far.z, -0.6f);
    EXPECT_EQ(far.u1, 200.0f);
    EXPECT_EQ(far.v1, 200.0f);
}
