#include "scene/MeshFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/FileReader.h"
#include "core/StringUtils.h"

namespace
{

// The smallest size of each record that holds a count, so a count can be
// checked against what remains before anything is allocated for it.
constexpr int kPlainNodeMinSize = 4 + kMeshNameFieldSize + 4 * 4;
constexpr int kPhysicsNodeMinSize = 4 + kMeshNameFieldSize + kMeshPoseSize + kMeshBodySize + 4 * 4;
constexpr int kAnimationBlockMinSize = 4 + 4;
constexpr int kAnimatedNodeMinSize =
    kMeshNameFieldSize + kMeshPoseSize + kMeshBodySize + kMeshShapeSize + kAnimationBlockMinSize + 4 + 4;
constexpr int kFrameMinSize = 4 + 4;
constexpr int kTransformMinSize = 4 + kMeshMatrixSize;
constexpr int kTrackMinSize = 4 + 4;
constexpr int kKeySize = 4 + kMeshMatrixSize;

// Sequential decoding on top of the bounds-checked file reader, with the
// first failure kept as the reason.
class RecordReader
{
public:
    RecordReader(CPFileReader& reader, std::string* error) : m_reader(reader), m_error(error) {}

    bool Failed() const { return m_failed || m_reader.HasOverrun(); }

    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!m_failed) {
            char text[256];
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof text, format, args);
            va_end(args);
            if (m_error)
                *m_error = text;
            m_failed = true;
        }
        return false;
    }

    // At the end: turns a read past the end into the failure reason.
    bool Finish(const char* what)
    {
        if (m_reader.HasOverrun())
            Fail("%s ends early (%d bytes)", what, m_reader.GetDataSize());
        return !Failed();
    }

    int32_t Int() { return m_reader.ReadInt(); }
    float Float() { return m_reader.ReadFloat(); }
    void Skip(int bytes) { m_reader.Read(nullptr, bytes); }

    // A count whose records (each at least minSize bytes) fit in what remains.
    bool Count(const char* what, int minSize, int32_t* count)
    {
        const int at = m_reader.GetPosition();
        *count = Int();
        if (m_reader.HasOverrun())
            return Fail("%s missing at offset %d: the file ends", what, at);
        if (*count < 0)
            return Fail("%s %d at offset %d is negative", what, *count, at);
        if (int64_t(*count) * minSize > m_reader.GetRemaining())
            return Fail("%s %d at offset %d runs past the end (%d bytes remain)", what, *count, at,
                        m_reader.GetRemaining());
        return true;
    }

    std::string Name()
    {
        char field[kMeshNameFieldSize];
        m_reader.Read(field, kMeshNameFieldSize);
        const void* zero = std::memchr(field, 0, sizeof field);
        std::string name(field, zero ? size_t(static_cast<const char*>(zero) - field) : sizeof field);
        ToLowerCase(name);
        return name;
    }

    std::string String()
    {
        const int at = m_reader.GetPosition();
        std::string text = m_reader.ReadString();
        if (m_reader.HasOverrun())
            Fail("string at offset %d runs past the end", at);
        return text;
    }

    VECTOR3 Vector()
    {
        VECTOR3 v;
        v.x = Float();
        v.y = Float();
        v.z = Float();
        return v;
    }

    QUATERNION Quaternion()
    {
        QUATERNION q;
        q.x = Float();
        q.y = Float();
        q.z = Float();
        q.w = Float();
        return q;
    }

    MeshPose Pose()
    {
        MeshPose pose;
        pose.position = Vector();
        pose.rotation = Quaternion();
        return pose;
    }

    MeshBody Body()
    {
        MeshBody body;
        Skip(4);
        body.sizeA = Float();
        body.sizeB = Float();
        body.sizeC = Float();
        Skip(32);
        body.mass = Float();
        return body;
    }

    MeshBox Box()
    {
        MeshBox box;
        box.centre = Vector();
        Skip(4);
        box.half = Vector();
        Skip(kMeshBoxSize - 28);
        return box;
    }

    MeshShape Shape()
    {
        MeshShape shape;
        shape.type = Int();
        shape.sizeA = Float();
        shape.sizeB = Float();
        shape.sizeC = Float();
        shape.offset = Vector();
        shape.rotation = Quaternion();
        shape.diameter = Float();
        shape.mass = Float();
        return shape;
    }

    MATRIX Matrix()
    {
        float stored[12];
        for (float& f : stored)
            f = Float();
        return MatrixFromStored12(stored);
    }

    bool Vertices(std::vector<CPVertex>* out)
    {
        int32_t count = 0;
        if (!Count("vertex count", kMeshVertexSize, &count))
            return false;
        out->resize(size_t(count));
        for (CPVertex& v : *out) {
            v.x = Float();
            v.y = Float();
            v.z = Float();
            v.nx = Float();
            v.ny = Float();
            v.nz = Float();
            v.diffuse = uint32_t(Int());
            v.specular = uint32_t(Int());
            v.u0 = Float();
            v.v0 = Float();
            v.u1 = Float();
            v.v1 = Float();
        }
        return true;
    }

    // Indices of a triangle list into vertexCount vertices.
    bool Indices(size_t vertexCount, std::vector<uint16_t>* out)
    {
        int32_t count = 0;
        if (!Count("index count", 2, &count))
            return false;
        out->resize(size_t(count));
        m_reader.Read(out->data(), count * 2);
        for (uint16_t& index : *out) {
            index = uint16_t(reinterpret_cast<const uint8_t*>(&index)[0] |
                             reinterpret_cast<const uint8_t*>(&index)[1] << 8);
            if (index >= vertexCount)
                return Fail("index %u is not below the vertex count %zu", unsigned(index), vertexCount);
        }
        return true;
    }

    bool Shapes(std::vector<MeshShape>* out)
    {
        int32_t count = 0;
        if (!Count("shape count", kMeshShapeSize, &count))
            return false;
        out->resize(size_t(count));
        for (MeshShape& shape : *out)
            shape = Shape();
        return true;
    }

    bool Nesting(int depth, const std::string& name)
    {
        if (depth >= kMaxMeshNesting)
            return Fail("node \"%s\" nests deeper than %d levels", name.c_str(), kMaxMeshNesting);
        return true;
    }

    bool PlainNode(MeshNode* node, int depth)
    {
        Skip(4);
        node->name = Name();
        if (!Nesting(depth, node->name) || !Vertices(&node->vertices) ||
            !Indices(node->vertices.size(), &node->indices))
            return false;
        int32_t boxes = 0;
        if (!Count("box count", kMeshBoxSize, &boxes))
            return false;
        node->boxes.resize(size_t(boxes));
        for (MeshBox& box : node->boxes)
            box = Box();
        int32_t children = 0;
        if (!Count("child count", kPlainNodeMinSize, &children))
            return false;
        node->children.resize(size_t(children));
        for (MeshNode& child : node->children)
            if (!PlainNode(&child, depth + 1))
                return false;
        return !Failed();
    }

    bool PhysicsNode(MeshNode* node, int depth)
    {
        Skip(4);
        node->name = Name();
        node->pose = Pose();
        node->body = Body();
        if (!Nesting(depth, node->name) || !Vertices(&node->vertices) ||
            !Indices(node->vertices.size(), &node->indices) || !Shapes(&node->shapes))
            return false;
        int32_t children = 0;
        if (!Count("child count", kPhysicsNodeMinSize, &children))
            return false;
        node->children.resize(size_t(children));
        for (MeshNode& child : node->children)
            if (!PhysicsNode(&child, depth + 1))
                return false;
        return !Failed();
    }

    bool Animation(AnimationBlock* block)
    {
        int32_t frames = 0;
        if (!Count("frame count", kFrameMinSize - 4, &frames))
            return false;
        block->frameTime = Float();
        if (int64_t(frames) * kFrameMinSize > m_reader.GetRemaining())
            return Fail("frame count %d runs past the end", frames);
        block->frames.resize(size_t(frames));
        for (AnimationFrame& frame : block->frames)
            if (!Vertices(&frame.vertices) || !Indices(frame.vertices.size(), &frame.indices))
                return false;
        return !Failed();
    }

    bool AnimatedNodeRecord(AnimatedNode* node, int depth)
    {
        node->name = Name();
        node->pose = Pose();
        node->body = Body();
        node->box = Shape();
        if (!Nesting(depth, node->name) || !Animation(&node->animation) || !Shapes(&node->shapes))
            return false;
        int32_t children = 0;
        if (!Count("child count", kAnimatedNodeMinSize, &children))
            return false;
        node->children.resize(size_t(children));
        for (AnimatedNode& child : node->children)
            if (!AnimatedNodeRecord(&child, depth + 1))
                return false;
        return !Failed();
    }

    bool AtEnd() const { return m_reader.IsAtEnd(); }

