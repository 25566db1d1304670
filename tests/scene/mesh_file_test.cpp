// The binary model files: the writer's records at their byte offsets, the
// readers on bytes built field by field from the layouts, and the ways a
// broken file must fail.
#include <gtest/gtest.h>

#include <functional>

#include "core/FileReader.h"
#include "scene/ByteBuilder.h"
#include "scene/MeshFile.h"
#include "scene/MeshFileWriter.h"

using namespace scene_test;

namespace
{

using MeshBytes = std::vector<uint8_t>;

CPVertex MarkedVertex()
{
    CPVertex v;
    v.x = 1, v.y = 2, v.z = 3, v.nx = 4, v.ny = 5, v.nz = 6;
    v.diffuse = 0xAABBCCDD, v.specular = 0x01020304;
    v.u0 = 7, v.v0 = 8, v.u1 = 9, v.v1 = 10;
    return v;
}

MeshShape MarkedShape()
{
    MeshShape s;
    s.type = kMeshShapeCylinder;
    s.sizeA = 1, s.sizeB = 2, s.sizeC = 3;
    s.offset = VECTOR3(4, 5, 6);
    s.rotation = QUATERNION(7, 8, 9, 10);
    s.diameter = 11, s.mass = 12;
    return s;
}

// The bytes one record function writes.
template <class Record> std::vector<uint8_t> Bytes(void (*write)(CPFileWriter&, const Record&), const Record& record)
{
    CPFileWriter out("");
    write(out, record);
    return out.GetBytes();
}

// Bytes at offsets: int32 or float expectations checked in one sweep.
struct FloatAtOffset {
    size_t offset;
    float value;
};

void ExpectFloats(const MeshBytes& bytes, std::initializer_list<FloatAtOffset> expected)
{
    for (const FloatAtOffset& e : expected)
        EXPECT_EQ(FloatAt(bytes, e.offset), e.value) << "at offset " << e.offset;
}

void ExpectZeros(const MeshBytes& bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        EXPECT_EQ(bytes.at(i), 0) << "at offset " << i;
}

} // namespace

TEST(MeshFileWriter, RecordsLieAtTheirOffsets)
{
    const MeshBytes vertex = Bytes(WriteMeshVertex, MarkedVertex());
    ASSERT_EQ(vertex.size(), 48u);
    ExpectFloats(vertex, {{0, 1}, {4, 2}, {8, 3}, {12, 4}, {16, 5}, {20, 6}, {32, 7}, {36, 8}, {40, 9}, {44, 10}});
    EXPECT_EQ(uint32_t(IntAt(vertex, 24)), 0xAABBCCDDu);
    EXPECT_EQ(uint32_t(IntAt(vertex, 28)), 0x01020304u);

    const MeshBytes pose = Bytes(WriteMeshPose, MeshPose{VECTOR3(1, 2, 3), QUATERNION(4, 5, 6, 7)});
    ASSERT_EQ(pose.size(), 28u);
    ExpectFloats(pose, {{0, 1}, {4, 2}, {8, 3}, {12, 4}, {16, 5}, {20, 6}, {24, 7}});

    const MeshBytes body = Bytes(WriteMeshBody, MeshBody{1, 2, 3, 4});
    ASSERT_EQ(body.size(), 52u);
    ExpectZeros(body, 0, 4);
    ExpectFloats(body, {{4, 1}, {8, 2}, {12, 3}, {48, 4}});
    ExpectZeros(body, 16, 48);

    const MeshBytes box = Bytes(WriteMeshBox, MeshBox{VECTOR3(1, 2, 3), VECTOR3(4, 5, 6)});
    ASSERT_EQ(box.size(), 96u);
    ExpectFloats(box, {{0, 1}, {4, 2}, {8, 3}, {16, 4}, {20, 5}, {24, 6}});
    ExpectZeros(box, 12, 16);
    ExpectZeros(box, 28, 96);

    const MeshBytes shape = Bytes(WriteMeshShape, MarkedShape());
    ASSERT_EQ(shape.size(), 52u);
    EXPECT_EQ(IntAt(shape, 0), 1);
    ExpectFloats(shape, {{4, 1}, {8, 2}, {12, 3}, {16, 4}, {20, 5}, {24, 6}, {28, 7}, {32, 8}, {36, 9}, {40, 10},
                         {44, 11}, {48, 12}});

    // The 4x3 part column by column: m00 m10 m20 m30, m01 ...
    MATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = float(10 * r + c);
    const MeshBytes matrix = Bytes(WriteMeshMatrix, m);
    ASSERT_EQ(matrix.size(), 48u);
    ExpectFloats(matrix, {{0, 0}, {4, 10}, {8, 20}, {12, 30}, {16, 1}, {20, 11}, {32, 2}, {44, 32}});

    const MeshBytes name = Bytes(WriteMeshName, std::string("Wheel"));
    ASSERT_EQ(name.size(), 260u);
    EXPECT_EQ(std::string(name.begin(), name.begin() + 5), "Wheel");
    ExpectZeros(name, 5, 260);
    const MeshBytes longName = Bytes(WriteMeshName, std::string(300, 'x'));
    ASSERT_EQ(longName.size(), 260u);
    EXPECT_EQ(longName[258], 'x');
    EXPECT_EQ(longName[259], 0) << "a name is cut so that its terminator fits";
}

