// The race cars: three models that look different (a lorry, a rally saloon
// and a low coupe), and the descriptions (.rdf) of every car the levels and
// scripts ask for.
//
// Every model keeps the shape of car.p3d's chassis (its box and four wheel
// cylinders, the ray anchors "w0".."w3" and "car2" 0.6 above the origin) with
// a mass of its own, and each drives by its own description (lorry.xml,
// saloon.xml, coupe.xml in Data\Descriptions; docs/modding.md gives their
// numbers). The tree a car's code and the race look for:
//   <root>
//     car2: bike, bike01 (the two poses of the body), backlights,
//           backlights2, backlights01, backlights201, lflarerear, rflarerear
//     _backlights, _backlights2, w0..w3, w0_, w2_, w0_01, w2_01
//     one weapon per kind, each with flare_<w> and flare_<w>_01.._03
//     (hmgun also with its turning barrels "stvol")
// The descriptions are written here because their sections follow the node
// names one for one.
#include <cmath>
#include <string>
#include <vector>

#include "ModelFiles.h"

namespace makemeshes
{

namespace
{

// "car2" stands this far above the car's origin (the ground under the wheels).
constexpr float kBodyLift = 0.6f;
constexpr float kRearY = 2.0f;

// The mesh mirrored across x = 0 (x negated, winding kept).
Mesh MirroredX(Mesh mesh)
{
    for (CPVertex& v : mesh.vertices) {
        v.x = -v.x;
        v.nx = -v.nx;
    }
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    return mesh;
}

// A part and its mirror image on the other side.
Mesh BothSides(const Mesh& right)
{
    Mesh both = right;
    both.Add(MirroredX(right));
    return both;
}

Mesh BandBox(const VECTOR3& lo, const VECTOR3& hi, int band) { return Band(Box(lo, hi), band); }

// The bodies, in the frame of "car2" (the ground lies at z = -0.6, the
// wheels' tops at z = 0.1). The atlas bands: 0 paint, 1 trim, 2 glass, 3 dark.
Mesh LorryBody()
{
    Mesh m;
    m.Add(BandBox(VECTOR3(-0.75f, -1.95f, -0.35f), VECTOR3(0.75f, 1.95f, -0.15f), 3)); // frame
    m.Add(BandBox(VECTOR3(-0.9f, -2.05f, -0.35f), VECTOR3(0.9f, -1.9f, -0.2f), 3));    // bumper
    m.Add(Band(Prism({{-1.95f, -0.15f}, {-0.95f, -0.15f}, {-0.95f, 0.5f}, {-1.8f, 0.42f}, {-1.95f, 0.25f}}, -0.7f,
                     0.7f),
               0)); // bonnet
    m.Add(BandBox(VECTOR3(-0.55f, -1.98f, -0.1f), VECTOR3(0.55f, -1.93f, 0.3f), 3)); // grille
    m.Add(BothSides(BandBox(VECTOR3(0.55f, -2.0f, 0.0f), VECTOR3(0.75f, -1.9f, 0.15f), 1)));  // headlamps
    m.Add(BothSides(BandBox(VECTOR3(0.7f, -1.75f, -0.05f), VECTOR3(0.95f, -0.9f, 0.12f), 0))); // wings
    m.Add(BandBox(VECTOR3(-0.92f, -0.95f, -0.2f), VECTOR3(0.92f, 0.15f, 1.0f), 0));          // cab
    m.Add(BandBox(VECTOR3(-0.8f, -0.98f, 0.45f), VECTOR3(0.8f, -0.94f, 0.9f), 2));           // windscreen
    m.Add(BothSides(BandBox(VECTOR3(0.91f, -0.85f, 0.45f), VECTOR3(0.94f, -0.25f, 0.88f), 2)));
    m.Add(BandBox(VECTOR3(-0.95f, 0.2f, -0.15f), VECTOR3(0.95f, 2.0f, 0.0f), 3)); // bed floor
    m.Add(BothSides(BandBox(VECTOR3(0.88f, 0.2f, 0.0f), VECTOR3(0.95f, 2.0f, 0.5f), 1)));
    m.Add(BandBox(VECTOR3(-0.95f, 0.2f, 0.0f), VECTOR3(0.95f, 0.27f, 0.55f), 1));  // front board
    m.Add(BandBox(VECTOR3(-0.95f, 1.93f, 0.0f), VECTOR3(0.95f, 2.0f, 0.5f), 1));   // tailboard
    return m;
}

Mesh SaloonBody()
{
    Mesh m;
    m.Add(Band(Prism({{-2.0f, -0.3f}, {2.0f, -0.3f}, {2.0f, 0.08f}, {1.55f, 0.18f}, {-1.5f, 0.2f}, {-2.0f, 0.02f}},
                     -0.88f, 0.88f),
               0));
    m.Add(Band(Prism({{-0.85f, 0.19f}, {0.95f, 0.19f}, {0.7f, 0.6f}, {-0.35f, 0.6f}}, -0.78f, 0.78f), 2)); // cabin
    m.Add(BandBox(VECTOR3(-0.74f, -0.38f, 0.6f), VECTOR3(0.74f, 0.73f, 0.66f), 0));                         // roof
    m.Add(BothSides(BandBox(VECTOR3(0.88f, -1.8f, -0.12f), VECTOR3(0.9f, 1.8f, 0.0f), 1)));                  // stripe
    m.Add(BothSides(BandBox(VECTOR3(0.55f, 1.75f, 0.15f), VECTOR3(0.62f, 1.85f, 0.38f), 3)));                // wing posts
    m.Add(BandBox(VECTOR3(-0.85f, 1.65f, 0.38f), VECTOR3(0.85f, 1.98f, 0.43f), 0));                         // wing
    m.Add(BandBox(VECTOR3(-0.9f, -2.06f, -0.3f), VECTOR3(0.9f, -1.96f, -0.12f), 3));                        // bumpers
    m.Add(BandBox(VECTOR3(-0.9f, 1.96f, -0.3f), VECTOR3(0.9f, 2.05f, -0.12f), 3));
    for (float x : {-0.6f, -0.2f, 0.2f, 0.6f}) // the rally lamps
        m.Add(BandBox(VECTOR3(x - 0.09f, -2.12f, -0.08f), VECTOR3(x + 0.09f, -2.06f, 0.08f), 1));
    m.Add(BandBox(VECTOR3(-0.15f, -0.3f, 0.66f), VECTOR3(0.15f, 0.1f, 0.72f), 3)); // roof scoop
    return m;
}

Mesh CoupeBody()
{
    const Outline body = {{-2.05f, -0.3f}, {2.0f, -0.3f}, {2.0f, 0.12f}, {1.0f, 0.18f}, {-1.95f, -0.02f}};
    Outline stripe = body;
    for (auto& point : stripe)
        point.second += 0.012f;
    Mesh m;
    m.Add(Band(Prism(body, -0.95f, 0.95f), 0));
    m.Add(BothSides(Band(Prism(stripe, 0.1f, 0.25f), 1))); // the racing stripes over the top
    m.Add(Band(Prism({{-0.3f, 0.1f}, {1.2f, 0.16f}, {0.9f, 0.48f}, {0.1f, 0.5f}}, -0.7f, 0.7f), 2)); // cabin
    m.Add(BandBox(VECTOR3(-0.66f, 0.12f, 0.48f), VECTOR3(0.66f, 0.88f, 0.52f), 0));                     // roof
    m.Add(BothSides(BandBox(VECTOR3(0.95f, 0.3f, -0.2f), VECTOR3(1.0f, 1.2f, 0.0f), 3)));                // intakes
    m.Add(BothSides(BandBox(VECTOR3(0.6f, 1.8f, 0.1f), VECTOR3(0.66f, 1.9f, 0.45f), 3)));                // wing posts
    m.Add(BandBox(VECTOR3(-0.95f, 1.7f, 0.45f), VECTOR3(0.95f, 2.05f, 0.5f), 1));                       // wing
    m.Add(BandBox(VECTOR3(-1.0f, -2.1f, -0.32f), VECTOR3(1.0f, -1.95f, -0.27f), 3));                    // splitter
    m.Add(BothSides(BandBox(VECTOR3(0.55f, -2.0f, -0.12f), VECTOR3(0.85f, -1.9f, -0.02f), 3)));          // lamps
    return m;
}

struct CarModel {
    const char* file;
    const char* root;
    // The chassis' mass (kg) and the XML description the car drives by.
    float mass;
    const char* description;
    Mesh (*body)();
    float hubRadius;
    // Where the weapons sit (the car's frame) and the rear lamps' height in car2's frame.
    VECTOR3 mount;
    float lampZ;
};

const CarModel kModels[] = {
    // The lorry is the heaviest and the hardest to push about, the coupe the lightest.
    {"zil_130.p3d", "zil_130", 1600.0f, "lorry.xml", LorryBody, 0.24f, VECTOR3(0, -0.45f, 1.6f), -0.1f},
    {"saloon.p3d", "saloon", 1150.0f, "saloon.xml", SaloonBody, 0.2f, VECTOR3(0, 0.15f, 1.26f), -0.05f},
    {"coupe.p3d", "coupe", 850.0f, "coupe.xml", CoupeBody, 0.22f, VECTOR3(0, 0.5f, 1.12f), -0.05f},
};

// --- the weapons: each faces -y in its own frame; its muzzles are where
// its four flares sit, in the order flare_<w>, _01, _02, _03.

struct Weapon {
    const char* name;
    Mesh body;
    VECTOR3 muzzles[4];
    std::vector<MeshNode> extra; // parts the weapon's code turns
};

Mesh Barrel(float radius, float length, float x, float z, float front)
{
    Mesh m;
    m.Add(Cylinder(radius, length, 1, 10), VECTOR3(x, front + length * 0.5f, z));
    return Band(m, 0);
}

Mesh Pivot(float height)
{
    Mesh m;
    m.Add(Band(Cylinder(0.07f, height, 2, 8), 1), VECTOR3(0, 0, -height * 0.5f));
    return m;
}

std::vector<Weapon> Weapons()
{
    std::vector<Weapon> weapons;
    auto same = [](const VECTOR3& p) { return std::vector<VECTOR3>{p, p, p, p}; };
    auto add = [&](const char* name, Mesh body, const std::vector<VECTOR3>& muzzles, std::vector<MeshNode> extra = {}) {
        Weapon w{name, std::move(body), {muzzles[0], muzzles[1], muzzles[2], muzzles[3]}, std::move(extra)};
        weapons.push_back(std::move(w));
    };
    {
        Mesh m = Pivot(0.1f);
        m.Add(BandBox(VECTOR3(-0.07f, -0.1f, 0.0f), VECTOR3(0.07f, 0.25f, 0.14f), 1));
        m.Add(Barrel(0.025f, 0.5f, 0, 0.08f, -0.6f));
        add("mgun", m, same(VECTOR3(0, -0.62f, 0.08f)));
    }
    {
        // The light gun of the shop: a short single barrel.
        Mesh m = Pivot(0.08f);
        m.Add(BandBox(VECTOR3(-0.05f, -0.08f, 0.0f), VECTOR3(0.05f, 0.2f, 0.1f), 1));
        m.Add(Barrel(0.02f, 0.35f, 0, 0.06f, -0.45f));
        add("lgun", m, same(VECTOR3(0, -0.47f, 0.06f)));
    }
    {
        Mesh m = Pivot(0.1f);
        m.Add(BandBox(VECTOR3(-0.14f, -0.12f, 0.0f), VECTOR3(0.14f, 0.25f, 0.15f), 1));
        m.Add(Barrel(0.03f, 0.55f, -0.08f, 0.08f, -0.65f));
        m.Add(Barrel(0.03f, 0.55f, 0.08f, 0.08f, -0.65f));
        const VECTOR3 left(-0.08f, -0.67f, 0.08f), right(0.08f, -0.67f, 0.08f);
        add("lgun2x", m, {left, right, left, right});
    }
    {
        Mesh m = Pivot(0.12f);
        m.Add(BandBox(VECTOR3(-0.12f, -0.15f, 0.0f), VECTOR3(0.12f, 0.3f, 0.22f), 1));
        m.Add(Band(Cylinder(0.1f, 0.12f, 1, 12), 3), VECTOR3(0, -0.2f, 0.11f));
        // The barrels turn about their own axis (y), so they are a part of their own.
        Mesh barrels;
        for (int i = 0; i < 3; ++i) {
            const float a = 2.0f * kPi * float(i) / 3.0f;
            barrels.Add(Barrel(0.025f, 0.7f, 0.05f * std::cos(a), 0.05f * std::sin(a), -0.7f));
        }
        barrels.Add(Band(Cylinder(0.085f, 0.05f, 1, 12), 3), VECTOR3(0, -0.6f, 0));
        add("hmgun", m, same(VECTOR3(0, -0.95f, 0.11f)), {Placed("stvol", VECTOR3(0, -0.2f, 0.11f), barrels)});
    }
    {
        Mesh m = Pivot(0.1f);
        m.Add(BandBox(VECTOR3(-0.2f, -0.25f, 0.0f), VECTOR3(0.2f, 0.3f, 0.3f), 1));
        std::vector<VECTOR3> tubes;
        for (float z : {0.08f, 0.22f})
            for (float x : {-0.1f, 0.1f}) {
                m.Add(Band(Cylinder(0.05f, 0.6f, 1, 10), 2), VECTOR3(x, 0.0f, z));
                tubes.push_back(VECTOR3(x, -0.32f, z));
            }
        add("ssrlauncher", m, tubes);
    }
    {
        Mesh m = Pivot(0.15f);
        m.Add(BandBox(VECTOR3(-0.08f, -0.1f, 0.0f), VECTOR3(0.08f, 0.1f, 0.12f), 1));
        m.Add(Band(Cylinder(0.11f, 0.9f, 1, 12), 0), VECTOR3(0, 0.0f, 0.2f));
        m.Add(Band(Cylinder(0.13f, 0.08f, 1, 12), 2), VECTOR3(0, -0.42f, 0.2f));
        add("rlauncher", m, same(VECTOR3(0, -0.48f, 0.2f)));
    }
    {
        Mesh m = Pivot(0.1f);
        m.Add(Band(Cylinder(0.12f, 0.5f, 1, 12), 1), VECTOR3(0, 0.05f, 0.14f));
        for (float y : {-0.1f, 0.05f, 0.2f})
            m.Add(Band(Torus(0.14f, 0.025f, 1, 12, 6), 3), VECTOR3(0, y, 0.14f));
        m.Add(Band(Cone(0.1f, 0.04f, 0.25f, 10), 3), VECTOR3(0, -0.2f, 0.14f));
        add("plasma", m, same(VECTOR3(0, -0.3f, 0.14f)));
    }
    {
        Mesh m = Pivot(0.1f);
        m.Add(BandBox(VECTOR3(-0.08f, -0.05f, 0.0f), VECTOR3(0.08f, 0.3f, 0.14f), 1));
        m.Add(Barrel(0.055f, 0.4f, 0, 0.08f, -0.45f));
        m.Add(Band(Cylinder(0.04f, 0.2f, 1, 8), 2), VECTOR3(0, -0.2f, 0.0f)); // the pump
        add("shotgun", m, same(VECTOR3(0, -0.47f, 0.08f)));
    }
    {
        Mesh m = Pivot(0.1f);
        m.Add(BandBox(VECTOR3(-0.1f, -0.1f, 0.0f), VECTOR3(0.1f, 0.3f, 0.16f), 1));
        m.Add(BothSides(BandBox(VECTOR3(0.04f, -0.8f, 0.04f), VECTOR3(0.07f, 0.0f, 0.12f), 0)));
        for (float y : {-0.65f, -0.45f, -0.25f})
            m.Add(Band(Torus(0.1f, 0.015f, 1, 12, 6), 3), VECTOR3(0, y, 0.08f));
        add("gauss", m, same(VECTOR3(0, -0.82f, 0.08f)));
    }
    {
        Mesh m = Pivot(0.1f);
        m.Add(Band(Cylinder(0.12f, 0.45f, 0, 12), 2), VECTOR3(0, 0.15f, 0.12f)); // the tank, across
        m.Add(Barrel(0.04f, 0.45f, 0, 0.12f, -0.45f));
        m.Add(Band(Cone(0.03f, 0.07f, 0.1f, 8), 1), VECTOR3(0, -0.5f, 0.12f));
        add("firethrower", m, same(VECTOR3(0, -0.52f, 0.12f)));
    }
    return weapons;
}

// A muzzle flash: a star across the barrel and a streak along it, reaching
// forward (-y) from the muzzle. The four of a weapon differ in size, so
// the flash flickers as the shots cycle through them.
Mesh Flash(int which)
{
    const float scale = 0.8f + 0.15f * float(which);
    Mesh m;
    m.Add(Cross(0.14f * scale, 0.3f * scale, 0.14f * scale), VECTOR3(0, -0.25f * scale, 0));
    return m;
}

MeshNode WeaponNode(const Weapon& weapon, const VECTOR3& mount)
{
    MeshNode node = Placed(weapon.name, mount, weapon.body);
    for (int i = 0; i < 4; ++i) {
        std::string name = std::string("flare_") + weapon.name;
        if (i > 0)
            name += "_0" + std::to_string(i);
        node.children.push_back(Placed(name, weapon.muzzles[i], Flash(i)));
    }
    for (const MeshNode& extra : weapon.extra)
        node.children.push_back(extra);
    return node;
}

bool WriteModel(const std::filesystem::path& meshes, const CarModel& model)
{
    MeshNode car = CarChassis(model.root, model.mass);

    // The lamps at the tail: the pair of rear lamps, a high centre lamp
    // and the reversing lamp; the brake flares glow over the rear lamps.
    const VECTOR3 tail(0, kRearY, model.lampZ);
    const Mesh rearLamps = BothSides(Box(VECTOR3(0.5f, 0, -0.1f), VECTOR3(0.8f, 0.03f, 0.05f)));
    const Mesh centreLamp = Box(VECTOR3(-0.25f, 0, 0.1f), VECTOR3(0.25f, 0.03f, 0.16f));
    const Mesh reverseLamp = Box(VECTOR3(-0.1f, 0, -0.1f), VECTOR3(0.1f, 0.03f, 0));
    const Mesh brakeFlare = Cross(0.3f, 0.05f, 0.2f);

    const Mesh body = model.body();
    MeshNode tumble = Placed("car2", VECTOR3(0, 0, kBodyLift));
    // Shots meet part boxes, and on a physics node those come from its box
    // shapes: the chassis box alone sits below the roof guns' line of fire,
    // so the body carries a box of its own (no body of its own, so it never
    // collides).
    const MeshBox around = BoxAround(body);
    const MeshShape bodyBox = BoxShape(2 * around.half.x, 2 * around.half.z, 2 * around.half.y,
                                       around.centre - VECTOR3(0, 0, around.half.z), 0);
    MeshNode bike = Node("bike", body);
    bike.shapes = {bodyBox};
    MeshNode bike01 = Node("bike01", body);
    bike01.shapes = {bodyBox};
    tumble.children = {bike,
                       bike01,
                       Placed("backlights", tail, rearLamps),
                       Placed("backlights2", tail, rearLamps),
                       Placed("backlights01", tail, centreLamp),
                       Placed("backlights201", tail, centreLamp),
                       // The car's left is +x: it faces -y with z up.
                       Placed("lflarerear", tail + VECTOR3(0.65f, 0.08f, -0.02f), brakeFlare),
                       Placed("rflarerear", tail + VECTOR3(-0.65f, 0.08f, -0.02f), brakeFlare)};
    car.children.push_back(tumble);
    const VECTOR3 reverse = tail + VECTOR3(0, 0, kBodyLift);
    car.children.push_back(Placed("_backlights", reverse, reverseLamp));
    car.children.push_back(Placed("_backlights2", reverse, reverseLamp));
    for (int i = 0; i < 4; ++i)
        car.children.push_back(Placed(WheelName(i), WheelAnchor(i)));
    // The tyres, and the hubs standing a little proud of them.
    for (const char* axle : {"w0_", "w2_"})
        car.children.push_back(WheelPair(axle, kWheelRadius, kWheelWidth));
    for (const char* axle : {"w0_01", "w2_01"})
        car.children.push_back(WheelPair(axle, model.hubRadius, kWheelWidth + 0.04f));
    for (const Weapon& weapon : Weapons())
        car.children.push_back(WeaponNode(weapon, model.mount));

    MeshFile file;
    file.roots = {car};
    return SaveMesh(meshes / model.file, file, true);
}

// --- the descriptions

struct CarLook {
    const char* rdf;
    const char* model; // a CarModel file
    const char* paint; // the body's atlas
    bool player;       // the player's car carries the car script, the others the opponents' one
    bool ghost;        // the time-attack ghost glows through
};

const CarLook kCars[] = {
    // The player's car, as driven, as driven by the computer in rolling
    // mode, and as the time-attack ghost.
    {"zil_130_.rdf", "zil_130.p3d", "zil.tga", true, false},
    {"zil_130__enemy.rdf", "zil_130.p3d", "zil.tga", true, false},
    {"zil_130__.rdf", "zil_130.p3d", "zil.tga", false, true},
    // The opponents of levels 1 to 3.
    {"subaru1_enemy.rdf", "saloon.p3d", "saloon_blue.tga", false, false},
    {"subaru2_enemy.rdf", "coupe.p3d", "coupe_yellow.tga", false, false},
    {"subaru3_enemy.rdf", "saloon.p3d", "saloon_white.tga", false, false},
    // A single race sets the player's car against its own kind.
    {"zil_130_1_enemy.rdf", "zil_130.p3d", "zil_blue.tga", false, false},
    {"zil_130_2_enemy.rdf", "zil_130.p3d", "zil_red.tga", false, false},
    {"zil_130_3_enemy.rdf", "zil_130.p3d", "zil_sand.tga", false, false},
    // The saloon and the coupe as the player's car, with the same variants.
    {"saloon_.rdf", "saloon.p3d", "saloon_red.tga", true, false},
    {"saloon__enemy.rdf", "saloon.p3d", "saloon_red.tga", true, false},
    {"saloon__.rdf", "saloon.p3d", "saloon_red.tga", false, true},
    {"saloon_1_enemy.rdf", "saloon.p3d", "saloon_blue.tga", false, false},
    {"saloon_2_enemy.rdf", "saloon.p3d", "saloon_white.tga", false, false},
    {"saloon_3_enemy.rdf", "saloon.p3d", "saloon_green.tga", false, false},
    {"coupe_.rdf", "coupe.p3d", "coupe_orange.tga", true, false},
    {"coupe__enemy.rdf", "coupe.p3d", "coupe_orange.tga", true, false},
    {"coupe__.rdf", "coupe.p3d", "coupe_orange.tga", false, true},
    {"coupe_1_enemy.rdf", "coupe.p3d", "coupe_yellow.tga", false, false},
    {"coupe_2_enemy.rdf", "coupe.p3d", "coupe_black.tga", false, false},
    {"coupe_3_enemy.rdf", "coupe.p3d", "coupe_silver.tga", false, false},
};

struct Section {
    std::string name;
    std::vector<std::string> keys;
};

std::string Describe(const CarLook& look, const CarModel& model)
{
    const std::string solid = look.ghost ? "light_nofog.fx" : "simple.fx";
    auto part = [&](const std::string& name, const std::string& texture, bool hidden = false) {
        Section s{name, {"effectfile=" + solid, "texturefile1=" + texture}};
        if (hidden)
            s.keys.push_back("visible=0");
        return s;
    };
    // Glowing parts are added over the frame after the solid ones.
    auto glow = [](const std::string& name, const std::string& texture) {
        return Section{name, {"effectfile=light_nofog.fx", "texturefile1=" + texture, "type=5", "visible=0"}};
    };
    std::vector<Section> sections;
    // The player's car and the opponents' each have their script; the ghost
    // races no one.
    if (look.player)
        sections.push_back(Section{model.root, {"script=jeep"}});
    else if (!look.ghost)
        sections.push_back(Section{model.root, {"script=opponent"}});
    sections.push_back(part("bike", look.paint));
    sections.push_back(part("bike01", look.paint));
    sections.push_back(part("backlights", "lamp_off.tga"));
    sections.push_back(part("backlights2", "lamp_on.tga", true));
    sections.push_back(part("backlights01", "lamp_off.tga"));
    sections.push_back(part("backlights201", "lamp_on.tga", true));
    sections.push_back(glow("lflarerear", "flare_red.tga"));
    sections.push_back(glow("rflarerear", "flare_red.tga"));
    sections.push_back(part("_backlights", "lamp_off.tga"));
    sections.push_back(part("_backlights2", "white.tga", true));
    sections.push_back(part("w0_", "tyre.tga"));
    sections.push_back(part("w2_", "tyre.tga"));
    sections.push_back(part("w0_01", "rim.tga"));
    sections.push_back(part("w2_01", "rim.tga"));
    for (const Weapon& weapon : Weapons()) {
        // Every weapon is hidden until it is mounted.
        sections.push_back(part(weapon.name, "weapons.tga", true));
        const std::string flash = std::string(weapon.name) == "plasma" ? "flare_blue.tga" : "flare.tga";
        for (const char* suffix : {"", "_01", "_02", "_03"})
            sections.push_back(glow(std::string("flare_") + weapon.name + suffix, flash));
        for (const MeshNode& extra : weapon.extra)
            sections.push_back(part(extra.name, "weapons.tga"));
    }

    std::string text = std::string("model=") + look.model + "\ndescription=" + model.description + "\n";
    for (const Section& s : sections) {
        text += "[" + s.name + "]\n";
        for (const std::string& key : s.keys)
            text += key + "\n";
    }
    return text;
}

} // namespace

bool WriteRaceCars(const std::filesystem::path& meshes)
{
    bool ok = true;
    for (const CarModel& model : kModels)
        ok &= WriteModel(meshes, model);
    for (const CarLook& look : kCars) {
        const CarModel* model = nullptr;
        for (const CarModel& m : kModels)
            if (std::string(m.file) == look.model)
                model = &m;
        if (!model)
            return false;
        CPFileWriter out((meshes / look.rdf).string());
        const std::string text = Describe(look, *model);
        out.Write(text.data(), int(text.size()));
        ok &= Save(out);
    }
    return ok;
}

} // namespace makemeshes
