#include "scene/MeshFileWriter.h"

namespace
{

void WriteZeros(CPFileWriter& out, size_t count)
{
    static const uint8_t kZeros[kMeshNameFieldSize] = {};
    while (count > 0) {
        const size_t n = count < sizeof kZeros ? count : sizeof kZeros;
        out.Write(kZeros, int(n));
        count -= n;
    }
}

void WriteVector(CPFileWriter& out, const VECTOR3& v)
{
    out.WriteFloat(v.x);
    out.WriteFloat(v.y);
    out.WriteFloat(v.z);
}

void WriteQuaternion(CPFileWriter& out, const QUATERNION& q)
{
    out.WriteFloat(q.x);
    out.WriteFloat(q.y);
    out.WriteFloat(q.z);
    out.WriteFloat(q.w);
}

void WriteGeometry(CPFileWriter& out, const std::vector<CPVertex>& vertices, const std::vector<uint16_t>& indices)
{
    out.WriteInt(int32_t(vertices.size()));
    for (const CPVertex& v : vertices)
        WriteMeshVertex(out, v);
    out.WriteInt(int32_t(indices.size()));
    for (uint16_t index : indices) {
        const uint8_t bytes[2] = {uint8_t(index), uint8_t(index >> 8)};
        out.Write(bytes, 2);
    }
}

void WriteShapes(CPFileWriter& out, const std::vector<MeshShape>& shapes)
{
    out.WriteInt(int32_t(shapes.size()));
    for (const MeshShape& shape : shapes)
        WriteMeshShape(out, shape);
}

} // namespace

void WriteMeshName(CPFileWriter& out, const std::string& name)
{
    const size_t length = name.size() < size_t(kMeshNameFieldSize) ? name.size() : size_t(kMeshNameFieldSize - 1);
    out.Write(name.data(), int(length));
    WriteZeros(out, size_t(kMeshNameFieldSize) - length);
}

void WriteMeshVertex(CPFileWriter& out, const CPVertex& v)
{
    for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz})
        out.WriteFloat(f);
    out.WriteInt(int32_t(v.diffuse));
    out.WriteInt(int32_t(v.specular));
    for (float f : {v.u0, v.v0, v.u1, v.v1})
        out.WriteFloat(f);
}

void WriteMeshPose(CPFileWriter& out, const MeshPose& pose)
{
    WriteVector(out, pose.position);
    WriteQuaternion(out, pose.rotation);
}

void WriteMeshBody(CPFileWriter& out, const MeshBody& body)
{
    WriteZeros(out, 4);
    out.WriteFloat(body.sizeA);
    out.WriteFloat(body.sizeB);
    out.WriteFloat(body.sizeC);
    WriteZeros(out, 32);
    out.WriteFloat(body.mass);
}

void WriteMeshBox(CPFileWriter& out, const MeshBox& box)
{
    WriteVector(out, box.centre);
    WriteZeros(out, 4);
    WriteVector(out, box.half);
    WriteZeros(out, size_t(kMeshBoxSize - 28));
}

void WriteMeshShape(CPFileWriter& out, const MeshShape& shape)
{
    out.WriteInt(shape.type);
    out.WriteFloat(shape.sizeA);
    out.WriteFloat(shape.sizeB);
    out.WriteFloat(shape.sizeC);
    WriteVector(out, shape.offset);
    WriteQuaternion(out, shape.rotation);
    out.WriteFloat(shape.diameter);
    out.WriteFloat(shape.mass);
}

void WriteMeshMatrix(CPFileWriter& out, const MATRIX& matrix)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            out.WriteFloat(matrix.m[row][column]);
}

void WritePlainMeshNode(CPFileWriter& out, const MeshNode& node)
{
    WriteZeros(out, 4);
    WriteMeshName(out, node.name);
    WriteGeometry(out, node.vertices, node.indices);
    out.WriteInt(int32_t(node.boxes.size()));
    for (const MeshBox& box : node.boxes)
        WriteMeshBox(out, box);
    out.WriteInt(int32_t(node.children.size()));
    for (const MeshNode& child : node.children)
        WritePlainMeshNode(out, child);
}

