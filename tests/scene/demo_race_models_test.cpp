// The race's demo models as the build assembles them: every car the levels
// and scripts ask for has each child the car, the weapons and the pick-ups
// look for, on the chassis of car.p3d with a mass of its own; the
// pick-ups are known by their names; the race's helper models hide what
// must not be drawn; the start gate's chequers are square on every face;
// shots pass under the gate and the bridge and through a checkpoint zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "scene/ModelFixture.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"

using namespace scene_test;

namespace
{

struct RaceCar {
    const char* rdf;
    const char* paint;
};
const RaceCar kCars[] = {
    {"zil_130_.rdf", "zil.tga"},           {"zil_130__enemy.rdf", "zil.tga"},   {"subaru1_enemy.rdf", "saloon_blue.tga"},
    {"subaru2_enemy.rdf", "coupe_yellow.tga"}, {"subaru3_enemy.rdf", "saloon_white.tga"},
    {"zil_130_1_enemy.rdf", "zil_blue.tga"}, {"zil_130_2_enemy.rdf", "zil_red.tga"}, {"zil_130_3_enemy.rdf", "zil_sand.tga"},
    {"saloon_.rdf", "saloon_red.tga"},       {"saloon__enemy.rdf", "saloon_red.tga"},
    {"saloon_1_enemy.rdf", "saloon_blue.tga"}, {"saloon_2_enemy.rdf", "saloon_white.tga"},
    {"saloon_3_enemy.rdf", "saloon_green.tga"}, {"coupe_.rdf", "coupe_orange.tga"},
    {"coupe__enemy.rdf", "coupe_orange.tga"}, {"coupe_1_enemy.rdf", "coupe_yellow.tga"},
    {"coupe_2_enemy.rdf", "coupe_black.tga"}, {"coupe_3_enemy.rdf", "coupe_silver.tga"},
};

const char* const kWeapons[] = {"mgun", "lgun", "lgun2x", "hmgun", "ssrlauncher", "rlauncher",
                                "plasma", "shotgun", "gauss", "firethrower"};

VECTOR3 WorldPosition(CPGameObject* object)
{
    const MATRIX& m = object->GetWorldMatrix();
    return VECTOR3(m._41, m._42, m._43);
}

} // namespace

TEST_F(DemoModelTest, EveryRaceCarHasTheChildrenTheRaceUses)
{
    CPGameObject* reference = Load("car.rdf", 20);
    ASSERT_NE(reference, nullptr);
    std::map<std::string, float> masses;
    for (const RaceCar& c : kCars) {
        SCOPED_TRACE(c.rdf);
        CPGameObject* car = Load(c.rdf, 20);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetTextField2(), c.rdf) << "not the stand-in";
        EXPECT_EQ(log->Count("could not"), 0u) << log->Text();

        // Shown at the start: the body, the wheels, the lamps that are off.
        for (const char* name : {"car2", "bike", "bike01", "backlights", "backlights01", "_backlights", "w0_", "w2_",
                                 "w0_01", "w2_01", "w0", "w1", "w2", "w3"}) {
            CPGameObject* part = Find(car, name);
            ASSERT_NE(part, nullptr) << name;
            EXPECT_NE(part->GetPhysicsData(), nullptr) << name << ": a node of a physics mesh";
        }
        // Hidden until the race shows them: the lit lamps and the brake flares.
        for (const char* name : {"backlights2", "backlights201", "_backlights2", "lflarerear", "rflarerear"}) {
            ASSERT_NE(Find(car, name), nullptr) << name;
            EXPECT_FALSE(Find(car, name)->IsVisible()) << name;
        }
        EXPECT_EQ(Find(car, "lflarerear")->GetParent(), Find(car, "car2"));
        // One weapon of each kind, hidden until mounted, each with its four flares.
        for (const char* weapon : kWeapons) {
            SCOPED_TRACE(weapon);
            CPGameObject* gun = Find(car, weapon);
            ASSERT_NE(gun, nullptr);
            EXPECT_EQ(gun->GetParent(), car) << "aimed in the car's frame";
            EXPECT_FALSE(gun->IsVisible());
            for (const char* suffix : {"", "_01", "_02", "_03"}) {
                CPGameObject* flare = Find(gun, std::string("flare_") + weapon + suffix);
                ASSERT_NE(flare, nullptr) << suffix;
                EXPECT_FALSE(flare->IsVisible());
            }
        }
        ASSERT_NE(Find(Find(car, "hmgun"), "stvol"), nullptr) << "the minigun's turning barrels";

        // The chassis of car.p3d: the same body, shapes and ray anchors, with
        // the mass of its own model (every variant of a model the same).
        const PhysicsBodyTemplate& body = car->GetPhysicsData()->GetBodyTemplate();
        const PhysicsBodyTemplate& tuned = reference->GetPhysicsData()->GetBodyTemplate();
        const std::string model(c.paint, std::strcspn(c.paint, "_."));
        const float mass = masses.emplace(model, body.mass).first->second;
        EXPECT_EQ(body.mass, mass) << model;
        EXPECT_GT(body.mass, 500.0f);
        EXPECT_LT(body.mass, 3000.0f);
        EXPECT_EQ(body.size1, tuned.size1);
        EXPECT_EQ(body.size2, tuned.size2);
        EXPECT_EQ(body.size3, tuned.size3);
        EXPECT_EQ(car->GetPhysicsData()->GetShapes().size(), reference->GetPhysicsData()->GetShapes().size());
        for (const char* anchor : {"w0", "w1", "w2", "w3", "car2"})
            ExpectNear(WorldPosition(Find(car, anchor)), WorldPosition(Find(reference, anchor)), anchor);
        EXPECT_STREQ(car->GetDescription().RootElement()->Value(), "root") << car->GetDescriptionName();

        auto* bike = dynamic_cast<CPRenderObject*>(Find(car, "bike")->GetRenderNode());
        ASSERT_NE(bike, nullptr);
        EXPECT_EQ(bike->GetMaterial().Get(), Material(20, "simple.fx", {c.paint}));

        // Shots are met by part boxes: they must hold the whole body as it is
        // drawn, not only the low chassis box, or shots fly over the cars.
        car->UpdateTransform();
        float top = -1e9f;
        for (const CPVertex& v : bike->GetSourceVertices())
            top = std::max(top, v.z);
        EXPECT_GE(car->GetPickBox().max.z, WorldPosition(Find(car, "bike")).z + top - 0.01f);
    }
}