private:
    CPFileReader& m_reader;
    std::string* m_error;
    bool m_failed = false;
};

} // namespace

MATRIX MatrixFromStored12(const float stored[12])
{
    MATRIX m;
    for (int k = 0; k < 12; ++k)
        m.m[k % 4][k / 4] = stored[k];
    m.m[3][3] = 1.0f;
    return m;
}

bool IsPhysicsMeshName(const std::string& fileName)
{
    if (fileName.size() < 3)
        return false;
    std::string extension = fileName.substr(fileName.size() - 3);
    ToLowerCase(extension);
    return extension == "p3d";
}

bool ReadMeshFile(CPFileReader& reader, bool physicsNodes, MeshFile* out, std::string* error)
{
    *out = MeshFile();
    RecordReader in(reader, error);
    in.Skip(4);
    int32_t roots = 0;
    if (!in.Count("root count", physicsNodes ? kPhysicsNodeMinSize : kPlainNodeMinSize, &roots))
        return false;
    out->roots.resize(size_t(roots));
    for (MeshNode& root : out->roots) {
        const bool ok = physicsNodes ? in.PhysicsNode(&root, 0) : in.PlainNode(&root, 0);
        if (!ok)
            return in.Finish("the mesh file");
    }
    if (!in.Failed() && !in.AtEnd()) {
        out->hasTransformTable = true;
        int32_t count = 0;
        if (!in.Count("transform count", kTransformMinSize, &count))
            return false;
        out->transforms.resize(size_t(count));
        for (MeshTransform& transform : out->transforms) {
            transform.name = in.String();
            ToLowerCase(transform.name);
            transform.matrix = in.Matrix();
            if (in.Failed())
                break;
        }
    }
    return in.Finish("the mesh file");
}

