// The level's questions: segments against the objects near the player and
// against the player, participants in a segment, objects near a point, the
// object grid, firing at a point and driving against the track.
#include "LevelFixture.h"

#include <algorithm>

using namespace level_test;

namespace
{

RayQuery Segment(const VECTOR3& from, const VECTOR3& to)
{
    RayQuery query;
    query.origin = from;
    VECTOR3 d = to - from;
    query.distance = Vec3Length(&d);
    Vec3Normalize(&query.direction, &d);
    return query;
}

LevelFile QueryLevel()
{
    LevelFile file;
    file.objects = {{"player", VECTOR3(0, 0, 0), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)},
                    {"tree1", VECTOR3(5, 0, 0), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)},
                    {"tree2", VECTOR3(100, 0, 0), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)},
                    {"enemy1", VECTOR3(0, 50, -2), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)}};
    return file;
}

} // namespace

TEST_F(LevelTest, SegmentsSeeTheObjectsOnlyNearThePlayer)
{
    WriteLevel("level1", QueryLevel());
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded()) << m_reports;

    // Near the player: the tree at x 5 is hit, the player only by CrossRay.
    RayQuery past = Segment(VECTOR3(5, -10, 0.2f), VECTOR3(5, 10, 0.2f));
    EXPECT_TRUE(level->IsNearPlayer(past));
    EXPECT_TRUE(level->CrossPlayerRay(past));
    EXPECT_EQ(past.hitObject, level->GetLevelObjects()[0]);
    // The end point is where the nearest hit lies.
    EXPECT_NEAR(past.endPoint.y, -1.0f, 1e-4f);
    EXPECT_NEAR(past.endPoint.x, 5.0f, 1e-4f);
    RayQuery throughPlayer = Segment(VECTOR3(0.2f, -10, 0.2f), VECTOR3(0.2f, 10, 0.2f));
    EXPECT_FALSE(level->CrossPlayerRay(throughPlayer));
    RayQuery again = Segment(VECTOR3(0.2f, -10, 0.2f), VECTOR3(0.2f, 10, 0.2f));
    EXPECT_TRUE(level->CrossRay(again));
    EXPECT_EQ(again.hitObject, level->GetPlayer());

    // Far from the player the object lists are not searched: the tree at
    // x 100 is reported by the spatial tree alone.
    RayQuery far = Segment(VECTOR3(100.2f, -10, 0.2f), VECTOR3(100.2f, 10, 0.2f));
    EXPECT_FALSE(level->IsNearPlayer(far));
    EXPECT_TRUE(level->CrossPlayerRay(far));
    EXPECT_EQ(far.hitObject, level->GetLevelObjects()[1]);
    quadlevels = 1;
    RayQuery withoutTree = Segment(VECTOR3(100.2f, -10, 0.2f), VECTOR3(100.2f, 10, 0.2f));
    EXPECT_FALSE(level->CrossPlayerRay(withoutTree));
    EXPECT_FALSE(level->CrossRay(withoutTree));
    quadlevels = 0;
    // A long segment from the far side that passes the player is near.
    RayQuery longOne = Segment(VECTOR3(-200, 3, 0.2f), VECTOR3(200, 3, 0.2f));
    EXPECT_TRUE(level->IsNearPlayer(longOne));

    // Participants: the opponent (lifted to z 0) and the camera target.
    RayQuery opponent = Segment(VECTOR3(0.2f, 40, 0.2f), VECTOR3(0.2f, 60, 0.2f));
    EXPECT_TRUE(level->HitsAnyParticipant(opponent));
    EXPECT_EQ(opponent.hitObject, level->GetParticipants()[0]);
    RayQuery player = Segment(VECTOR3(0.2f, -10, 0.2f), VECTOR3(0.2f, 10, 0.2f));
    EXPECT_TRUE(level->HitsAnyParticipant(player));
    RayQuery nobody = Segment(VECTOR3(30, -10, 0.2f), VECTOR3(30, 10, 0.2f));
    EXPECT_FALSE(level->HitsAnyParticipant(nobody));
}

