// The levels' scenery (trees, buildings, a grandstand, crash barriers, tyre
// stacks, the start gate and a foot bridge) and the race's helper models:
// the checkpoint box, the shadow quad and the minimap's markers. All are
// plain meshes: the level places each by its record, x across the road and
// y along it, z up.
#include <cmath>
#include <vector>

#include "ModelFiles.h"

namespace makemeshes
{

namespace
{

Mesh BandBox(const VECTOR3& lo, const VECTOR3& hi, int band) { return Band(Box(lo, hi), band); }

// A beam along x whose band runs along it on every face, repeating every
// `repeat` units: the box's own mapping turns the band across two of its
// long faces, where a chequered band shows as stripes along the beam.
Mesh BeamBox(const VECTOR3& lo, const VECTOR3& hi, int band, float repeat)
{
    Mesh m = Box(lo, hi);
    const VECTOR3 size = hi - lo;
    for (CPVertex& v : m.vertices) {
        const float across = std::fabs(v.nz) > 0.5f ? (v.y - lo.y) / size.y : (v.z - lo.z) / size.z;
        v.u0 = v.u1 = (std::fabs(v.nx) > 0.5f ? v.y : v.x) / repeat;
        v.v0 = v.v1 = across;
    }
    return Band(m, band);
}

Mesh Raised(const Mesh& mesh, const VECTOR3& offset)
{
    Mesh m;
    m.Add(mesh, offset);
    return m;
}

bool SaveModel(const std::filesystem::path& meshes, const std::string& name, const Mesh& mesh)
{
    MeshFile file;
    file.roots = {Part(name, mesh)};
    return SaveMesh(meshes / (name + ".x"), file, false);
}

// A model that spans the road is hit where its pieces are: one part box a
// piece, so that a shot or a ray passes under a gate or a bridge.
bool SaveModel(const std::filesystem::path& meshes, const std::string& name, const std::vector<Mesh>& pieces)
{
    Mesh whole;
    std::vector<MeshBox> boxes;
    for (const Mesh& piece : pieces) {
        whole.Add(piece);
        boxes.push_back(BoxAround(piece));
    }
    MeshFile file;
    file.roots = {Node(name, whole)};
    file.roots[0].boxes = boxes;
    return SaveMesh(meshes / (name + ".x"), file, false);
}

// tree.tga bands: 0 dark leaves, 1 light leaves, 3 bark.
Mesh Tree()
{
    Mesh m = Band(Cone(0.25f, 0.18f, 2.5f, 8), 3);
    m.Add(Band(Cone(2.2f, 0.0f, 4.5f, 10), 0), VECTOR3(0, 0, 1.8f));
    m.Add(Band(Cone(1.5f, 0.0f, 3.0f, 10), 1), VECTOR3(0, 0, 4.0f));
    return m;
}

Mesh Pine()
{
    Mesh m = Band(Cone(0.2f, 0.12f, 3.0f, 8), 3);
    for (int i = 0; i < 3; ++i)
        m.Add(Band(Cone(1.6f - 0.35f * float(i), 0.0f, 3.2f, 9), i % 2), VECTOR3(0, 0, 2.0f + 1.9f * float(i)));
    return m;
}

// house.tga bands: 0 walls, 1 roof tiles, 2 windows, 3 door and chimney.
Mesh House()
{
    Mesh m = BandBox(VECTOR3(-4, -3, 0), VECTOR3(4, 3, 3), 0);
    m.Add(Band(Prism({{-3.4f, 2.9f}, {3.4f, 2.9f}, {0.0f, 5.0f}}, -4.3f, 4.3f), 1));
    m.Add(BandBox(VECTOR3(2.0f, 0.5f, 3.5f), VECTOR3(2.6f, 1.1f, 5.6f), 3));
    m.Add(BandBox(VECTOR3(-0.5f, -3.05f, 0.0f), VECTOR3(0.5f, -2.98f, 2.1f), 3));
    for (float x : {-2.6f, 2.6f})
        m.Add(BandBox(VECTOR3(x - 0.6f, -3.05f, 1.1f), VECTOR3(x + 0.6f, -2.98f, 2.2f), 2));
    for (float y : {-1.5f, 1.5f}) {
        m.Add(BandBox(VECTOR3(-4.05f, y - 0.6f, 1.1f), VECTOR3(-3.98f, y + 0.6f, 2.2f), 2));
        m.Add(BandBox(VECTOR3(3.98f, y - 0.6f, 1.1f), VECTOR3(4.05f, y + 0.6f, 2.2f), 2));
    }
    return m;
}

// stand.tga bands: 0 concrete, 1 seats, 2 roof, 3 steel.
Mesh Grandstand()
{
    Mesh m;
    for (int i = 0; i < 5; ++i) {
        const float y = float(i), z = 0.7f * float(i + 1);
        m.Add(BandBox(VECTOR3(-10, y, 0), VECTOR3(10, y + 1, z), 0));
        m.Add(BandBox(VECTOR3(-9.6f, y + 0.2f, z), VECTOR3(9.6f, y + 0.6f, z + 0.25f), 1));
    }
    for (float x : {-9.8f, -3.3f, 3.3f, 9.8f})
        m.Add(BandBox(VECTOR3(x - 0.12f, 4.8f, 0.0f), VECTOR3(x + 0.12f, 5.05f, 6.2f), 3));
    m.Add(Band(Prism({{-0.5f, 6.0f}, {5.2f, 6.2f}, {5.2f, 6.4f}, {-0.5f, 6.2f}}, -10.5f, 10.5f), 2));
    return m;
}

// armco.tga bands: 0 the rail, 1 its red and white top, 3 posts. A 10-unit
// length along x.
Mesh Armco()
{
    Mesh m = BandBox(VECTOR3(-5.0f, -0.05f, 0.35f), VECTOR3(5.0f, 0.05f, 0.7f), 0);
    m.Add(BandBox(VECTOR3(-5.0f, -0.07f, 0.7f), VECTOR3(5.0f, 0.07f, 0.76f), 1));
    for (float x : {-4.5f, -1.5f, 1.5f, 4.5f})
        m.Add(BandBox(VECTOR3(x - 0.06f, 0.05f, 0.0f), VECTOR3(x + 0.06f, 0.17f, 0.7f), 3));
    return m;
}

Mesh Tyres()
{
    Mesh m;
    for (float x : {-0.36f, 0.36f})
        for (int i = 0; i < 3; ++i)
            m.Add(Cylinder(0.35f, 0.28f, 2, 12), VECTOR3(x, 0, 0.15f + 0.3f * float(i)));
    return m;
}

// banner.tga bands: 0 chequers, 1 the red banner, 2 steel, 3 dark. The
// pieces: the two posts and the beam across.
std::vector<Mesh> Gate()
{
    std::vector<Mesh> pieces;
    for (float x : {-11.5f, 11.5f})
        pieces.push_back(BandBox(VECTOR3(x - 0.35f, -0.35f, 0.0f), VECTOR3(x + 0.35f, 0.35f, 6.6f), 2));
    // The chequers' cells square: eight to a repeat, two rows to the 0.7 band.
    Mesh beam = BeamBox(VECTOR3(-11.8f, -0.3f, 5.0f), VECTOR3(11.8f, 0.3f, 5.7f), 0, 8.0f * 0.35f);
    beam.Add(BeamBox(VECTOR3(-11.8f, -0.3f, 5.7f), VECTOR3(11.8f, 0.3f, 6.6f), 1, 8.0f * 0.35f));
    pieces.push_back(beam);
    return pieces;
}

// The pieces: the four legs and the deck with its railings.
std::vector<Mesh> Bridge()
{
    std::vector<Mesh> pieces;
    for (float x : {-12.5f, 12.5f})
        for (float y : {-1.2f, 1.2f})
            pieces.push_back(BandBox(VECTOR3(x - 0.3f, y - 0.3f, 0.0f), VECTOR3(x + 0.3f, y + 0.3f, 5.6f), 2));
    Mesh deck = BandBox(VECTOR3(-13.5f, -1.6f, 5.6f), VECTOR3(13.5f, 1.6f, 6.0f), 3);
    for (float y : {-1.55f, 1.45f}) {
        deck.Add(BandBox(VECTOR3(-13.5f, y, 6.0f), VECTOR3(13.5f, y + 0.1f, 7.0f), 1));
        for (int i = -6; i <= 6; ++i)
            deck.Add(BandBox(VECTOR3(2.0f * float(i) - 0.05f, y, 6.0f), VECTOR3(2.0f * float(i) + 0.05f, y + 0.1f, 7.0f), 2));
    }
    pieces.push_back(deck);
    return pieces;
}

} // namespace

bool WriteScenery(const std::filesystem::path& meshes)
{
    bool ok = SaveModel(meshes, "tree", Tree());
    ok &= SaveModel(meshes, "pine", Pine());
    ok &= SaveModel(meshes, "house", House());
    ok &= SaveModel(meshes, "grandstand", Grandstand());
    ok &= SaveModel(meshes, "armco", Armco());
    ok &= SaveModel(meshes, "tyres", Tyres());
    ok &= SaveModel(meshes, "gate", Gate());
    ok &= SaveModel(meshes, "bridge", Bridge());

    // The checkpoint: a box across the road (x) as wide as the road and its
    // kerbs with room to spare, longer along it (y) than a piece of the
    // centre line (10.5), and from below the road to over a car's roof. It
    // is made at its size rather than scaled, because a level object's
    // scale reaches its vertices but not its boxes; it is never drawn. The
    // box is a part of an empty root: the level makes every object's root
    // pickable, and the part's own description keeps shots and rays from
    // stopping at a zone (the zone still holds what its box holds).
    {
        MeshFile file;
        file.roots = {Node("checkpoint")};
        file.roots[0].children = {Part("zone", Box(VECTOR3(-12.0f, -6.0f, -2.0f), VECTOR3(12.0f, 6.0f, 8.0f)))};
        ok &= SaveMesh(meshes / "checkpoint.x", file, false);
    }
    // The shadow: one quad; the race lays it on the ground under the car each
    // frame, over the footprint its box gives.
    {
        const Mesh quad = Floor(-1.0f, -2.2f, 1.0f, 2.2f);
        MeshFile file;
        file.roots = {Node("shadow", quad)};
        file.roots[0].boxes = {BoxAround(quad)};
        ok &= SaveMesh(meshes / "shadow.x", file, false);
    }
    // The minimap's markers: the car's arrow and a checkpoint flag.
    {
        MeshFile file;
        file.roots = {Node("minimap_obj")};
        file.roots[0].children = {
            Part("arrow", Prism({{-0.6f, 0.0f}, {0.6f, 0.0f}, {0.0f, 1.2f}}, -0.05f, 0.05f)),
            Part("checkpoint", Raised(Box(VECTOR3(-0.3f, -0.3f, 0.0f), VECTOR3(0.3f, 0.3f, 0.6f)), VECTOR3())),
        };
        ok &= SaveMesh(meshes / "minimap_obj.x", file, false);
    }
    return ok;
}

} // namespace makemeshes
