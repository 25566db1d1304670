// The demo levels as the build assembles them (tools/makelevels): every
// record of each level file at its byte offset, the objects by the level's
// naming rules, and the splines, the drawn road, the road's collision mesh
// and the minimap agreeing with each other because they come from one
// centre line; the ground is left out where the road covers it.
#include "BuiltGameFiles.h"
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "LevelFileParse.h"
#include "core/FileReader.h"
#include "physics/LevelCollision.h"
#include "platform/gfx/image/TgaReader.h"
#include "scene/ByteBuilder.h"
#include "scene/MeshFile.h"

namespace fs = std::filesystem;
using race_test::CutName;
using race_test::ParsedLevel;
using scene_test::FloatAt;
using scene_test::IntAt;

namespace
{

const fs::path kData = fs::path(KOVRANT_GAME_DIR) / "Data";

struct DemoLevel {
    const char* name;
    int number;
    float size;
    int minimumPieces, maximumPieces;
};
// The lap in pieces of 10.5 along the centre line's chords.
const DemoLevel kLevels[] = {{"level1", 1, 1000.0f, 180, 210}, {"level2", 2, 1150.0f, 280, 320}};

class DemoLevelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GameFolderHas("Data/Levels/level1.lvl"));
    }
    static std::vector<uint8_t> LevelBytes(const DemoLevel& level)
    {
        return race_test::ReadBytes(kData / "Levels" / (std::string(level.name) + ".lvl"));
    }
    static ParsedLevel Parse(const DemoLevel& level)
    {
        ParsedLevel parsed;
        EXPECT_TRUE(race_test::ParseLevel(LevelBytes(level), &parsed)) << level.name;
        return parsed;
    }
    static MeshFile Mesh(const std::string& name)
    {
        MeshFile file;
        CPFileReader reader((kData / "Meshes" / name).string());
        EXPECT_EQ(reader.Load(), S_OK) << name;
        std::string error;
        EXPECT_TRUE(ReadMeshFile(reader, false, &file, &error)) << name << ": " << error;
        return file;
    }
    static const LevelSpline* Spline(const ParsedLevel& level, const std::string& name)
    {
        for (const LevelSpline& s : level.file.splines)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

float Horizontal(const VECTOR3& a, const VECTOR3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

VECTOR3 Turned(const QUATERNION& q, const VECTOR3& v)
{
    MATRIX m;
    MatrixRotationQuaternion(&m, &q);
    VECTOR3 out;
    Vec3TransformNormal(&out, &v, &m);
    return out;
}

// The unit horizontal direction of a Bezier piece at its start.
VECTOR3 Direction(const LevelSplineSegment& s)
{
    VECTOR3 d(s.p1.x - s.p0.x, s.p1.y - s.p0.y, 0.0f);
    Vec3Normalize(&d, &d);
    return d;
}

} // namespace

TEST_F(DemoLevelsTest, EveryRecordLiesAtItsOffset)
{
    for (const DemoLevel& level : kLevels) {
        SCOPED_TRACE(level.name);
        const std::vector<uint8_t> bytes = LevelBytes(level);
        ParsedLevel parsed;
        ASSERT_TRUE(race_test::ParseLevel(bytes, &parsed)) << "the file reads whole, nothing left over";

        // The header, then one light record with an identity transform.
        EXPECT_EQ(FloatAt(bytes, 0), level.size);
        EXPECT_EQ(FloatAt(bytes, 4), level.size);
        EXPECT_EQ(FloatAt(bytes, 8), 0.0f);
        EXPECT_EQ(FloatAt(bytes, 12), 0.0f);
        EXPECT_EQ(parsed.lightCountAt, 16u);
        EXPECT_EQ(IntAt(bytes, 16), 1);
        EXPECT_EQ(IntAt(bytes, 20), 0) << "the light's four skipped bytes";
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(FloatAt(bytes, size_t(24 + 4 * i)), (i == 0 || i == 5 || i == 10) ? 1.0f : 0.0f) << i;
        EXPECT_EQ(parsed.objectCountAt, size_t(16 + 4 + kLevelLightSize));
        EXPECT_EQ(IntAt(bytes, 72), int32_t(parsed.file.objects.size()));

        // The first object: the player's start, field by field.
        ASSERT_FALSE(parsed.objectAt.empty());
        EXPECT_EQ(parsed.objectAt[0], 76u);
        EXPECT_EQ(IntAt(bytes, 76), 6);
        EXPECT_EQ(std::string(bytes.begin() + 80, bytes.begin() + 86), "player");
        const LevelObject& player = parsed.file.objects[0];
        EXPECT_EQ(FloatAt(bytes, 86), player.position.x);
        EXPECT_EQ(FloatAt(bytes, 94), player.position.z);
        EXPECT_EQ(FloatAt(bytes, 98), player.rotation.x);
        EXPECT_EQ(FloatAt(bytes, 110), player.rotation.w);
        EXPECT_EQ(FloatAt(bytes, 114), 1.0f) << "scale x";
        EXPECT_EQ(FloatAt(bytes, 122), 1.0f) << "scale z";
        // Every further object follows the one before: the name's count and
        // bytes, then position, turn and scale.
        for (size_t i = 0; i < parsed.objectAt.size(); ++i) {
            const LevelObject& o = parsed.file.objects[i];
            const size_t at = parsed.objectAt[i], floats = at + 4 + o.name.size();
            ASSERT_EQ(IntAt(bytes, at), int32_t(o.name.size())) << i;
            ASSERT_EQ(std::string(bytes.begin() + long(at) + 4, bytes.begin() + long(floats)), o.name) << i;
            ASSERT_EQ(FloatAt(bytes, floats), o.position.x) << o.name;
            ASSERT_EQ(FloatAt(bytes, floats + 24), o.rotation.w) << o.name;
            ASSERT_EQ(FloatAt(bytes, floats + 36), o.scale.z) << o.name;
        }
        EXPECT_EQ(IntAt(bytes, parsed.splineCountAt), 3);

        // The splines: name, looped, count, then 48 bytes a piece (P0, P3, P1, P2).
        ASSERT_EQ(parsed.splineAt.size(), 3u);
        EXPECT_EQ(parsed.splineAt[0], parsed.splineCountAt + 4);
        size_t end = 0;
        for (size_t k = 0; k < parsed.splineAt.size(); ++k) {
            const LevelSpline& spline = parsed.file.splines[k];
            const size_t at = parsed.splineAt[k], fields = at + 4 + spline.name.size();
            EXPECT_EQ(IntAt(bytes, at), int32_t(spline.name.size()));
            EXPECT_EQ(IntAt(bytes, fields), 1) << "looped";
            EXPECT_EQ(IntAt(bytes, fields + 4), int32_t(spline.segments.size()));
            EXPECT_EQ(FloatAt(bytes, fields + 8), spline.segments[0].p0.x);
            EXPECT_EQ(FloatAt(bytes, fields + 8 + 12), spline.segments[0].p3.x) << "the end point comes second";
            EXPECT_EQ(FloatAt(bytes, fields + 8 + 24), spline.segments[0].p1.x);
            EXPECT_EQ(FloatAt(bytes, fields + 8 + 36), spline.segments[0].p2.x);
            end = fields + 8 + 48 * spline.segments.size();
            if (k + 1 < parsed.splineAt.size()) {
                EXPECT_EQ(parsed.splineAt[k + 1], end);
            }
        }
        EXPECT_EQ(end, bytes.size()) << "nothing after the last spline";
        EXPECT_EQ(LevelFileBytes(parsed.file), bytes) << "the writer gives the same bytes again";
    }
}

TEST_F(DemoLevelsTest, ObjectsFollowTheNamingRules)
{
    for (const DemoLevel& level : kLevels) {
        SCOPED_TRACE(level.name);
        const ParsedLevel parsed = Parse(level);
        const std::vector<LevelObject>& objects = parsed.file.objects;
        ASSERT_GE(objects.size(), 12u);
        const char* starts[] = {"player", "enemy1", "enemy2", "enemy3", "stolb_start_left", "stolb_start_right"};
        for (size_t i = 0; i < std::size(starts); ++i)
            EXPECT_EQ(objects[i].name, starts[i]);

        std::set<std::string> models;
        int checkpoints = 0;
        for (const LevelObject& o : objects) {
            const std::string cut = CutName(o.name);
            if (cut == "player" || cut.rfind("enemy", 0) == 0 || cut.rfind("stolb_start_", 0) == 0 ||
                cut.rfind("src", 0) == 0)
                continue;
            std::string model = cut;
            if (cut.rfind("che", 0) == 0) {
                model = CutName(o.name.substr(0, o.name.find(',')));
                EXPECT_EQ(model, "checkpoint");
                EXPECT_EQ(o.name, "checkpoint" + std::to_string(++checkpoints) + ",20");
                // Its model is made at its size: a scale would miss its boxes.
                EXPECT_EQ(o.scale, VECTOR3(1, 1, 1));
            } else if (cut.rfind("chk", 0) == 0) {
                model = cut.substr(cut.find('_') + 1);
            }
            models.insert(model);
            EXPECT_TRUE(fs::is_regular_file(kData / "Meshes" / (model + ".rdf"))) << o.name << " names " << model;
        }
        EXPECT_EQ(checkpoints, 6);
        for (const char* kind : {"bonus_remont", "bonus_fast", "bonus_slow", "bonus_plus", "bonus_minus", "sphere",
                                 "portal", "vortex", "whirl", "lightpost", "halo"})
            EXPECT_EQ(models.count(kind), 1u) << "the pick-up " << kind;
        for (const char* scenery : {"tree", "pine", "house", "grandstand", "armco", "tyres", "gate", "bridge", "crate"})
            EXPECT_EQ(models.count(scenery), 1u) << scenery;
        size_t sources = 0;
        for (const LevelObject& o : objects)
            sources += o.name.rfind("src_", 0) == 0 ? 1 : 0;
        EXPECT_GE(sources, 1u);

        // The starts face along the road, behind the posts' line, which
        // crosses the start of the centre line with "left" on the left.
        const LevelSpline* centre = Spline(parsed, "c_path");
        ASSERT_NE(centre, nullptr);
        const VECTOR3 forward = Direction(centre->segments[0]);
        const VECTOR3 left(-forward.y, forward.x, 0.0f);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(objects[i].name);
            const VECTOR3 facing = Turned(objects[i].rotation, VECTOR3(0, -1, 0));
            EXPECT_GT(Vec3Dot(&facing, &forward), 0.99f) << "-y turned onto the road's direction";
            const VECTOR3 back = objects[i].position - centre->segments[0].p0;
            EXPECT_LT(Vec3Dot(&back, &forward), -3.0f);
            // The level lifts opponents by 2 when it loads them: every car
            // must then stand just above the road, or it falls at the start.
            const float lift = objects[i].name.rfind("enemy", 0) == 0 ? 2.0f : 0.0f;
            EXPECT_NEAR(objects[i].position.z + lift, centre->segments[0].p0.z, 1.0f);
        }
        const VECTOR3 leftPost = objects[4].position - centre->segments[0].p0;
        const VECTOR3 rightPost = objects[5].position - centre->segments[0].p0;
        EXPECT_GT(Vec3Dot(&leftPost, &left), 9.0f);
        EXPECT_LT(Vec3Dot(&rightPost, &left), -9.0f);
    }
}

