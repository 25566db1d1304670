// The level writer: every record at its byte offsets, and a whole file laid
// out exactly as built field by field from the format.
#include <gtest/gtest.h>

#include "race/LevelFileWriter.h"
#include "scene/ByteBuilder.h"

using scene_test::ByteBuilder;
using scene_test::FloatAt;
using scene_test::IntAt;

namespace
{

template <class Record> std::vector<uint8_t> Bytes(void (*write)(CPFileWriter&, const Record&), const Record& record)
{
    CPFileWriter out("");
    write(out, record);
    return out.GetBytes();
}

LevelLight MarkedLight(float base)
{
    LevelLight light;
    light.prefix = {1, 2, 3, 4};
    for (int i = 0; i < 12; ++i)
        light.transform[size_t(i)] = base + float(i);
    return light;
}

} // namespace

TEST(LevelFileWriter, RecordsLieAtTheirOffsets)
{
    const std::vector<uint8_t> light = Bytes(WriteLevelLight, MarkedLight(10));
    ASSERT_EQ(light.size(), size_t(kLevelLightSize));
    EXPECT_EQ(light[0], 1);
    EXPECT_EQ(light[3], 4);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(FloatAt(light, size_t(4 + 4 * i)), 10.0f + float(i)) << i;

    LevelObject object{"checkpoint3,20", VECTOR3(1, 2, 3), QUATERNION(4, 5, 6, 7), VECTOR3(8, 9, 10)};
    const std::vector<uint8_t> o = Bytes(WriteLevelObject, object);
    ASSERT_EQ(o.size(), 4 + 14 + 40u);
    EXPECT_EQ(IntAt(o, 0), 14);
    EXPECT_EQ(std::string(o.begin() + 4, o.begin() + 18), "checkpoint3,20");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FloatAt(o, size_t(18 + 4 * i)), float(i + 1)) << i;

    LevelSpline spline{"c_path", 1, {{VECTOR3(1, 2, 3), VECTOR3(4, 5, 6), VECTOR3(7, 8, 9), VECTOR3(10, 11, 12)}}};
    const std::vector<uint8_t> s = Bytes(WriteLevelSpline, spline);
    ASSERT_EQ(s.size(), 4 + 6 + 4 + 4 + 48u);
    EXPECT_EQ(IntAt(s, 10), 1);
    EXPECT_EQ(IntAt(s, 14), 1);
    // P0, then the end point P3, then the two control points.
    const float expected[12] = {1, 2, 3, 10, 11, 12, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(FloatAt(s, size_t(18 + 4 * i)), expected[i]) << i;
}

TEST(LevelFileWriter, WholeFileMatchesTheFormat)
{
    LevelFile file;
    file.header = {0.5f, 1.5f, 2.5f, 3.5f};
    file.lights = {MarkedLight(10), MarkedLight(30), MarkedLight(50)};
    file.objects = {{"player", VECTOR3(1, 2, 3), QUATERNION(0, 0, 0.5f, 0.5f), VECTOR3(1, 1, 1)},
                    {"tree12", VECTOR3(-4, 5, 0), QUATERNION(0.1f, 0.2f, 0.3f, 0.9f), VECTOR3(2, 2, 3)}};
    file.splines = {{"left", 0, {}},
                    {"right", 1, {{VECTOR3(1, 0, 0), VECTOR3(2, 0, 0), VECTOR3(3, 0, 0), VECTOR3(4, 0, 0)}}}};

    ByteBuilder b;
    b.Floats({0.5f, 1.5f, 2.5f, 3.5f});
    b.I32(3);
    b.Raw("\x01\x02\x03\x04").Floats({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
    // Further lights: their first 28 bytes only.
    b.Raw("\x01\x02\x03\x04").Floats({30, 31, 32, 33, 34, 35});
    b.Raw("\x01\x02\x03\x04").Floats({50, 51, 52, 53, 54, 55});
    b.I32(2);
    b.String("player").Floats({1, 2, 3, 0, 0, 0.5f, 0.5f, 1, 1, 1});
    b.String("tree12").Floats({-4, 5, 0, 0.1f, 0.2f, 0.3f, 0.9f, 2, 2, 3});
    b.I32(2);
    b.String("left").I32(0).I32(0);
    b.String("right").I32(1).I32(1).Floats({1, 0, 0, 4, 0, 0, 2, 0, 0, 3, 0, 0});

    EXPECT_EQ(LevelFileBytes(file), b.bytes);

    // An empty file: header and three zero counts.
    EXPECT_EQ(LevelFileBytes(LevelFile{}), ByteBuilder().Floats({0, 0, 0, 0}).I32(0).I32(0).I32(0).bytes);
}
