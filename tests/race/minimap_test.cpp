// The minimap: its textures and zoom by level number, its size and place,
// the quad it writes for a car at a known position and heading (none while
// the game is paused), the hidden parts of its model and the marker it
// keeps.
#include "race/MiniMap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Settings.h"
#include "render/Vertex.h"
#include "scene/ModelFixture.h"

using scene_test::ModelTest;
using scene_test::TriangleNode;

namespace
{
class MiniMapTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_savedHeight = screenHeight;
        screenHeight = 480;
    }
    void TearDown() override
    {
        screenHeight = m_savedHeight;
        ModelTest::TearDown();
    }
    void WriteMapModel()
    {
        MeshFile file;
        file.roots = {TriangleNode("frame")};
        file.roots[0].children = {TriangleNode("arrow"), TriangleNode("checkpoint")};
        WriteMesh("minimap_obj.x", file);
        WriteText("Data/Meshes/minimap_obj.rdf", "model=minimap_obj.x\n");
    }

    int m_savedHeight = 0;
};
} // namespace

TEST_F(MiniMapTest, TheLevelNumberChoosesTheMapAndTheZoom)
{
    struct Case {
        int level;
        const char* map; // null: no map texture
        float zoom;
    } cases[] = {
        {1, "level1\\map.tga", 0.175f}, {5, "level1\\map.tga", 0.175f}, {9, "level1\\map.tga", 0.175f},
        {2, "level2\\map.tga", 0.175f}, {10, "level2\\map.tga", 0.175f}, {7, "level3\\map.tga", 0.175f},
        {4, "level4\\map.tga", 0.07f},  {8, "level4\\map.tga", 0.07f},   {12, "level4\\map.tga", 0.07f},
        {0, nullptr, 0.175f},           {13, nullptr, 0.175f},           {-4, nullptr, 0.175f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CPMiniMap map;
        map.Init(c.level, 1000, 1000);
        std::vector<std::string> expected{"mapblur.tga"};
        if (c.map)
            expected.push_back(c.map);
        expected.push_back("mapblur2.tga");
        EXPECT_EQ(map.GetTextureNames(), expected);
        EXPECT_EQ(map.GetZoom(), c.zoom);
        EXPECT_EQ(map.GetMaterial().Get(), Material(198, "interface3.fx", expected));
    }
}

TEST_F(MiniMapTest, TheQuadFollowsTheCarInItsTextureCoordinates)
{
    CPMiniMap map;
    map.Init(7, 800, 1200);
    EXPECT_EQ(map.GetSizeX(), 1200.0f);
    EXPECT_EQ(map.GetSizeY(), 1200.0f);
    EXPECT_EQ(map.GetVertexCount(), 4);
    EXPECT_EQ(map.GetIndexCount(), 6);

    struct Case {
        VECTOR3 position;
        float angle;
        float centreU, centreV; // the texture point under the car
    } cases[] = {
        {{0, 0, 7}, 0.0f, 0.5f, 0.5f},
        {{120, -60, 0}, 1.0f, 0.6f, 0.45f},
        {{-600, 600, 0}, -2.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        map.SetCentre(c.position, c.angle);
        EXPECT_EQ(map.GetAngle(), c.angle);
        CPVertex vertices[4];
        uint16_t indices[6];
        map.WriteVertices(vertices, indices, 10, false);

        // With screenHeight 480 the quad spans x 40 to 240 and y 240 to 440.
        const float x[4] = {240, 40, 40, 240}, y[4] = {240, 240, 440, 440};
        // The map's corners turn about the car's point by the heading plus a quarter turn.
        const float z = 0.175f, local[4][2] = {{z, -z}, {-z, -z}, {-z, z}, {z, z}};
        const double turn = double(c.angle + 1.5708f);
        const float mask[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
        float meanU = 0, meanV = 0;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(vertices[i].x, x[i]);
            EXPECT_EQ(vertices[i].y, y[i]);
            EXPECT_EQ(vertices[i].z, 0.0f);
            const double u = local[i][0] * std::cos(turn) - local[i][1] * std::sin(turn) + c.centreU;
            const double v = local[i][0] * std::sin(turn) + local[i][1] * std::cos(turn) + c.centreV;
            EXPECT_NEAR(vertices[i].u0, u, 1e-5);
            EXPECT_NEAR(vertices[i].v0, v, 1e-5);
            EXPECT_EQ(vertices[i].u1, mask[i][0]);
            EXPECT_EQ(vertices[i].v1, mask[i][1]);
            EXPECT_EQ(vertices[i].diffuse, 0xffffffffu);
            meanU += vertices[i].u0 / 4;
            meanV += vertices[i].v0 / 4;
        }
        EXPECT_NEAR(meanU, c.centreU, 1e-5);
        EXPECT_NEAR(meanV, c.centreV, 1e-5);
        const uint16_t expected[6] = {10, 11, 12, 10, 12, 13};
        EXPECT_TRUE(std::equal(indices, indices + 6, expected));
    }
}

// The pause stops the game's clock (time scale 0): the map goes with the
// race display and comes back when the clock runs again, slowed or not.
TEST_F(MiniMapTest, ThePausedGameDrawsNoMap)
{
    CPMiniMap map;
    map.Init(1, 1000, 1000);
    const float saved = g_TimeScale;
    for (const auto& [scale, hidden] : {std::pair{0.0f, true}, {1.0f, false}, {0.5f, false}, {0.0f, true}}) {
        SCOPED_TRACE(scale);
        g_TimeScale = scale;
        EXPECT_EQ(map.IsHidden(), hidden);
        EXPECT_EQ(map.GetVertexCount(), hidden ? 0 : 4);
        EXPECT_EQ(map.GetIndexCount(), hidden ? 0 : 6);
        CPVertex vertices[4];
        uint16_t indices[6] = {7, 7, 7, 7, 7, 7};
        map.WriteVertices(vertices, indices, 0, false);
        EXPECT_EQ(indices[5], hidden ? 7 : 3) << "a hidden map writes nothing";
    }
    g_TimeScale = saved;
}

TEST_F(MiniMapTest, TheModelsArrowAndCheckpointAreHidden)
{
    WriteMapModel();
    CPMiniMap map;
    map.Init(1, 1000, 1000);
    ASSERT_NE(map.GetMapModel(), nullptr) << log->Text();
    ASSERT_NE(map.GetArrow(), nullptr);
    ASSERT_NE(map.GetCheckpoint(), nullptr);
    EXPECT_FALSE(map.GetArrow()->IsVisible());
    EXPECT_FALSE(map.GetCheckpoint()->IsVisible());
    EXPECT_TRUE(map.GetMapModel()->IsVisible());

    // Without the model (and without the stand-in) the map still draws.
    CPMiniMap bare;
    std::filesystem::remove("Data/Meshes/minimap_obj.rdf");
    bare.Init(1, 1000, 1000);
    EXPECT_EQ(bare.GetMapModel(), nullptr);
    EXPECT_EQ(bare.GetArrow(), nullptr);
    EXPECT_NE(bare.GetMaterial().Get(), nullptr);
}

TEST_F(MiniMapTest, TheMarkerIsKeptWhileItLives)
{
    CPMiniMap map;
    EXPECT_EQ(map.GetMarker(), nullptr);
    auto checkpoint = std::make_unique<CPGameObject>("chk1");
    map.SetMarker(checkpoint.get());
    EXPECT_EQ(map.GetMarker(), checkpoint.get());
    checkpoint.reset();
    EXPECT_EQ(map.GetMarker(), nullptr);
    map.SetMarker(nullptr);
    EXPECT_EQ(map.GetMarker(), nullptr);
}
