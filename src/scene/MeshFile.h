#pragma once
// The binary model files as plain records: mesh files (plain nodes, or
// physics nodes for names ending in "p3d"), animated model files and
// part-animation files. The readers only check and decode; turning records
// into game objects is the render-object library's work.
//
// Every number is little-endian: int32, IEEE single, uint16. A node name is
// a 260-byte field holding a NUL-terminated name; a string is an int32
// length followed by that many bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "render/Vertex.h"

class CPFileReader;

constexpr int kMeshNameFieldSize = 260;
constexpr int kMeshVertexSize = 48;
constexpr int kMeshPoseSize = 28;
constexpr int kMeshBodySize = 52;
constexpr int kMeshBoxSize = 96;
constexpr int kMeshShapeSize = 52;
constexpr int kMeshMatrixSize = 48;
// Deeper trees are refused: no real model nests this far, and a file that
// claims to would otherwise exhaust the stack of the recursive readers.
constexpr int kMaxMeshNesting = 32;

// Placement of a physics node: a position and the stored quaternion (the
// node takes its conjugate).
struct MeshPose {
    VECTOR3 position;
    QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

// The rigid-body template of a node; a mass of 0 or less means none.
struct MeshBody {
    float sizeA = 0.0f, sizeB = 0.0f, sizeC = 0.0f;
    float mass = 0.0f;
};

// A part box of a plain node: centre and half-size in the node's frame.
struct MeshBox {
    VECTOR3 centre;
    VECTOR3 half;
};

enum MeshShapeType : int32_t { kMeshShapeBox = 0, kMeshShapeCylinder = 1 };

// A collision shape of a physics or animated node. For a cylinder sizeB is
// the length; the animated node's object box uses the same layout.
struct MeshShape {
    int32_t type = kMeshShapeBox;
    float sizeA = 0.0f, sizeB = 0.0f, sizeC = 0.0f;
    VECTOR3 offset;
    QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float diameter = 0.0f;
    float mass = 0.0f;
};

// A node of a mesh file. Plain nodes use boxes; physics nodes use pose,
// body and shapes.
struct MeshNode {
    std::string name; // lower case once read
    MeshPose pose;
    MeshBody body;
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices; // triangle list
    std::vector<MeshBox> boxes;
    std::vector<MeshShape> shapes;
    std::vector<MeshNode> children;
};

// An entry of the named transform table that may follow the roots.
struct MeshTransform {
    std::string name; // lower case once read
    MATRIX matrix;
};

struct MeshFile {
    std::vector<MeshNode> roots;
    bool hasTransformTable = false;
    std::vector<MeshTransform> transforms;
};

struct AnimationFrame {
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
};

// The vertex frames of one node; the frame time is in the file's units of
// 1/2400 s (80 is a thirtieth of a second).
struct AnimationBlock {
    float frameTime = 80.0f;
    std::vector<AnimationFrame> frames;
};

// A node of an animated model file. The pose is stored but not used; the
// box counts only when its mass is above 0.
struct AnimatedNode {
    std::string name; // lower case once read
    MeshPose pose;
    MeshBody body;
    MeshShape box;
    AnimationBlock animation;
    std::vector<MeshShape> shapes;
    std::vector<AnimatedNode> children;
};

// One key of a part animation: how long the segment from this key lasts
// (seconds) and the part's local matrix at the key.
struct PartAnimationKey {
    float duration = 0.0f;
    MATRIX matrix;
};

struct PartAnimationTrack {
    std::string node; // lower case once read
    std::vector<PartAnimationKey> keys;
};

// The tracks in file order; a name repeated later replaces the earlier one
// when the file is applied.
struct PartAnimationFile {
    std::vector<PartAnimationTrack> tracks;
};

// The readers read from the reader's cursor. Each returns false, with one
// line saying what is wrong in *error, when the bytes end before the record
// does, a count or length is negative or larger than what remains, an index
// is not below its vertex count, or the nodes nest deeper than
// kMaxMeshNesting; nothing is then read outside the file's bytes and the
// output must not be used.
bool ReadMeshFile(CPFileReader& reader, bool physicsNodes, MeshFile* out, std::string* error);
// The two header values, then the root node.
bool ReadAnimatedModelFile(CPFileReader& reader, AnimatedNode* root, std::string* error);
bool ReadAnimationBlock(CPFileReader& reader, AnimationBlock* out, std::string* error);
bool ReadPartAnimationFile(CPFileReader& reader, PartAnimationFile* out, std::string* error);

// The 4x4 matrix of a stored 12-float matrix: float k is row k % 4, column
// k / 4; the last column is (0, 0, 0, 1).
MATRIX MatrixFromStored12(const float stored[12]);
// True when a mesh file name selects physics nodes: its last three
// characters, in any case, are "p3d".
bool IsPhysicsMeshName(const std::string& fileName);