TEST(MeshFileWriter, NodesAndFilesLieAtTheirOffsets)
{
    MeshNode plain;
    plain.name = "part";
    plain.vertices = {MarkedVertex(), MarkedVertex(), MarkedVertex()};
    plain.indices = {0, 2, 1};
    plain.boxes = {MeshBox{VECTOR3(1, 1, 1), VECTOR3(2, 2, 2)}};
    plain.children.resize(1);
    plain.children[0].name = "child";
    MeshFile file;
    file.roots = {plain};
    file.hasTransformTable = true;
    file.transforms = {MeshTransform{"part", MATRIX()}};
    const MeshBytes bytes = MeshFileBytes(file, false);
    // File: header, root count, then the node: header, name, vertex count at 4 + 260.
    EXPECT_EQ(IntAt(bytes, 4), 1);
    const size_t node = 8;
    EXPECT_EQ(bytes[node + 4], 'p');
    EXPECT_EQ(IntAt(bytes, node + 264), 3);
    const size_t indexCount = node + 268 + 3 * 48;
    EXPECT_EQ(IntAt(bytes, indexCount), 3);
    EXPECT_EQ(U16At(bytes, indexCount + 4 + 2), 2);
    const size_t boxCount = indexCount + 4 + 6;
    EXPECT_EQ(IntAt(bytes, boxCount), 1);
    EXPECT_EQ(FloatAt(bytes, boxCount + 4 + 16), 2.0f);
    const size_t childCount = boxCount + 4 + 96;
    EXPECT_EQ(IntAt(bytes, childCount), 1);
    // A node with nothing is 280 bytes: header, name and four counts.
    const size_t table = childCount + 4 + 280;
    EXPECT_EQ(IntAt(bytes, table), 1);
    EXPECT_EQ(IntAt(bytes, table + 4), 4);
    EXPECT_EQ(bytes.size(), table + 4 + 4 + 4 + 48);

    MeshNode physics;
    physics.name = "body";
    physics.pose = MeshPose{VECTOR3(1, 2, 3), QUATERNION(0, 0, 0, 1)};
    physics.body = MeshBody{4, 5, 6, 7};
    physics.vertices = {MarkedVertex()};
    physics.indices = {0, 0, 0};
    physics.shapes = {MarkedShape()};
    const MeshBytes p = Bytes(WritePhysicsMeshNode, physics);
    ExpectFloats(p, {{264, 1}, {268, 2}, {272, 3}, {288, 1}, {292 + 4, 4}, {292 + 48, 7}});
    EXPECT_EQ(IntAt(p, 344), 1);
    EXPECT_EQ(IntAt(p, 348 + 48), 3);
    const size_t shapes = 348 + 48 + 4 + 6;
    EXPECT_EQ(IntAt(p, shapes), 1);
    EXPECT_EQ(IntAt(p, shapes + 4), 1);
    EXPECT_EQ(IntAt(p, shapes + 4 + 52), 0);
    EXPECT_EQ(p.size(), shapes + 4 + 52 + 4);

    AnimatedNode animated;
    animated.name = "flag";
    animated.box.mass = 3;
    animated.animation.frameTime = 80;
    animated.animation.frames = {AnimationFrame{{MarkedVertex()}, {0, 0, 0}}, AnimationFrame{}};
    const MeshBytes a = AnimatedModelFileBytes(animated);
    // Two header values, then the node without a header of its own.
    ExpectZeros(a, 0, 8);
    EXPECT_EQ(a[8], 'f');
    const size_t box = 8 + 260 + 28 + 52;
    EXPECT_EQ(FloatAt(a, box + 48), 3.0f);
    const size_t block = box + 52;
    EXPECT_EQ(IntAt(a, block), 2);
    EXPECT_EQ(FloatAt(a, block + 4), 80.0f);
    EXPECT_EQ(IntAt(a, block + 8), 1);
    const size_t second = block + 8 + 4 + 48 + 4 + 6;
    EXPECT_EQ(IntAt(a, second), 0);
    EXPECT_EQ(IntAt(a, second + 4), 0);
    EXPECT_EQ(a.size(), second + 8 + 4 + 4);

    PartAnimationFile part;
    part.tracks = {PartAnimationTrack{"arm", {PartAnimationKey{0.5f, MATRIX()}, PartAnimationKey{1.5f, MATRIX()}}}};
    const MeshBytes k = PartAnimationFileBytes(part);
    EXPECT_EQ(IntAt(k, 0), 1);
    EXPECT_EQ(IntAt(k, 4), 3);
    EXPECT_EQ(IntAt(k, 11), 2);
    EXPECT_EQ(FloatAt(k, 15), 0.5f);
    EXPECT_EQ(FloatAt(k, 15 + 52), 1.5f);
    EXPECT_EQ(k.size(), 15u + 2 * 52);
}

