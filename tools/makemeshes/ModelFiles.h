#pragma once
// What every model writer of makemeshes shares: saving a file, and nodes,
// boxes and shapes made from the simple solids of Geometry.h.
#include <filesystem>
#include <string>

#include "Geometry.h"
#include "core/FileWriter.h"
#include "scene/MeshFile.h"

namespace makemeshes
{

constexpr float kPi = 3.14159265358979f;

// Saves the writer's file; false, with a line on stderr, when that fails.
bool Save(CPFileWriter& out);
bool SaveMesh(const std::filesystem::path& path, const MeshFile& file, bool physics);

MeshNode Node(const std::string& name, const Mesh& mesh = Mesh());
// A physics node placed by its pose.
MeshNode Placed(const std::string& name, const VECTOR3& position, const Mesh& mesh = Mesh());
// The part box around the mesh's vertices.
MeshBox BoxAround(const Mesh& mesh);
// A box shape of sizes a (x), b (z) and c (y) standing on its offset: the
// physics box and the part box are centred b / 2 above it.
MeshShape BoxShape(float a, float b, float c, const VECTOR3& offset, float mass);
MeshShape CylinderShape(float diameter, float length, const VECTOR3& offset, const QUATERNION& rotation, float mass);
// A plain node with its geometry and the one part box around it.
MeshNode Part(const std::string& name, const Mesh& mesh);

// The chassis of every car (car.p3d's and the race cars'): the root with the
// body of the given mass (car.p3d's 1000 kg, which car.xml is tuned for), its
// box and one cylinder per wheel; the wheels' centres are the ray anchors w0
// (front left), w1, w2 (rear left) and w3, each kWheelRadius above the ground.
constexpr float kWheelX = 0.85f, kWheelY = 1.3f, kWheelRadius = 0.35f, kWheelWidth = 0.3f;
constexpr float kDemoCarMass = 1000.0f;
MeshNode CarChassis(const std::string& name, float mass);
VECTOR3 WheelAnchor(int wheel);
// The anchor's node name: "w0" to "w3".
std::string WheelName(int wheel);
// An axle's pair of wheels (or hubs) as one node, named "w0..." for the
// front axle and "w2..." for the rear, placed on the axle.
MeshNode WheelPair(const std::string& name, float radius, float width);

// The model writers, each writing its files into the meshes folder.
bool WriteRaceCars(const std::filesystem::path& meshes);
bool WritePickups(const std::filesystem::path& meshes);
bool WriteScenery(const std::filesystem::path& meshes);
bool WriteShots(const std::filesystem::path& meshes);

} // namespace makemeshes