TEST_F(DemoLevelsTest, SplinesRoadCollisionAndMapAgree)
{
    for (const DemoLevel& level : kLevels) {
        SCOPED_TRACE(level.name);
        const ParsedLevel parsed = Parse(level);
        const LevelSpline* centre = Spline(parsed, "c_path");
        const LevelSpline* left = Spline(parsed, "left");
        const LevelSpline* right = Spline(parsed, "right");
        ASSERT_TRUE(centre && left && right);

        // Closed rings of joined pieces, long enough for the drivers.
        float length = 0.0f;
        for (const LevelSpline* spline : {centre, left, right}) {
            ASSERT_EQ(spline->segments.size(), centre->segments.size());
            for (size_t k = 0; k < spline->segments.size(); ++k) {
                const VECTOR3& end = spline->segments[k].p3;
                const VECTOR3& next = spline->segments[(k + 1) % spline->segments.size()].p0;
                const VECTOR3 gap = next - end;
                ASSERT_LT(Vec3Length(&gap), 1e-3f) << spline->name << " piece " << k;
            }
        }
        for (const LevelSplineSegment& s : centre->segments)
            length += Horizontal(s.p0, s.p3);
        EXPECT_GT(length / 10.5f, float(level.minimumPieces));
        EXPECT_LT(length / 10.5f, float(level.maximumPieces));
        for (size_t k = 0; k < centre->segments.size(); ++k) {
            const VECTOR3 side(-Direction(centre->segments[k]).y, Direction(centre->segments[k]).x, 0.0f);
            const VECTOR3 toLeft = left->segments[k].p0 - centre->segments[k].p0;
            const VECTOR3 toRight = right->segments[k].p0 - centre->segments[k].p0;
            EXPECT_NEAR(Vec3Dot(&toLeft, &side), 7.0f, 0.05f) << k;
            EXPECT_NEAR(Vec3Dot(&toRight, &side), -7.0f, 0.05f) << k;
        }

        // The collision mesh: one root, no children, and under every point of
        // the three curves its grid gives the curve's own height.
        const std::string road = "road_phys" + std::to_string(level.number);
        const MeshFile collision = Mesh(road + ".x");
        ASSERT_EQ(collision.roots.size(), 1u);
        EXPECT_EQ(collision.roots[0].name, road);
        EXPECT_TRUE(collision.roots[0].children.empty());
        EXPECT_LE(collision.roots[0].vertices.size(), 65535u);
        CPLevelCollision grid;
        MATRIX identity;
        MatrixIdentity(&identity);
        ASSERT_TRUE(grid.Build(collision.roots[0].vertices, collision.roots[0].indices, identity));
        ASSERT_FALSE(grid.IsEmpty());

        // The drawn road's edges run along "left" and "right".
        const MeshFile scene = Mesh(std::string(level.name) + ".x");
        ASSERT_EQ(scene.roots.size(), 1u);
        const MeshNode* drawn = nullptr;
        for (const MeshNode& child : scene.roots[0].children)
            if (child.name == "road")
                drawn = &child;
        ASSERT_NE(drawn, nullptr);
        auto nearestDrawn = [&](const VECTOR3& p) {
            const CPVertex* best = nullptr;
            for (const CPVertex& v : drawn->vertices)
                if (!best || Horizontal(p, VECTOR3(v.x, v.y, v.z)) < Horizontal(p, VECTOR3(best->x, best->y, best->z)))
                    best = &v;
            return VECTOR3(best->x, best->y, best->z);
        };

        // The minimap: 256 x 256 over the level's square, x across and y down.
        GfxImage map;
        std::string error;
        const std::vector<uint8_t> mapBytes =
            race_test::ReadBytes(kData / "Textures" / level.name / "map.tga");
        ASSERT_TRUE(GfxReadTga(mapBytes.data(), mapBytes.size(), &map, &error)) << error;
        const GfxImageSurface& picture = map.Faces.at(0).at(0);
        ASSERT_EQ(picture.Width, 256u);
        auto texel = [&](const VECTOR3& p) {
            const int x = int((p.x / level.size + 0.5f) * 256.0f), y = int((p.y / level.size + 0.5f) * 256.0f);
            return picture.Pixels.at(size_t(y) * 256 + size_t(x));
        };
        EXPECT_LT(picture.Pixels[0] >> 24, 0xFFu) << "the land around the road is see-through";

        for (size_t k = 0; k < centre->segments.size(); ++k) {
            SCOPED_TRACE(k);
            for (const LevelSpline* spline : {centre, left, right}) {
                const VECTOR3& p = spline->segments[k].p0;
                EXPECT_NEAR(grid.GetGroundHeight(p + VECTOR3(0, 0, 1)), p.z, 0.3f) << spline->name;
            }
            for (const LevelSpline* edge : {left, right}) {
                const VECTOR3 p = edge->segments[k].p0;
                const VECTOR3 v = nearestDrawn(p);
                EXPECT_LT(Horizontal(p, v), 1.5f) << edge->name;
                EXPECT_NEAR(v.z, p.z, 0.2f) << edge->name;
            }
            // The road is drawn opaque and light; the start is marked red.
            const uint32_t under = texel(centre->segments[k].p0);
            EXPECT_EQ(under >> 24, 0xFFu) << std::hex << under;
            EXPECT_GT(k == 0 ? under >> 16 & 0xFF : under & 0xFF, 0x80u) << std::hex << under;
        }
    }
}