namespace
{

bool ReadMesh(const std::vector<uint8_t>& bytes, bool physics, MeshFile* file, std::string* error)
{
    CPFileReader reader("test");
    reader.LoadFromMemory(bytes.data(), bytes.size());
    return ReadMeshFile(reader, physics, file, error);
}

} // namespace

TEST(MeshFileReader, PlainNodesBoxesChildrenAndTheTransformTable)
{
    ByteBuilder b;
    b.I32(99).I32(2);
    // Root 1 with a triangle, a box and one empty child.
    b.I32(7).Name("Chassis").I32(3).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0).I32(3).U16(0).U16(1).U16(2);
    b.I32(1).Floats({1, 2, 3}).Zeros(4).Floats({0.5f, 0.25f, 2}).Zeros(68);
    b.I32(1).I32(0).Name("Seat").I32(0).I32(0).I32(0).I32(0);
    // Root 2, nothing in it.
    b.I32(0).Name("light").I32(0).I32(0).I32(0).I32(0);
    // The table: one entry whose matrix stores the x column first.
    b.I32(1).String("CHASSIS").Floats({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7});

    MeshFile file;
    std::string error;
    ASSERT_TRUE(ReadMesh(b.bytes, false, &file, &error)) << error;
    ASSERT_EQ(file.roots.size(), 2u);
    const MeshNode& root = file.roots[0];
    EXPECT_EQ(root.name, "chassis");
    ASSERT_EQ(root.vertices.size(), 3u);
    EXPECT_EQ(root.vertices[1].x, 1.0f);
    EXPECT_EQ(root.vertices[1].diffuse, 0x11223344u) << "the reader keeps the stored colour";
    EXPECT_EQ(root.vertices[2].v1, 1.0f);
    EXPECT_EQ(root.indices, (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(root.boxes.size(), 1u);
    EXPECT_EQ(root.boxes[0].centre, VECTOR3(1, 2, 3));
    EXPECT_EQ(root.boxes[0].half, VECTOR3(0.5f, 0.25f, 2));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "seat");
    EXPECT_EQ(file.roots[1].name, "light");
    ASSERT_TRUE(file.hasTransformTable);
    ASSERT_EQ(file.transforms.size(), 1u);
    EXPECT_EQ(file.transforms[0].name, "chassis");
    // Float k is row k % 4, column k / 4: the fourth float is row 3, column 0.
    EXPECT_EQ(file.transforms[0].matrix._41, 5.0f);
    EXPECT_EQ(file.transforms[0].matrix._42, 6.0f);
    EXPECT_EQ(file.transforms[0].matrix._43, 7.0f);
    EXPECT_EQ(file.transforms[0].matrix._44, 1.0f);
    EXPECT_EQ(file.transforms[0].matrix._14, 0.0f);
}