TEST_F(LevelTest, NearAPointAreThePlayerTheObjectsNearItAndTheGrid)
{
    WriteLevel("level1", QueryLevel());
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded());
    CPGameObject* nearTree = level->GetLevelObjects()[0];
    CPGameObject* farTree = level->GetLevelObjects()[1];
    auto collect = [&](const VECTOR3& p, float radius) {
        std::vector<CPGameObject*> out;
        std::vector<CPSmartPtr<CPGameObject>> hits;
        level->CollectRayHits(p, radius, hits);
        for (auto& hit : hits)
            out.push_back(hit.Get());
        return out;
    };
    using Objects = std::vector<CPGameObject*>;

    // The spatial tree answers anywhere; the player and the object list
    // near the player follow (an object may come twice).
    EXPECT_EQ(collect(VECTOR3(4, 0, 0), 3.5f), (Objects{nearTree, level->GetPlayer(), nearTree}));
    EXPECT_EQ(collect(VECTOR3(100, 0, 0), 2.0f), Objects{farTree});

    // Without the tree: only what lies near the player, the grid cells
    // around the player and the extra objects.
    quadlevels = 1;
    EXPECT_EQ(collect(VECTOR3(4, 0, 0), 3.5f), (Objects{level->GetPlayer(), nearTree}));
    EXPECT_TRUE(collect(VECTOR3(100, 0, 0), 2.0f).empty());
    level->GetExtraObjects().emplace_back(farTree);
    EXPECT_EQ(collect(VECTOR3(100, 0, 0), 2.0f), Objects{farTree});
    level->GetExtraObjects().clear();
    level->AddToGrid(farTree); // its cell is far from the player's
    EXPECT_TRUE(collect(VECTOR3(100, 0, 0), 2.0f).empty());
    level->AddToGrid(nearTree);
    EXPECT_EQ(collect(VECTOR3(5, 0, 0), 1.0f), (Objects{nearTree, nearTree})) << "from the list and its cell";
    quadlevels = 0;
}

// A plain model (a mesh with a part box and no body, as walls and most
// scenery are) has no object box: only its pick box holds the wall. A
// shot's burst beside such a wall far from the player, where only the
// spatial tree answers, still has the wall in its hit list.
TEST_F(LevelTest, AShotsBurstBesideAPlainWallFindsTheWall)
{
    MeshNode node = MakeBoxedTriangleNode("wall", 1.0f);
    node.boxes = {{VECTOR3(0, 0, 2), VECTOR3(4, 0.5f, 2)}};
    MeshFile mesh;
    mesh.roots = {node};
    WriteFile("Data/Meshes/wall.x", MeshFileBytes(mesh, false));
    WriteModel("wall", "model=wall.x\n");
    LevelFile file = QueryLevel();
    file.objects.push_back({"wall", VECTOR3(200, 0, 0), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)});
    WriteLevel("level1", file);
    CPLevel* level = Init("level1");
    ASSERT_TRUE(level->IsLoaded()) << m_reports;
    CPGameObject* wall = nullptr;
    for (CPGameObject* object : level->GetLevelObjects())
        if (object->GetPosition().x == 200.0f)
            wall = object;
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(wall->GetPickBox().IntersectsSphere(VECTOR3(200, 0, 2), 0.1f)) << "the wall is its pick box";

    struct Case {
        const char* where;
        VECTOR3 point;
        float radius;
        bool hit;
    } cases[] = {
        {"in front of the face, near an end", {203.5f, -0.8f, 1.0f}, 0.5f, true},
        {"behind it, near the top", {200.0f, 0.9f, 3.9f}, 0.5f, true},
        {"above an end", {196.5f, 0.0f, 4.3f}, 0.5f, true},
        {"inside it", {201.0f, 0.0f, 2.5f}, 0.1f, true},
        {"a metre in front of the face", {200.0f, -1.5f, 1.0f}, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::vector<CPSmartPtr<CPGameObject>> hits;
        level->CollectRayHits(c.point, c.radius, hits);
        const bool found =
            std::any_of(hits.begin(), hits.end(), [&](const CPSmartPtr<CPGameObject>& o) { return o.Get() == wall; });
        EXPECT_EQ(found, c.hit);
    }
}