bool ReadAnimationBlock(CPFileReader& reader, AnimationBlock* out, std::string* error)
{
    *out = AnimationBlock();
    RecordReader in(reader, error);
    in.Animation(out);
    return in.Finish("the animation block");
}

bool ReadAnimatedModelFile(CPFileReader& reader, AnimatedNode* root, std::string* error)
{
    *root = AnimatedNode();
    RecordReader in(reader, error);
    in.Skip(8);
    in.AnimatedNodeRecord(root, 0);
    return in.Finish("the animated model file");
}

bool ReadPartAnimationFile(CPFileReader& reader, PartAnimationFile* out, std::string* error)
{
    *out = PartAnimationFile();
    RecordReader in(reader, error);
    int32_t tracks = 0;
    if (!in.Count("node count", kTrackMinSize, &tracks))
        return false;
    out->tracks.resize(size_t(tracks));
    for (PartAnimationTrack& track : out->tracks) {
        track.node = in.String();
        ToLowerCase(track.node);
        int32_t keys = 0;
        if (in.Failed() || !in.Count("key count", kKeySize, &keys))
            break;
        track.keys.resize(size_t(keys));
        for (PartAnimationKey& key : track.keys) {
            key.duration = in.Float();
            key.matrix = in.Matrix();
        }
        if (in.Failed())
            break;
    }
    return in.Finish("the part-animation file");
}