TEST(MeshFileReader, PhysicsNodesPoseBodyAndShapes)
{
    ByteBuilder b;
    b.I32(0).I32(1);
    b.I32(0).Name("car").Floats({1, 2, 3, 0, 0, 0.7071f, 0.7071f});
    b.I32(0).Floats({2, 1, 4}).Zeros(32).F32(800);
    b.I32(1).Vertex(1, 1, 1).I32(0);
    b.I32(2);
    b.I32(0).Floats({2, 1, 4, 0, 0, 0, 0, 0, 0, 1, 0, 50});
    b.I32(1).Floats({0, 0.3f, 0, 1, 0, 0, 0, 0, 0.7071f, 0.7071f, 0.6f, 10});
    b.I32(0);

    MeshFile file;
    std::string error;
    ASSERT_TRUE(ReadMesh(b.bytes, true, &file, &error)) << error;
    ASSERT_EQ(file.roots.size(), 1u);
    const MeshNode& car = file.roots[0];
    EXPECT_EQ(car.pose.position, VECTOR3(1, 2, 3));
    EXPECT_EQ(car.pose.rotation, QUATERNION(0, 0, 0.7071f, 0.7071f));
    EXPECT_EQ(car.body.sizeA, 2.0f);
    EXPECT_EQ(car.body.sizeC, 4.0f);
    EXPECT_EQ(car.body.mass, 800.0f);
    ASSERT_EQ(car.shapes.size(), 2u);
    EXPECT_EQ(car.shapes[0].type, kMeshShapeBox);
    EXPECT_EQ(car.shapes[0].mass, 50.0f);
    EXPECT_EQ(car.shapes[1].type, kMeshShapeCylinder);
    EXPECT_EQ(car.shapes[1].sizeB, 0.3f);
    EXPECT_EQ(car.shapes[1].offset, VECTOR3(1, 0, 0));
    EXPECT_EQ(car.shapes[1].rotation, QUATERNION(0, 0, 0.7071f, 0.7071f));
    EXPECT_EQ(car.shapes[1].diameter, 0.6f);
    EXPECT_FALSE(file.hasTransformTable);
}