TEST_F(DemoModelTest, TheThreeCarModelsLookDifferent)
{
    struct Look {
        const char* rdf;
        float minimumHeight, maximumHeight; // of the body, above the ground
    };
    const Look looks[] = {{"zil_130_.rdf", 1.5f, 1.8f}, {"subaru1_enemy.rdf", 1.2f, 1.4f}, {"subaru2_enemy.rdf", 1.0f, 1.2f}};
    std::vector<size_t> vertexCounts;
    for (const Look& look : looks) {
        SCOPED_TRACE(look.rdf);
        CPGameObject* car = Load(look.rdf, 20);
        ASSERT_NE(car, nullptr);
        auto* bike = dynamic_cast<CPRenderObject*>(Find(car, "bike")->GetRenderNode());
        ASSERT_NE(bike, nullptr);
        float top = -1e9f;
        for (const CPVertex& v : bike->GetSourceVertices())
            top = std::max(top, v.z);
        // car2 stands 0.6 above the ground.
        EXPECT_GT(top + 0.6f, look.minimumHeight);
        EXPECT_LT(top + 0.6f, look.maximumHeight);
        vertexCounts.push_back(bike->GetSourceVertices().size());
    }
    EXPECT_NE(vertexCounts[0], vertexCounts[1]);
    EXPECT_NE(vertexCounts[1], vertexCounts[2]);
}

TEST_F(DemoModelTest, PickupsAreKnownByTheirNames)
{
    struct Pickup {
        const char* rdf;
        const char* root;
        const char* child; // the child that tells the kind, or null
    };
    const Pickup pickups[] = {
        {"bonus_remont.rdf", "bonus_remont", nullptr}, {"bonus_fast.rdf", "bonus_fast", "glow3"},
        {"bonus_slow.rdf", "bonus_slow", "glow2"},     {"bonus_plus.rdf", "bonus_plus", "glow4"},
        {"bonus_minus.rdf", "bonus_minus", "glow6"},   {"sphere.rdf", "sphere", "sphera"},
        {"portal.rdf", "portal", "portal_a"},          {"vortex.rdf", "vortex", "v_bii"},
        {"whirl.rdf", "empty", "v_bii"},               {"lightpost.rdf", "light", nullptr},
        {"halo.rdf", "halo", nullptr},
    };
    for (const Pickup& p : pickups) {
        SCOPED_TRACE(p.rdf);
        CPGameObject* model = Load(p.rdf, 20);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetName(), p.root);
        if (p.child) {
            EXPECT_NE(model->FindChild(p.child), nullptr);
        }
        // Only the first row that matches decides, so no pick-up carries another's sign.
        for (const char* other : {"glow2", "glow3", "glow4", "glow6", "sphera", "portal_a", "v_bii"})
            if (!p.child || std::string(other) != p.child) {
                EXPECT_EQ(model->FindChild(other), nullptr) << other;
            }
    }
}

