// Writes the binary model files of the demo data tree from code:
//   makemeshes DATA_FOLDER
// Mesh and animated model files go to DATA_FOLDER/Meshes, part animations to
// DATA_FOLDER/Animations. The descriptions (.rdf) that use them live in
// content/Data/Meshes; every name here is lower case, as the descriptions
// are read lower-cased. The race cars, the pick-ups and the scenery are
// written by RaceCars.cpp, Pickups.cpp and Scenery.cpp, the shots by Shots.cpp.
//
// The world is z up and a car faces -y. Physics nodes are placed by their
// pose; plain and animated nodes have no placement of their own, so their
// geometry is laid out in the model's frame.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Geometry.h"
#include "ModelFiles.h"
#include "core/FileWriter.h"
#include "scene/MeshFileWriter.h"

using namespace makemeshes;

namespace
{

// "wrong.x": the magenta stand-in for a model whose description is missing.
bool WriteWrong(const std::filesystem::path& meshes)
{
    const Mesh cube = Box(VECTOR3(-0.5f, -0.5f, 0), VECTOR3(0.5f, 0.5f, 1));
    MeshFile file;
    file.roots = {Node("wrong", cube)};
    file.roots[0].boxes = {BoxAround(cube)};
    return SaveMesh(meshes / "wrong.x", file, false);
}

// "ground.x": a flat 20 m square with a thin part box under it for picks.
bool WriteGround(const std::filesystem::path& meshes)
{
    MeshFile file;
    file.roots = {Node("ground", Ground(20.0f, 2.0f))};
    file.roots[0].boxes = {MeshBox{VECTOR3(0, 0, -0.05f), VECTOR3(10, 10, 0.05f)}};
    return SaveMesh(meshes / "ground.x", file, false);
}

// "crate.p3d" and "barrel.p3d": props with a rigid body, a box and a cylinder.
bool WriteProps(const std::filesystem::path& meshes)
{
    MeshFile crate;
    crate.roots = {Node("crate", Box(VECTOR3(-0.5f, -0.5f, 0), VECTOR3(0.5f, 0.5f, 1)))};
    crate.roots[0].body = MeshBody{1, 1, 1, 20};
    crate.roots[0].shapes = {BoxShape(1, 1, 1, VECTOR3(), 20)};

    MeshFile barrel;
    Mesh drum;
    drum.Add(Cylinder(0.3f, 0.9f, 2, 12), VECTOR3(0, 0, 0.45f));
    barrel.roots = {Node("barrel", drum)};
    barrel.roots[0].body = MeshBody{0.6f, 0.9f, 0.6f, 15};
    // The cylinder collides as a capsule along its y axis: turned a quarter
    // about x it stands up, and its 0.3 segment plus the 0.3 caps make the
    // drum's 0.9.
    const float s = std::sqrt(0.5f);
    barrel.roots[0].shapes = {CylinderShape(0.6f, 0.3f, VECTOR3(0, 0, 0.45f), QUATERNION(s, 0, 0, s), 15)};
    return SaveMesh(meshes / "crate.p3d", crate, true) && SaveMesh(meshes / "barrel.p3d", barrel, true);
}

// "barrier.x": a post and an arm; "barrier_arm.anm" raises the arm about its
// pivot on the post and lowers it again.
const VECTOR3 kArmPivot(0.1f, 0, 1.0f);

MATRIX ArmMatrix(float degrees)
{
    MATRIX toPivot, rotation, back, m;
    MatrixTranslation(&toPivot, -kArmPivot.x, -kArmPivot.y, -kArmPivot.z);
    // A negative turn about y lifts +x towards +z.
    MatrixRotationY(&rotation, -degrees * kPi / 180.0f);
    MatrixTranslation(&back, kArmPivot.x, kArmPivot.y, kArmPivot.z);
    MatrixMultiply(&m, &toPivot, &rotation);
    MatrixMultiply(&m, &m, &back);
    return m;
}

bool WriteBarrier(const std::filesystem::path& meshes, const std::filesystem::path& animations)
{
    const Mesh post = Box(VECTOR3(-0.1f, -0.1f, 0), VECTOR3(0.1f, 0.1f, 1.1f));
    const Mesh arm = Box(kArmPivot + VECTOR3(0, -0.05f, -0.05f), kArmPivot + VECTOR3(3, 0.05f, 0.05f));
    MeshFile file;
    file.roots = {Node("barrier", post)};
    file.roots[0].boxes = {BoxAround(post)};
    file.roots[0].children = {Node("arm", arm)};
    file.roots[0].children[0].boxes = {BoxAround(arm)};
    if (!SaveMesh(meshes / "barrier.x", file, false))
        return false;

    // Played as "idle", it loops: the key before the last wraps to the
    // first, so the last two keys close the arm again.
    PartAnimationFile keys;
    PartAnimationTrack track;
    track.node = "arm";
    for (float degrees : {0.0f, 30.0f, 60.0f, 85.0f, 60.0f, 30.0f, 0.0f, 0.0f})
        track.keys.push_back(PartAnimationKey{0.4f, ArmMatrix(degrees)});
    keys.tracks = {track};
    CPFileWriter out((animations / "barrier_arm.anm").string());
    WritePartAnimationFile(out, keys);
    return Save(out);
}

// "flag_wave.vtx" and "flag_still.vtx": a flag on a pole. The cloth has
// eight frames of a travelling wave in the first file and one flat frame in
// the second; the pole has one frame in each.
float Wave(float x, float z, float phase) { return 0.12f * x * std::sin(3.0f * x - phase); }
float Flat(float, float, float) { return 0.0f; }

AnimatedNode Flag(int frames, float (*lift)(float, float, float))
{
    AnimatedNode cloth;
    cloth.name = "flag";
    cloth.animation.frameTime = 240; // a tenth of a second
    for (int i = 0; i < frames; ++i) {
        Mesh sheet;
        sheet.Add(Sheet(1.2f, 0.8f, 6, 3, lift, 2.0f * kPi * float(i) / float(frames)), VECTOR3(0.05f, 0, 1.2f));
        cloth.animation.frames.push_back(AnimationFrame{sheet.vertices, sheet.indices});
    }
    // The object box: sizes a (x), b (z), c (y) standing on the offset.
    cloth.box = BoxShape(1.2f, 0.8f, 0.3f, VECTOR3(0.65f, 0, 1.2f), 1);

    AnimatedNode pole;
    pole.name = "pole";
    Mesh stick;
    stick.Add(Cylinder(0.04f, 2.1f, 2, 8), VECTOR3(0, 0, 1.05f));
    pole.animation.frames = {AnimationFrame{stick.vertices, stick.indices}};
    cloth.children = {pole};
    return cloth;
}

bool WriteFlag(const std::filesystem::path& meshes)
{
    CPFileWriter wave((meshes / "flag_wave.vtx").string());
    WriteAnimatedModelFile(wave, Flag(8, Wave));
    CPFileWriter still((meshes / "flag_still.vtx").string());
    WriteAnimatedModelFile(still, Flag(1, Flat));
    return Save(wave) && Save(still);
}

// "car.p3d": the chassis body with its box and four wheel cylinders, the
// body parts the car code turns ("car2", "bike", "bike01"), its lights,
// the four ray anchors "w0".."w3" and the two wheel pairs "w0_" and "w2_".
bool WriteCar(const std::filesystem::path& meshes)
{
    MeshNode car = CarChassis("car", kDemoCarMass);

    Mesh body = Box(VECTOR3(-0.9f, -2.0f, -0.25f), VECTOR3(0.9f, 2.0f, 0.15f));
    body.Add(Box(VECTOR3(-0.75f, -0.6f, 0.15f), VECTOR3(0.75f, 1.2f, 0.6f)));
    Mesh rearLamps = Box(VECTOR3(-0.8f, 0, -0.1f), VECTOR3(-0.5f, 0.03f, 0.05f));
    rearLamps.Add(Box(VECTOR3(0.5f, 0, -0.1f), VECTOR3(0.8f, 0.03f, 0.05f)));
    const Mesh reverseLamp = Box(VECTOR3(-0.1f, 0, -0.1f), VECTOR3(0.1f, 0.03f, 0));

    MeshNode tumble = Placed("car2", VECTOR3(0, 0, 0.6f));
    tumble.children = {Node("bike", body), Node("bike01", body), Placed("backlights", VECTOR3(0, 2.0f, 0), rearLamps),
                       Placed("backlights2", VECTOR3(0, 2.0f, 0), rearLamps)};
    car.children.push_back(tumble);
    car.children.push_back(Placed("_backlights", VECTOR3(0, 2.0f, 0.6f), reverseLamp));
    car.children.push_back(Placed("_backlights2", VECTOR3(0, 2.0f, 0.6f), reverseLamp));
    for (int i = 0; i < 4; ++i)
        car.children.push_back(Placed(WheelName(i), WheelAnchor(i)));
    for (const char* axle : {"w0_", "w2_"})
        car.children.push_back(WheelPair(axle, kWheelRadius, kWheelWidth));

    MeshFile file;
    file.roots = {car};
    // The table of named transforms that a modelling tool leaves behind.
    file.hasTransformTable = true;
    MATRIX identity;
    MatrixIdentity(&identity);
    file.transforms = {MeshTransform{"car", identity}, MeshTransform{"car2", identity}};
    return SaveMesh(meshes / "car.p3d", file, true);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makemeshes DATA_FOLDER\n");
        return 2;
    }
    const std::filesystem::path data(argv[1]);
    const std::filesystem::path meshes = data / "Meshes", animations = data / "Animations";
    std::error_code ec;
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(animations, ec);
    if (ec) {
        std::fprintf(stderr, "makemeshes: %s: %s\n", data.c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = WriteWrong(meshes);
    ok &= WriteGround(meshes);
    ok &= WriteProps(meshes);
    ok &= WriteBarrier(meshes, animations);
    ok &= WriteFlag(meshes);
    ok &= WriteCar(meshes);
    ok &= WriteRaceCars(meshes);
    ok &= WritePickups(meshes);
    ok &= WriteScenery(meshes);
    ok &= WriteShots(meshes);
    return ok ? 0 : 1;
}