TEST(MeshFileReader, AnimatedModelsAndPartAnimations)
{
    ByteBuilder b;
    b.I32(1).I32(2).Name("Flag").Floats({9, 9, 9, 0, 0, 0, 1});
    b.I32(0).Floats({1, 1, 1}).Zeros(32).F32(0);
    b.I32(0).Floats({2, 1, 4, 0, 0, 0, 0, 0, 0, 1, 0, 5});
    b.I32(2).F32(80);
    b.I32(3).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 0, 1).I32(3).U16(0).U16(1).U16(2);
    b.I32(3).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 0, 2).I32(3).U16(0).U16(2).U16(1);
    b.I32(0);
    b.I32(1).Name("pole").Zeros(28 + 52 + 52).I32(0).F32(80).I32(0).I32(0);

    CPFileReader reader("test");
    reader.LoadFromMemory(b.bytes.data(), b.bytes.size());
    AnimatedNode root;
    std::string error;
    ASSERT_TRUE(ReadAnimatedModelFile(reader, &root, &error)) << error;
    EXPECT_EQ(root.name, "flag");
    EXPECT_EQ(root.box.mass, 5.0f);
    EXPECT_EQ(root.animation.frameTime, 80.0f);
    ASSERT_EQ(root.animation.frames.size(), 2u);
    EXPECT_EQ(root.animation.frames[1].vertices[2].z, 2.0f);
    EXPECT_EQ(root.animation.frames[1].indices, (std::vector<uint16_t>{0, 2, 1}));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "pole");
    EXPECT_TRUE(root.children[0].animation.frames.empty());

    ByteBuilder k;
    k.I32(2).String("Arm").I32(2);
    k.F32(0.5f).Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    k.F32(1.0f).Floats({1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0});
    k.String("base").I32(0);
    reader.LoadFromMemory(k.bytes.data(), k.bytes.size());
    PartAnimationFile part;
    ASSERT_TRUE(ReadPartAnimationFile(reader, &part, &error)) << error;
    ASSERT_EQ(part.tracks.size(), 2u);
    EXPECT_EQ(part.tracks[0].node, "arm");
    ASSERT_EQ(part.tracks[0].keys.size(), 2u);
    EXPECT_EQ(part.tracks[0].keys[1].duration, 1.0f);
    EXPECT_EQ(part.tracks[0].keys[1].matrix._41, 3.0f);
    EXPECT_EQ(part.tracks[1].node, "base");
}

TEST(MeshFileReader, ANameFieldWithoutTerminatorEndsAtTheField)
{
    ByteBuilder b;
    b.I32(0).I32(1).I32(0).Raw(std::string(260, 'N')).I32(0).I32(0).I32(0).I32(0);
    MeshFile file;
    std::string error;
    ASSERT_TRUE(ReadMesh(b.bytes, false, &file, &error)) << error;
    EXPECT_EQ(file.roots[0].name, std::string(260, 'n'));
}

namespace
{

// An empty plain node, the smallest legal one.
ByteBuilder& EmptyNode(ByteBuilder& b, const std::string& name)
{
    return b.I32(0).Name(name).I32(0).I32(0).I32(0);
}

std::vector<uint8_t> NestedPlainNodes(int depth)
{
    ByteBuilder b;
    b.I32(0).I32(1);
    for (int i = 0; i < depth; ++i)
        EmptyNode(b, "n").I32(i + 1 < depth ? 1 : 0);
    return b.bytes;
}

} // namespace