void WritePhysicsMeshNode(CPFileWriter& out, const MeshNode& node)
{
    WriteZeros(out, 4);
    WriteMeshName(out, node.name);
    WriteMeshPose(out, node.pose);
    WriteMeshBody(out, node.body);
    WriteGeometry(out, node.vertices, node.indices);
    WriteShapes(out, node.shapes);
    out.WriteInt(int32_t(node.children.size()));
    for (const MeshNode& child : node.children)
        WritePhysicsMeshNode(out, child);
}

void WriteAnimationBlock(CPFileWriter& out, const AnimationBlock& block)
{
    out.WriteInt(int32_t(block.frames.size()));
    out.WriteFloat(block.frameTime);
    for (const AnimationFrame& frame : block.frames)
        WriteGeometry(out, frame.vertices, frame.indices);
}

void WriteAnimatedNode(CPFileWriter& out, const AnimatedNode& node)
{
    WriteMeshName(out, node.name);
    WriteMeshPose(out, node.pose);
    WriteMeshBody(out, node.body);
    WriteMeshShape(out, node.box);
    WriteAnimationBlock(out, node.animation);
    WriteShapes(out, node.shapes);
    out.WriteInt(int32_t(node.children.size()));
    for (const AnimatedNode& child : node.children)
        WriteAnimatedNode(out, child);
}

void WriteMeshFile(CPFileWriter& out, const MeshFile& file, bool physicsNodes)
{
    WriteZeros(out, 4);
    out.WriteInt(int32_t(file.roots.size()));
    for (const MeshNode& root : file.roots) {
        if (physicsNodes)
            WritePhysicsMeshNode(out, root);
        else
            WritePlainMeshNode(out, root);
    }
    if (file.hasTransformTable) {
        out.WriteInt(int32_t(file.transforms.size()));
        for (const MeshTransform& transform : file.transforms) {
            out.WriteString(transform.name);
            WriteMeshMatrix(out, transform.matrix);
        }
    }
}

void WriteAnimatedModelFile(CPFileWriter& out, const AnimatedNode& root)
{
    WriteZeros(out, 8);
    WriteAnimatedNode(out, root);
}

void WritePartAnimationFile(CPFileWriter& out, const PartAnimationFile& file)
{
    out.WriteInt(int32_t(file.tracks.size()));
    for (const PartAnimationTrack& track : file.tracks) {
        out.WriteString(track.node);
        out.WriteInt(int32_t(track.keys.size()));
        for (const PartAnimationKey& key : track.keys) {
            out.WriteFloat(key.duration);
            WriteMeshMatrix(out, key.matrix);
        }
    }
}

std::vector<uint8_t> MeshFileBytes(const MeshFile& file, bool physicsNodes)
{
    CPFileWriter out("");
    WriteMeshFile(out, file, physicsNodes);
    return out.GetBytes();
}

std::vector<uint8_t> AnimatedModelFileBytes(const AnimatedNode& root)
{
    CPFileWriter out("");
    WriteAnimatedModelFile(out, root);
    return out.GetBytes();
}

std::vector<uint8_t> PartAnimationFileBytes(const PartAnimationFile& file)
{
    CPFileWriter out("");
    WritePartAnimationFile(out, file);
    return out.GetBytes();
}

MeshNode MakeBoxedTriangleNode(const std::string& name, float half)
{
    MeshNode node;
    node.name = name;
    node.vertices.resize(3);
    node.vertices[1].x = half;
    node.vertices[2].y = half;
    node.indices = {0, 1, 2};
    node.boxes.push_back({VECTOR3(0, 0, 0), VECTOR3(half, half, half)});
    return node;
}