TEST_F(DemoLevelsTest, TheGroundIsLeftOutWhereTheRoadCoversItAndOnlyThere)
{
    for (const DemoLevel& level : kLevels) {
        SCOPED_TRACE(level.name);
        const ParsedLevel parsed = Parse(level);
        const LevelSpline* centre = Spline(parsed, "c_path");
        ASSERT_NE(centre, nullptr);
        const MeshFile scene = Mesh(std::string(level.name) + ".x");
        ASSERT_EQ(scene.roots.size(), 1u);
        std::vector<const MeshNode*> tiles;
        for (const MeshNode& child : scene.roots[0].children)
            if (child.name.rfind("ground_", 0) == 0)
                tiles.push_back(&child);
        ASSERT_EQ(tiles.size(), 16u);
        // Whether a ground triangle lies over or under the point.
        auto ground = [&](const VECTOR3& p) {
            for (const MeshNode* tile : tiles)
                for (size_t t = 0; t + 2 < tile->indices.size(); t += 3) {
                    const CPVertex& a = tile->vertices[tile->indices[t]];
                    const CPVertex& b = tile->vertices[tile->indices[t + 1]];
                    const CPVertex& c = tile->vertices[tile->indices[t + 2]];
                    auto side = [&](const CPVertex& u, const CPVertex& v) {
                        return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
                    };
                    const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
                    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
                        return true;
                }
            return false;
        };
        for (const MeshNode* tile : tiles)
            EXPECT_EQ(tile->vertices.size(), 65u * 65u) << tile->name << ": the tile's vertices, and so its box, stay";
        for (size_t k = 0; k < centre->segments.size(); k += 8) {
            SCOPED_TRACE(k);
            const VECTOR3& p = centre->segments[k].p0;
            const VECTOR3 side(-Direction(centre->segments[k]).y, Direction(centre->segments[k]).x, 0.0f);
            EXPECT_FALSE(ground(p)) << "no ground under the middle of the road";
            for (float off : {-20.0f, 20.0f})
                EXPECT_TRUE(ground(p + side * off)) << "the ground beside the road, " << off;
        }
    }
}