TEST_F(DemoModelTest, TheRaceHelperModelsHideWhatIsNotDrawn)
{
    CPGameObject* checkpoint = Load("checkpoint.rdf", 20);
    ASSERT_NE(checkpoint, nullptr);
    EXPECT_EQ(checkpoint->GetName(), "checkpoint");
    EXPECT_FALSE(checkpoint->IsVisible());
    // Across the road and its kerbs, longer than a piece of the line, from
    // under the road to above a car.
    checkpoint->UpdateTransform();
    const CPAxisBox& box = checkpoint->GetPickBox();
    EXPECT_GT(box.half.x, 8.6f);
    EXPECT_GT(2.0f * box.half.y, 10.5f);
    EXPECT_LT(box.min.z, 0.0f);
    EXPECT_GT(box.max.z, 2.0f);

    CPGameObject* map = Load("minimap_obj.rdf");
    ASSERT_NE(map, nullptr);
    for (const char* part : {"arrow", "checkpoint"}) {
        ASSERT_NE(map->FindChild(part), nullptr) << part;
        EXPECT_FALSE(map->FindChild(part)->IsVisible()) << part;
    }

    CPGameObject* shadow = Load("shadow.rdf", 120);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(dynamic_cast<CPRenderObject*>(shadow->GetRenderNode())->GetSourceVertices().size(), 4u) << "one quad";
    // Its box is the footprint the race lays the shadow over.
    shadow->UpdateTransform();
    EXPECT_NEAR(shadow->GetPickBox().half.x, 1.0f, 1e-4f);
    EXPECT_NEAR(shadow->GetPickBox().half.y, 2.2f, 1e-4f);
    for (const char* road : {"road_phys1.rdf", "road_phys2.rdf"}) {
        CPGameObject* collision = Load(road, 19);
        ASSERT_NE(collision, nullptr) << road;
        EXPECT_EQ(collision->GetChildCount(), 0u) << road;
        EXPECT_FALSE(collision->IsVisible()) << road;
    }
}

TEST_F(DemoModelTest, TheStartGatesChequersRunAlongItsBeamOnEveryFace)
{
    // The chequered band is the first of the banner atlas's four; on every
    // face but the beam's ends its texture runs along x, a repeat (eight
    // cells) every 2.8 units, so the cells are as wide as the band's rows
    // are high and the band does not show as stripes along the beam.
    CPGameObject* gate = Load("gate.rdf", 20);
    ASSERT_NE(gate, nullptr);
    auto* mesh = dynamic_cast<CPRenderObject*>(gate->GetRenderNode());
    ASSERT_NE(mesh, nullptr);
    int checked = 0;
    for (const CPVertex& v : mesh->GetSourceVertices()) {
        if (v.v0 >= 0.25f || std::fabs(v.nx) > 0.5f)
            continue;
        EXPECT_NEAR(v.u0 * 2.8f, v.x, 1e-3f) << "at " << v.x << "," << v.y << "," << v.z;
        ++checked;
    }
    EXPECT_EQ(checked, 16) << "the four long faces of the chequered beam";
}

// A shot along the road, at a car's height, passes under the gate and the
// foot bridge and through a checkpoint zone; one at a post or a leg meets
// it. The roots are pickable, as the level makes every object's root.
TEST_F(DemoModelTest, ShotsPassUnderTheGateAndTheBridgeAndThroughACheckpointZone)
{
    // Each model faces along y, across the road (x): the shot flies along y.
    auto hits = [](CPGameObject* model, float x, float z) {
        RayQuery query;
        query.origin = VECTOR3(x, -20.0f, z);
        query.direction = VECTOR3(0.0f, 1.0f, 0.0f);
        query.distance = 40.0f;
        return model->IntersectRay(query);
    };
    const struct {
        const char* rdf;
        float post; // x of a post or a leg
    } spans[] = {{"gate.rdf", 11.5f}, {"bridge.rdf", 12.5f}};
    for (const auto& span : spans) {
        SCOPED_TRACE(span.rdf);
        CPGameObject* model = Load(span.rdf, 20);
        ASSERT_NE(model, nullptr);
        model->SetPickable(1);
        model->UpdateTransform();
        for (float x : {-6.0f, 0.0f, 6.0f})
            EXPECT_FALSE(hits(model, x, 1.5f)) << "under it at x " << x;
        EXPECT_TRUE(hits(model, span.post, 1.5f)) << "at a post";
        EXPECT_TRUE(hits(model, -span.post, 1.5f)) << "at the other post";
        EXPECT_TRUE(hits(model, 0.0f, 5.8f)) << "at the beam or deck";
    }
    CPGameObject* checkpoint = Load("checkpoint.rdf", 20);
    ASSERT_NE(checkpoint, nullptr);
    checkpoint->SetPickable(1);
    checkpoint->UpdateTransform();
    EXPECT_FALSE(hits(checkpoint, 0.0f, 1.5f)) << "a zone stops no shot";
    EXPECT_TRUE(checkpoint->GetPickBox().Contains(VECTOR3(0.0f, 0.0f, 1.0f))) << "the zone holds a car";
}
