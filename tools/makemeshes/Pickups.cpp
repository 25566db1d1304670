// The pick-ups and track objects a participant reacts to. The race knows
// them by the name of the model's root or of one of its children:
//   bonus_remont            root "bonus_remont" (repair)
//   bonus_fast, bonus_slow  children "glow3" (speed-up), "glow2" (slow-down)
//   bonus_plus, bonus_minus children "glow4" (ability plus), "glow6" (minus)
//   sphere                  child "sphera" (pushes the dark side away)
//   portal                  child "portal_a" (the gloom portal)
//   vortex                  child "v_bii" (lifts and spins the light side)
//   lightpost               root "light" (holds the dark side for a while)
//   halo                    root "halo" (throws the light side off)
// Each root has a part box as large as the space a car must touch; the
// glowing parts are drawn additively by their descriptions.
#include "ModelFiles.h"

namespace makemeshes
{

namespace
{

// The root: its mesh and the part box a car's contact is tested against
// (centred above the origin).
MeshNode Root(const std::string& name, const Mesh& mesh, const VECTOR3& half)
{
    MeshNode root = Node(name, mesh);
    root.boxes = {MeshBox{VECTOR3(0, 0, half.z), half}};
    return root;
}

Mesh Lifted(const Mesh& mesh, float z)
{
    Mesh m;
    m.Add(mesh, VECTOR3(0, 0, z));
    return m;
}

// A floating token: its sign (band 0-3 of bonus.tga) over the ground, and
// the glow around it.
MeshFile Token(const std::string& root, const std::string& glow, const Mesh& sign)
{
    MeshFile file;
    file.roots = {Root(root, Lifted(sign, 1.2f), VECTOR3(1.5f, 1.5f, 1.2f))};
    file.roots[0].children = {Part(glow, Lifted(Cross(1.0f, 1.0f, 1.0f), 1.2f))};
    return file;
}

} // namespace

bool WritePickups(const std::filesystem::path& meshes)
{
    bool ok = true;
    // Repair: a first-aid box with a green aura.
    {
        MeshFile file;
        file.roots = {Root("bonus_remont", Lifted(Band(Box(VECTOR3(-0.45f, -0.45f, -0.45f), VECTOR3(0.45f, 0.45f, 0.45f)), 0), 1.2f),
                           VECTOR3(1.5f, 1.5f, 1.2f))};
        file.roots[0].children = {Part("aura", Lifted(Cross(1.0f, 1.0f, 1.0f), 1.2f))};
        ok &= SaveMesh(meshes / "bonus_remont.x", file, false);
    }
    // Speed-up: two chevrons pointing ahead (-y).
    {
        Mesh chevrons;
        for (float y : {-0.2f, 0.25f}) {
            chevrons.Add(Band(Prism({{y - 0.35f, 0.0f}, {y, 0.0f}, {y + 0.25f, 0.3f}, {y - 0.1f, 0.3f}}, -0.5f, 0.5f), 1));
        }
        ok &= SaveMesh(meshes / "bonus_fast.x", Token("bonus_fast", "glow3", chevrons), false);
    }
    // Slow-down: a red octagon facing the road.
    ok &= SaveMesh(meshes / "bonus_slow.x", Token("bonus_slow", "glow2", Band(Cylinder(0.5f, 0.12f, 1, 8), 1)), false);
    // Ability plus and minus.
    {
        Mesh plus = Band(Box(VECTOR3(-0.45f, -0.08f, -0.12f), VECTOR3(0.45f, 0.08f, 0.12f)), 2);
        plus.Add(Band(Box(VECTOR3(-0.12f, -0.08f, -0.45f), VECTOR3(0.12f, 0.08f, 0.45f)), 2));
        ok &= SaveMesh(meshes / "bonus_plus.x", Token("bonus_plus", "glow4", plus), false);
        const Mesh minus = Band(Box(VECTOR3(-0.45f, -0.08f, -0.12f), VECTOR3(0.45f, 0.08f, 0.12f)), 3);
        ok &= SaveMesh(meshes / "bonus_minus.x", Token("bonus_minus", "glow6", minus), false);
    }
    // The sphere: a ball on a ring on the ground.
    {
        MeshFile file;
        file.roots = {Root("sphere", Torus(1.2f, 0.12f, 2, 16, 6), VECTOR3(2.0f, 2.0f, 1.6f))};
        file.roots[0].children = {Part("sphera", Lifted(Sphere(1.3f, 10, 16), 1.6f))};
        ok &= SaveMesh(meshes / "sphere.x", file, false);
    }
    // The gloom portal: a ring standing across the road and its dark glow.
    {
        MeshFile file;
        Mesh posts = Band(Box(VECTOR3(-2.9f, -0.15f, 0.0f), VECTOR3(-2.6f, 0.15f, 0.6f)), 3);
        posts.Add(Band(Box(VECTOR3(2.6f, -0.15f, 0.0f), VECTOR3(2.9f, 0.15f, 0.6f)), 3));
        file.roots = {Root("portal", posts, VECTOR3(2.8f, 1.0f, 2.8f))};
        file.roots[0].children = {Part("portal_a", Lifted(Torus(2.6f, 0.22f, 1, 24, 8), 2.8f)),
                                  Part("portal_b", Lifted(Cross(2.5f, 0.05f, 2.5f), 2.8f))};
        ok &= SaveMesh(meshes / "portal.x", file, false);
    }
    // The vortex: a funnel of light over a disc.
    {
        MeshFile file;
        file.roots = {Root("vortex", Torus(2.2f, 0.1f, 2, 16, 6), VECTOR3(2.2f, 2.2f, 2.0f))};
        file.roots[0].children = {Part("v_bii", Cone(0.3f, 2.2f, 4.0f, 16))};
        ok &= SaveMesh(meshes / "vortex.x", file, false);
    }
    // The light post: a pole with its lamp over the road and the lamp's glow.
    {
        Mesh post;
        post.Add(Band(Cylinder(0.12f, 5.0f, 2, 8), 3), VECTOR3(0, 0, 2.5f));
        post.Add(Band(Box(VECTOR3(-0.08f, 0.0f, 4.9f), VECTOR3(0.08f, 2.0f, 5.05f)), 3));
        post.Add(Band(Box(VECTOR3(-0.25f, 1.7f, 4.7f), VECTOR3(0.25f, 2.3f, 4.9f)), 1));
        MeshFile file;
        file.roots = {Root("light", post, VECTOR3(1.5f, 1.5f, 2.5f))};
        Mesh glow;
        glow.Add(Cross(0.8f, 0.8f, 0.6f), VECTOR3(0, 2.0f, 4.6f));
        file.roots[0].children = {Part("lamp_glow", glow)};
        ok &= SaveMesh(meshes / "lightpost.x", file, false);
    }
    // The halo: a ring of light floating flat over the road.
    {
        MeshFile file;
        file.roots = {Root("halo", Lifted(Torus(2.5f, 0.15f, 2, 24, 6), 1.8f), VECTOR3(2.7f, 2.7f, 2.0f))};
        ok &= SaveMesh(meshes / "halo.x", file, false);
    }
    return ok;
}

} // namespace makemeshes