TEST_F(LevelTest, TheGridKeepsObjectsInsideItsCellsOnly)
{
    WriteLevel("level1", LevelFile());
    CPLevel* level = Init("level1");
    ASSERT_EQ(level->GetGridWidth(), 100);
    const struct {
        VECTOR3 at;
        int32_t ix, iy;
    } cases[] = {{VECTOR3(0, 0, 0), 50, 50},        {VECTOR3(-500, -500, 0), 0, 0},  {VECTOR3(499.9f, 0, 0), 99, 50},
                 {VECTOR3(500, 0, 0), -1, -1},      {VECTOR3(-500.1f, 0, 0), -1, -1}, {VECTOR3(0, 1e30f, 0), -1, -1},
                 {VECTOR3(NAN, 0, 0), -1, -1},      {VECTOR3(0, -INFINITY, 0), -1, -1}};
    std::vector<std::unique_ptr<CPGameObject>> objects;
    for (const auto& c : cases) {
        objects.emplace_back(new CPGameObject("o"));
        objects.back()->SetPosition(c.at);
        level->AddToGrid(objects.back().get());
        if (c.ix >= 0) {
            const auto& cell = level->GetGridCell(c.ix, c.iy);
            EXPECT_FALSE(cell.empty()) << c.at.x << "," << c.at.y;
            EXPECT_EQ(cell.back(), objects.back().get());
        }
    }
    size_t kept = 0;
    for (int32_t ix = 0; ix < level->GetGridWidth(); ++ix)
        for (int32_t iy = 0; iy < level->GetGridHeight(); ++iy)
            kept += level->GetGridCell(ix, iy).size();
    EXPECT_EQ(kept, 3u);
    level->Start();
    level->Stop();
    EXPECT_TRUE(level->GetGridCell(50, 50).empty());
}

TEST_F(LevelTest, BackwardsMeansAgainstTheLapsRunningDirection)
{
    WriteLevel("level1", LevelFile());
    CPLevel* level = Init("level1");
    // Track directions as the pieces give them: pi for a piece running +x.
    const struct {
        float heading, track;
        bool reversed, backwards;
    } cases[] = {
        {0.0f, 3.1415927f, false, false}, {0.0f, 0.0f, false, true},  {0.0f, 3.1415927f, true, true},
        {0.0f, 0.0f, true, false},        {3.1415927f, 0.0f, false, false}, {1.5f, 3.1415927f, false, false},
        {1.6f, 3.1415927f, false, true},  {-1.6f, 3.1415927f, false, true}, {0.0f, 1.5f + 3.1415927f, false, false},
        {0.0f, -2.0f, false, false},
    };
    for (const auto& c : cases) {
        level->SetTargetHeading(c.heading);
        level->SetTrackDirection(c.track);
        level->SetReversed(c.reversed);
        EXPECT_EQ(level->IsPlayerMovingBackwards(), c.backwards)
            << "heading " << c.heading << " track " << c.track << " reversed " << c.reversed;
    }
}

TEST_F(LevelTest, ThePlayerFiresAtAPoint)
{
    WriteLevel("level1", QueryLevel());
    CPLevel* level = Init("level1");
    CPGameObject* tree = level->GetLevelObjects()[0];
    level->PlayerFireAt(VECTOR3(1, 2, 3), tree);
    TestParticipant* player = AsTest(level->GetPlayer());
    EXPECT_EQ(player->shots, 1);
    EXPECT_EQ(player->firedAt, VECTOR3(1, 2, 3));
    EXPECT_EQ(player->fireTarget, tree);
}
