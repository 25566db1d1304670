// The demo levels load as the game loads them: in a copy of the assembled
// game folder's data, every file each level names is found (no line of the
// log says one could not be read or stands in for one), and the level gets
// its scene, road, splines, opponents, checkpoints, enemy sources and
// mission checkpoints, in a race, a single race and a time attack.
#include "BuiltGameFiles.h"
#include "LevelFixture.h"

#include "race/Spline.h"

using namespace level_test;
namespace fs = std::filesystem;

namespace
{

const fs::path kData = fs::path(KOVRANT_GAME_DIR) / "Data";

class DemoLevelLoadTest : public LevelTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GameFolderHas("Data/Levels/level1.lvl"));
        LevelTest::SetUp();
        for (const char* folder : {"Meshes", "Levels", "Textures", "Descriptions", "Clouds", "Effects"})
            fs::copy(kData / folder, fs::current_path() / "Data" / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        m_reports.clear();
    }

    void ExpectNothingMissing(const std::string& what)
    {
        for (const char* complaint : {"could not be read", "is missing", "stands in", "cannot be read"})
            EXPECT_EQ(m_reports.find(complaint), std::string::npos) << what << ":\n" << m_reports;
        m_reports.clear();
    }
};

struct DemoLevel {
    const char* name;
    int minimumPieces, maximumPieces;
};

} // namespace

TEST_F(DemoLevelLoadTest, EachLevelFindsEveryFileItNames)
{
    for (const DemoLevel& demo : {DemoLevel{"level1", 170, 190}, DemoLevel{"level2", 250, 290}}) {
        SCOPED_TRACE(demo.name);
        CPLevel* level = Init(demo.name);
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(level->IsLoaded()) << m_reports;
        ExpectNothingMissing(demo.name);

        EXPECT_NE(level->GetScene(), nullptr);
        ASSERT_NE(level->GetRoadPhysics(), nullptr);
        EXPECT_EQ(level->GetRoadPhysics()->GetChildCount(), 0u);
        ASSERT_NE(level->GetCentrePath(), nullptr);
        EXPECT_NE(level->GetLeftSpline(), nullptr);
        EXPECT_NE(level->GetRightSpline(), nullptr);
        EXPECT_GT(level->GetCentrePath()->GetPieceCount(), demo.minimumPieces);
        EXPECT_LT(level->GetCentrePath()->GetPieceCount(), demo.maximumPieces);
        EXPECT_NE(level->GetPlayer(), nullptr);
        EXPECT_EQ(level->GetParticipants().size(), 3u) << "three opponents";
        EXPECT_EQ(level->GetCheckpointZones().size(), 6u);
        // Each box holds a car on the road at its place, from its wheels to its roof.
        for (const CheckpointZone& zone : level->GetCheckpointZones()) {
            EXPECT_FLOAT_EQ(zone.allowance, 35.0f);
            EXPECT_FALSE(zone.object->IsVisible());
            const VECTOR3 at = zone.object->GetPosition();
            const CPAxisBox& box = zone.object->GetPickBox();
            for (const VECTOR3& side : {VECTOR3(0, 0, 0.1f), VECTOR3(0, 0, 2.0f)})
                EXPECT_TRUE(box.Contains(at + side)) << "z " << side.z;
            // Longer along the road than a piece of the line (10.5), so a car
            // moved piece by piece lands in every one.
            EXPECT_GT(std::hypot(box.half.x, box.half.y), 10.5f);
        }
        EXPECT_EQ(level->GetEnemySources().count("bridge"), 1u);
        EXPECT_EQ(level->GetMissionCheckpoints().size(), 3u);
        EXPECT_GT(level->GetLevelObjects().size(), 150u) << "pick-ups and scenery";
        EXPECT_FALSE(level->GetBodiedObjects().empty()) << "the crates and barrels";
        // The start line crosses the road at its start.
        const VECTOR3 centre = level->GetStartLineCentre();
        const CPLine* first = level->GetCentrePath()->GetFirstLine();
        EXPECT_LT(std::hypot(centre.x - first->centre.x, centre.y - first->centre.y), 12.0f);

        // A single race sets the player's car against its own kind, and a
        // time attack has no opponents at all.
        ASSERT_TRUE(Init(demo.name, true, false)->IsLoaded());
        ExpectNothingMissing(std::string(demo.name) + ", single race");
        EXPECT_EQ(GetLevel()->GetParticipants().size(), 3u);
        ASSERT_TRUE(Init(demo.name, false, true)->IsLoaded());
        ExpectNothingMissing(std::string(demo.name) + ", time attack");
        EXPECT_TRUE(GetLevel()->GetParticipants().empty());
    }
}
