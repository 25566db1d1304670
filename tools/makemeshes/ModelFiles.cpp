#include "ModelFiles.h"

#include <cmath>
#include <cstdio>

#include "scene/MeshFileWriter.h"

namespace makemeshes
{

bool Save(CPFileWriter& out)
{
    if (FAILED(out.Save())) {
        std::fprintf(stderr, "makemeshes: %s could not be written\n", out.GetPath().c_str());
        return false;
    }
    return true;
}

bool SaveMesh(const std::filesystem::path& path, const MeshFile& file, bool physics)
{
    CPFileWriter out(path.string());
    WriteMeshFile(out, file, physics);
    return Save(out);
}

MeshNode Node(const std::string& name, const Mesh& mesh)
{
    MeshNode node;
    node.name = name;
    node.vertices = mesh.vertices;
    node.indices = mesh.indices;
    return node;
}

MeshNode Placed(const std::string& name, const VECTOR3& position, const Mesh& mesh)
{
    MeshNode node = Node(name, mesh);
    node.pose.position = position;
    return node;
}

MeshBox BoxAround(const Mesh& mesh)
{
    VECTOR3 lo, hi;
    mesh.Bounds(&lo, &hi);
    return MeshBox{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

MeshShape BoxShape(float a, float b, float c, const VECTOR3& offset, float mass)
{
    MeshShape shape;
    shape.type = kMeshShapeBox;
    shape.sizeA = a, shape.sizeB = b, shape.sizeC = c;
    shape.offset = offset;
    shape.mass = mass;
    return shape;
}

MeshShape CylinderShape(float diameter, float length, const VECTOR3& offset, const QUATERNION& rotation, float mass)
{
    MeshShape shape;
    shape.type = kMeshShapeCylinder;
    shape.sizeB = length;
    shape.diameter = diameter;
    shape.offset = offset;
    shape.rotation = rotation;
    shape.mass = mass;
    return shape;
}

MeshNode Part(const std::string& name, const Mesh& mesh)
{
    MeshNode node = Node(name, mesh);
    node.boxes = {BoxAround(mesh)};
    return node;
}

VECTOR3 WheelAnchor(int wheel)
{
    return VECTOR3(wheel % 2 ? kWheelX : -kWheelX, wheel < 2 ? -kWheelY : kWheelY, kWheelRadius);
}

std::string WheelName(int wheel)
{
    // Appended rather than "w" + to_string: GCC 12 warns falsely (-Wrestrict)
    // about the inserting operator+.
    std::string name = "w";
    name += std::to_string(wheel);
    return name;
}

MeshNode CarChassis(const std::string& name, float mass)
{
    MeshNode car = Node(name);
    car.body = MeshBody{1.8f, 0.6f, 4.0f, mass};
    // The box carries four fifths of the mass, each wheel a twentieth.
    car.shapes = {BoxShape(1.8f, 0.6f, 4.0f, VECTOR3(0, 0, 0.35f), 0.8f * mass)};
    // Cylinders lie along z; a quarter turn about y lays them along x.
    const QUATERNION acrossX(0, std::sin(kPi / 4), 0, std::cos(kPi / 4));
    for (int i = 0; i < 4; ++i)
        car.shapes.push_back(CylinderShape(2 * kWheelRadius, kWheelWidth, WheelAnchor(i), acrossX, 0.05f * mass));
    return car;
}

MeshNode WheelPair(const std::string& name, float radius, float width)
{
    Mesh pair;
    pair.Add(Cylinder(radius, width, 0, 12), VECTOR3(-kWheelX, 0, 0));
    pair.Add(Cylinder(radius, width, 0, 12), VECTOR3(kWheelX, 0, 0));
    const float y = name.size() > 1 && name[1] == '0' ? -kWheelY : kWheelY;
    return Placed(name, VECTOR3(0, y, kWheelRadius), pair);
}

} // namespace makemeshes
