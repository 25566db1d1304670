// The shots' models: tracers, the plasma and gauss bolts and the two
// rockets. A shot is launched with its -y turned onto its direction, so
// each model points along -y; the tracers' streaks trail behind (+y).
#include "ModelFiles.h"

namespace makemeshes
{

namespace
{

Mesh Streak(float length, float half)
{
    Mesh m;
    m.Add(Cross(half, length * 0.5f, half), VECTOR3(0, length * 0.5f, 0));
    return m;
}

MeshFile Rocket(const std::string& name, float length, float radius)
{
    Mesh body;
    body.Add(Band(Cylinder(radius, length, 1, 10), 0), VECTOR3(0, 0, 0));
    // The cone stands on z: a quarter turn about x points it along -y.
    body.Add(Turned(Band(Cone(radius, 0.0f, radius * 3.0f, 10), 2), 0, 1), VECTOR3(0, -length * 0.5f, 0));
    const Mesh fin = Band(Box(VECTOR3(-0.01f, length * 0.3f, radius), VECTOR3(0.01f, length * 0.5f, radius * 2.5f)), 1);
    for (int i = 0; i < 4; ++i)
        body.Add(Turned(fin, 1, i));
    Mesh flame;
    flame.Add(Streak(length * 1.5f, radius * 2.0f), VECTOR3(0, length * 0.5f, 0));
    MeshFile file;
    file.roots = {Part(name, body)};
    file.roots[0].children = {Part(name + "_flame", flame)};
    return file;
}

} // namespace

bool WriteShots(const std::filesystem::path& meshes)
{
    bool ok = true;
    auto glowing = [&](const char* name, const Mesh& mesh) {
        MeshFile file;
        file.roots = {Part(name, mesh)};
        ok &= SaveMesh(meshes / (std::string(name) + ".x"), file, false);
    };
    glowing("tracer", Streak(2.5f, 0.06f));
    glowing("tracer_short", Streak(1.2f, 0.05f));
    glowing("gauss_bolt", Streak(4.0f, 0.08f));
    {
        Mesh bolt = Cross(0.35f, 0.35f, 0.35f);
        bolt.Add(Streak(1.2f, 0.2f));
        glowing("plasma_bolt", bolt);
    }
    ok &= SaveMesh(meshes / "srocket.x", Rocket("srocket", 0.5f, 0.04f), false);
    ok &= SaveMesh(meshes / "rocket.x", Rocket("rocket", 0.9f, 0.09f), false);
    return ok;
}

} // namespace makemeshes
