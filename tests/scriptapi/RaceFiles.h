#pragma once
// The race of the script function tests and the script argument fuzzer,
// written with the project's own writers: a flat road of 400 units square
// about the origin at height 0 ("road_phys1.rdf"); one car model of mass 100
// ("car.p3d" with "car.xml") for the player's "zil_130_" and the opponents
// "subaru1..3_enemy", with camera sets of field of view 55 and 65 and a
// fixed view 1.5 ahead and 1 up, carrying the weapon parts "lgun",
// "rlauncher", "plasma" and "shotgun"; the shop's records of those weapons
// ("Data\shop.txt"); and the shots "boom", "sparks", "super" and the light
// gun's "trasser11" ("Data\shots.txt").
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

// A model of one triangle over the given number of vertices (50,000 of them
// hold about 5 MB once loaded), its part named as given.
inline MeshFile TriangleMesh(const std::string& part, size_t vertices)
{
    MeshFile mesh;
    mesh.roots.resize(1);
    mesh.roots[0].name = part;
    mesh.roots[0].vertices.resize(vertices);
    mesh.roots[0].indices = {0, 1, 2};
    return mesh;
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
    for (const char* weapon : {"lgun", "rlauncher", "plasma", "shotgun"}) {
        MeshNode part;
        part.name = weapon;
        part.pose.position = VECTOR3(0, 0, 0.5f);
        node.children.push_back(part);
    }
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
    // weapon;name;price;pellets;spread;n4;damage;reload;shotsPerLoad;fireRate;weight;desc;level
    write("Data/shop.txt", "weapon;lgun;150;1;0;0;3;0;10;8;1;lgun_desc;1\r\n"
                           "weapon;rlauncher;800;1;0;0;25;0;2;1;3;rlauncher_desc;1\r\n"
                           "weapon;plasma;1000;1;0;0;12;0;30;3;2;plasma_desc;1\r\n"
                           "weapon;shotgun;300;6;0;0;2;0;96;1.5;2;shotgun_desc;1\r\n");
    write("Data/shots.txt", "boom;burst;spark;4;1;0;none\r\nsparks;burst;spark;4;1;0;none\r\n"
                            "super;burst;spark;8;30;50;none\r\ntrasser11;bullet;120;150;1;boom;none;none\r\n");
}
} // namespace race_files
