#pragma once
// The race car and the road of the script function tests and the script
// argument fuzzer, written with the project's own writers: a flat road of
// 400 units square about the origin at height 0 ("road_phys1.rdf"), and one car model of
// mass 100 ("car.p3d" with "car.xml") for the player's "zil_130_" and the
// opponents "subaru1..3_enemy", with camera sets of field of view 55 and 65
// and a fixed view 1.5 ahead and 1 up.
#include <string>
#include <vector>

#include "scene/MeshFile.h"
#include "scene/MeshFileWriter.h"

namespace race_files
{
constexpr float kCarMass = 100.0f;

inline std::string MeshText(const MeshFile& mesh, bool physics)
{
    const std::vector<uint8_t> bytes = MeshFileBytes(mesh, physics);
    return std::string(bytes.begin(), bytes.end());
}

// A flat square of 400 units at height 0 (the road grid grows with it).
inline MeshFile RoadMesh()
{
    MeshNode node;
    node.name = "road";
    const float h = 200.0f;
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (const auto& c : corners) {
        CPVertex v;
        v.x = c[0], v.y = c[1], v.nz = 1.0f;
        node.vertices.push_back(v);
    }
    node.indices = {0, 1, 2, 0, 2, 3};
    MeshFile mesh;
    mesh.roots = {node};
    return mesh;
}

// The car: a physics node with a body of mass 100 and one box shape.
inline MeshFile CarMesh()
{
    MeshNode node;
    node.name = "car";
    node.vertices.resize(3);
    node.vertices[1].x = 1;
    node.vertices[2].y = 1;
    node.indices = {0, 1, 2};
    node.body = MeshBody{1, 2, 0.5f, kCarMass};
    MeshShape shape;
    shape.sizeA = 1, shape.sizeB = 2, shape.sizeC = 0.5f;
    shape.mass = kCarMass;
    node.shapes.push_back(shape);
    MeshFile mesh;
    mesh.roots = {node};
    return mesh;
}

// write(path, bytes) writes one file of the game folder.
template <class Write> void WriteRaceCarAndRoad(Write write)
{
    write("Data/Meshes/road.x", MeshText(RoadMesh(), false));
    write("Data/Meshes/car.p3d", MeshText(CarMesh(), true));
    write("Data/Meshes/road_phys1.rdf", "model=road.x\r\n");
    for (const char* car : {"zil_130_", "subaru1_enemy", "subaru2_enemy", "subaru3_enemy"})
        write(std::string("Data/Meshes/") + car + ".rdf", "model=car.p3d\r\ndescription=car.xml\r\n");
    write("Data/Descriptions/car.xml",
          "<root>\n"
          "<camera distance=\"7\" height=\"2\" angle=\"-0.3\" angle_div=\"4\" distance_div=\"5\" blur=\"0\""
          " fov=\"55\" min=\"0\" max=\"30\"/>\n"
          "<camera2 distance=\"9\" height=\"3\" angle=\"-0.4\" angle_div=\"6\" distance_div=\"7\" blur=\"0\""
          " fov=\"65\"/>\n"
          "<camera3 distance=\"1.5\" height=\"1\" blur=\"0\"/>\n"
          "</root>\n");
}
} // namespace race_files