TEST(MeshFileReader, BrokenFilesFailWithAReason)
{
    enum Kind { Plain, Physics, Animated, Part };
    struct Case {
        const char* what;
        Kind kind;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    ByteBuilder triangle;
    triangle.I32(0).I32(1).I32(0).Name("t").I32(3).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0);
    ByteBuilder badIndex = triangle;
    badIndex.I32(3).U16(0).U16(1).U16(3).I32(0).I32(0);
    ByteBuilder shortIndices = triangle;
    shortIndices.I32(3).U16(0);
    ByteBuilder cutVertex;
    cutVertex.I32(0).I32(1).I32(0).Name("t").I32(1).Floats({1, 2, 3});
    ByteBuilder negative;
    negative.I32(0).I32(1).I32(0).Name("t").I32(-1).Zeros(12);
    ByteBuilder huge;
    huge.I32(0).I32(1).I32(0).Name("t").I32(0x7FFFFFFF);
    ByteBuilder manyRoots;
    manyRoots.I32(0).I32(1000);
    EmptyNode(manyRoots, "a").I32(0);
    ByteBuilder badTable;
    badTable.I32(0).I32(1);
    EmptyNode(badTable, "a").I32(0).I32(-5);
    ByteBuilder cutTable;
    cutTable.I32(0).I32(1);
    EmptyNode(cutTable, "a").I32(0).I32(1).String("a").Zeros(47);
    ByteBuilder cutPose;
    cutPose.I32(0).I32(1).I32(0).Name("p").Floats({1, 2});
    ByteBuilder frames;
    frames.I32(0).I32(0).Name("f").Zeros(28 + 52 + 52).I32(1 << 28).F32(80);
    ByteBuilder frameIndex;
    frameIndex.I32(0).I32(0).Name("f").Zeros(28 + 52 + 52).I32(1).F32(80).I32(1).Vertex(0, 0, 0).I32(3).U16(0).U16(0).U16(1);
    ByteBuilder keys;
    keys.I32(1).String("arm").I32(1000).F32(1);
    ByteBuilder trackName;
    trackName.I32(1).I32(1 << 30).Raw("arm").Zeros(4);

    const Case cases[] = {
        {"an empty file", Plain, {}, "root count missing"},
        {"an index past the vertex count", Plain, badIndex.bytes, "index 3 is not below the vertex count 3"},
        {"indices cut short", Plain, shortIndices.bytes, "index count 3"},
        {"a vertex cut short", Plain, cutVertex.bytes, "vertex count 1"},
        {"a negative count", Plain, negative.bytes, "is negative"},
        {"a huge count", Plain, huge.bytes, "runs past the end"},
        {"more roots than bytes", Plain, manyRoots.bytes, "root count 1000"},
        {"a negative table count", Plain, badTable.bytes, "transform count -5"},
        {"a table matrix cut short", Plain, cutTable.bytes, "ends early"},
        {"nodes nested too deep", Plain, NestedPlainNodes(kMaxMeshNesting + 1), "nests deeper"},
        {"a pose cut short", Physics, cutPose.bytes, "root count 1"},
        {"a huge frame count", Animated, frames.bytes, "frame count"},
        {"a frame index past its vertices", Animated, frameIndex.bytes, "index 1 is not below"},
        {"more keys than bytes", Part, keys.bytes, "key count 1000"},
        {"a node name longer than the file", Part, trackName.bytes, "string at offset 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPFileReader reader("test");
        reader.LoadFromMemory(c.bytes.data(), c.bytes.size());
        std::string error;
        bool ok = true;
        switch (c.kind) {
        case Plain:
        case Physics: {
            MeshFile file;
            ok = ReadMeshFile(reader, c.kind == Physics, &file, &error);
            break;
        }
        case Animated: {
            AnimatedNode root;
            ok = ReadAnimatedModelFile(reader, &root, &error);
            break;
        }
        case Part: {
            PartAnimationFile file;
            ok = ReadPartAnimationFile(reader, &file, &error);
            break;
        }
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // One level less than the cap still reads.
    MeshFile file;
    std::string error;
    EXPECT_TRUE(ReadMesh(NestedPlainNodes(kMaxMeshNesting), false, &file, &error)) << error;
}

TEST(MeshFileNames, PhysicsNodesByTheLastThreeCharacters)
{
    const std::pair<const char*, bool> cases[] = {
        {"car.p3d", true}, {"CAR.P3D", true}, {"xp3d", true}, {"p3d", true}, {"car.x", false}, {"3d", false}, {"", false},
    };
    for (const auto& [name, physics] : cases)
        EXPECT_EQ(IsPhysicsMeshName(name), physics) << name;
}
