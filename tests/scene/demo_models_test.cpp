// Each demo model through the library: the tree it gives, the physics
// template of the car, the animated flag's frames, the barrier's part
// animation and the stand-in for a missing description.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/AnimatedObject.h"
#include "scene/Animation.h"
#include "scene/Light.h"
#include "scene/ModelFixture.h"
#include "scene/PartAnimation.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"

using namespace scene_test;

namespace
{

VECTOR3 WorldCentre(const CPBoundingBox& box)
{
    return (box.GetWorldMin() + box.GetWorldMax()) * 0.5f;
}

int32_t VertexCount(CPGameObject* object)
{
    auto* mesh = dynamic_cast<CPRenderObject*>(object->GetRenderNode());
    return mesh ? int32_t(mesh->GetSourceVertices().size()) : -1;
}

std::vector<std::string> ChildNames(CPGameObject* object)
{
    std::vector<std::string> names;
    for (auto& child : object->GetChildren())
        names.push_back(child->GetName());
    return names;
}

} // namespace

TEST_F(DemoModelTest, TheCarTreeAndItsPhysicsTemplate)
{
    CPGameObject* car = Load("car.rdf", 20);
    ASSERT_NE(car, nullptr) << log->Text();
    EXPECT_EQ(car->GetName(), "car");
    EXPECT_EQ(car->GetKind(), kRenderNodeMesh);
    EXPECT_EQ(car->GetTextField2(), "car.rdf");
    EXPECT_EQ(ChildNames(car), (std::vector<std::string>{"car2", "_backlights", "_backlights2", "w0", "w1", "w2",
                                                          "w3", "w0_", "w2_"}));
    EXPECT_EQ(ChildNames(Find(car, "car2")), (std::vector<std::string>{"bike", "bike01", "backlights",
                                                                       "backlights2"}));

    struct Part {
        const char* name;
        int32_t vertices;
        VECTOR3 worldPosition;
    };
    const Part parts[] = {
        {"car", 0, VECTOR3(0, 0, 0)},          {"bike", 48, VECTOR3(0, 0, 0.6f)},
        {"w0", 0, VECTOR3(-0.85f, -1.3f, 0.35f)}, {"w3", 0, VECTOR3(0.85f, 1.3f, 0.35f)},
        {"w0_", 240, VECTOR3(0, -1.3f, 0.35f)},   {"backlights", 48, VECTOR3(0, 2.0f, 0.6f)},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        CPGameObject* object = Find(car, part.name);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetKind(), kRenderNodeMesh);
        EXPECT_EQ(VertexCount(object), part.vertices);
        const MATRIX& world = object->GetWorldMatrix();
        ExpectNear(VECTOR3(world._41, world._42, world._43), part.worldPosition, "world position");
        EXPECT_NE(object->GetPhysicsData(), nullptr) << "every node of a physics mesh has physics data";
    }
    // A node without vertices gets the zero box at its own origin, so the
    // ray anchors do not stretch the car's bounds.
    CPGameObject* anchor = Find(car, "w0");
    ExpectNear(WorldCentre(anchor->GetObjectBox()), VECTOR3(-0.85f, -1.3f, 0.35f), "anchor box");
    EXPECT_LT(car->GetBoundsBox().max.y - car->GetBoundsBox().min.y, 4.5f);

    // The chassis: the body, a box standing on its offset and four wheels.
    const IPPhysicsData* physics = car->GetPhysicsData();
    ASSERT_NE(physics, nullptr);
    const PhysicsBodyTemplate& body = physics->GetBodyTemplate();
    EXPECT_EQ(body.size2, 1.8f);
    EXPECT_EQ(body.size1, 0.6f);
    EXPECT_EQ(body.size3, 4.0f);
    EXPECT_EQ(body.mass, 1000.0f);
    const std::vector<PhysicsShapeTemplate>& shapes = physics->GetShapes();
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[0].kind, kPhysicsShapeBox);
    ExpectNear(shapes[0].offset, VECTOR3(0, 0, 0.65f), "chassis box");
    EXPECT_EQ(shapes[0].size1, 1.8f);
    EXPECT_EQ(shapes[0].size3, 4.0f);
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(shapes[i].kind, kPhysicsShapeCylinder);
        EXPECT_EQ(shapes[i].diameter, 0.7f);
        EXPECT_EQ(shapes[i].size2, 0.3f) << "the length";
        EXPECT_NEAR(shapes[i].orientation.y, -0.7071f, 1e-4f) << "a cylinder takes the conjugated turn";
    }
    ExpectNear(shapes[1].offset, VECTOR3(-0.85f, -1.3f, 0.35f), "front left wheel");
    // The chassis box is the car's one part box: half (a/2, c/2, b/2).
    ASSERT_EQ(car->GetPartBoxes().size(), 1u);
    ExpectNear(car->GetPartBoxes()[0].GetHalf(), VECTOR3(0.9f, 2.0f, 0.3f), "part box half");
    ExpectNear(WorldCentre(car->GetPartBoxes()[0]), VECTOR3(0, 0, 0.65f), "part box centre");

    // Parts with a section get its material with the base added; parts
    // without a vertex effect draw from static buffers named after the mesh.
    auto* bike = dynamic_cast<CPRenderObject*>(Find(car, "bike")->GetRenderNode());
    ASSERT_TRUE(bike->GetMaterial());
    // Equal requests give the same material: this one was asked for by
    // pass key, effect and texture names.
    EXPECT_EQ(bike->GetMaterial().Get(), materials->GetMaterial(20, "simple.fx", {"car.tga"}).Get());
    EXPECT_TRUE(bike->HasOwnBuffers());
    EXPECT_EQ(bike->GetBufferName(), "car.p3dbike");

    // The description the car code reads.
    TiXmlElement* root = car->GetDescription().RootElement();
    ASSERT_NE(root, nullptr);
    TiXmlElement* wheels = TiXmlHandle(root).FirstChild("physics").FirstChild("geometry").FirstChild("wheels").ToElement();
    ASSERT_NE(wheels, nullptr);
    EXPECT_STREQ(wheels->Attribute("count"), "4");
    ASSERT_NE(root->FirstChildElement("camera"), nullptr);
    EXPECT_STREQ(root->FirstChildElement("camera")->Attribute("distance"), "7");
}

TEST_F(DemoModelTest, PropsAndGround)
{
    CPGameObject* crate = Load("crate.rdf");
    ASSERT_NE(crate, nullptr);
    // A unit box shape stands on the crate's origin.
    ExpectNear(crate->GetPickBox().min, VECTOR3(-0.5f, -0.5f, 0), "crate pick box");
    ExpectNear(crate->GetPickBox().max, VECTOR3(0.5f, 0.5f, 1), "crate pick box");
    EXPECT_EQ(crate->GetPhysicsData()->GetBodyTemplate().mass, 20.0f);
    ASSERT_TRUE(crate->GetNodeMaterial()) << "crate_fire.tga lies beside crate.tga";
    EXPECT_EQ(crate->GetNodeMaterial()->GetPassKey(), 20);

    CPGameObject* barrel = Load("barrel.rdf");
    ASSERT_NE(barrel, nullptr);
    ASSERT_EQ(barrel->GetPhysicsData()->GetShapes().size(), 1u);
    EXPECT_EQ(barrel->GetPhysicsData()->GetShapes()[0].kind, kPhysicsShapeCylinder);
    EXPECT_TRUE(barrel->GetPartBoxes().empty()) << "a cylinder gives no part box";
    EXPECT_FALSE(barrel->GetNodeMaterial());

    CPGameObject* ground = Load("ground.rdf");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetPhysicsData(), nullptr) << "plain meshes carry no physics";
    EXPECT_EQ(VertexCount(ground), 4);
    ASSERT_EQ(ground->GetPartBoxes().size(), 1u);
    ExpectNear(ground->GetPartBoxes()[0].GetHalf(), VECTOR3(10, 10, 0.05f), "ground part box");
}

TEST_F(DemoModelTest, TheBarrierWithItsLightSpriteAndPartAnimation)
{
    CPGameObject* barrier = Load("barrier.rdf");
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(ChildNames(barrier), (std::vector<std::string>{"arm", "glow", "lamp"}));

    CPGameObject* lamp = Find(barrier, "lamp");
    EXPECT_EQ(lamp->GetKind(), kRenderNodeLight);
    ASSERT_NE(lamp->GetLight(), nullptr);
    const GfxLight& light = lamp->GetLight()->GetLight();
    EXPECT_EQ(light.Range, 8.0f);
    EXPECT_EQ(light.Attenuation1, 0.2f);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Ambient.g, 0.3f);
    ExpectNear(lamp->GetObjectBox().GetHalf(), VECTOR3(8, 8, 8), "light box");
    EXPECT_FALSE(lamp->IsShadowCaster());

    CPGameObject* glow = Find(barrier, "glow");
    EXPECT_EQ(glow->GetKind(), kRenderNodeSprite);
    EXPECT_FALSE(glow->IsStatic());
    EXPECT_FALSE(glow->IsShadowCaster());
    EXPECT_FALSE(glow->GetMaterial()) << "a sprite casts no shadow";
    ASSERT_TRUE(glow->GetRenderNode()->GetMaterial());
    const MATRIX& at = glow->GetWorldMatrix();
    ExpectNear(VECTOR3(at._41, at._42, at._43), VECTOR3(0, 0, 1.25f), "sprite placed once loaded");

    // The root's section names the animation; it reaches the arm below it.
    CPGameObject* arm = Find(barrier, "arm");
    EXPECT_EQ(barrier->GetAnimation("idle"), nullptr);
    auto* idle = dynamic_cast<CPPartAnimation*>(arm->GetAnimation("idle"));
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(arm->GetOwnTask(), idle);
    EXPECT_TRUE(idle->IsLooping());
    EXPECT_EQ(idle->GetTarget(), arm);
    EXPECT_FALSE(arm->IsStatic());

    // A third of the way to the first raised key the arm's tip has risen.
    const CPBoundingBox& box = arm->GetPartBoxes().at(0);
    const float restingTop = box.GetWorldMax().z;
    idle->Advance(0.4f + 0.2f);
    arm->MarkDirty();
    arm->UpdateTransform();
    EXPECT_GT(arm->GetPartBoxes().at(0).GetWorldMax().z, restingTop + 1.0f);
    EXPECT_EQ(idle->GetKeyIndex(), 1);
}

TEST_F(DemoModelTest, TheAnimatedFlagChoosesItsFrameByTheClock)
{
    CPGameObject* flag = Load("flag.rdf");
    ASSERT_NE(flag, nullptr) << log->Text();
    EXPECT_EQ(flag->GetKind(), kRenderNodeAnimated);
    ASSERT_EQ(flag->GetChildCount(), 1u);
    CPGameObject* pole = flag->GetChild(0);
    EXPECT_EQ(pole->GetName(), "pole");
    EXPECT_EQ(pole->GetKind(), kRenderNodeAnimated);
    EXPECT_EQ(flag->GetPhysicsData(), nullptr) << "a body of mass 0 means none";

    auto* node = dynamic_cast<CPAnimatedObject*>(flag->GetRenderNode());
    ASSERT_NE(node, nullptr);
    CPAnimation* wave = node->FindAnimation("wave");
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(node->FindAnimation("still"), nullptr);
    EXPECT_EQ(node->GetCurrentAnimation(), wave) << "the first file's animation plays first";
    EXPECT_EQ(wave->GetFrameCount(), 8);
    EXPECT_FLOAT_EQ(wave->GetFrameTime(), 0.1f);
    EXPECT_FLOAT_EQ(wave->GetDuration(), 0.8f);
    EXPECT_EQ(wave->ChooseFrame(0.0), 0);
    EXPECT_EQ(wave->ChooseFrame(0.45), 4);
    EXPECT_EQ(wave->ChooseFrame(0.8), 7) << "t = duration stays on the last frame";
    EXPECT_EQ(wave->ChooseFrame(0.85), 0);
    EXPECT_EQ(animations->GetCount(), 4u) << "flag and pole, from each of the two files";
    EXPECT_EQ(animations->Find("pole&flag_still.vtx")->GetFrameCount(), 1);

    // The cloth's box record gives its object box; the pole takes its
    // animation's bounds.
    ExpectNear(flag->GetObjectBox().GetHalf(), VECTOR3(0.6f, 0.15f, 0.4f), "cloth box");
    ExpectNear(WorldCentre(flag->GetObjectBox()), VECTOR3(0.65f, 0, 1.6f), "cloth box centre");
    ExpectNear(WorldCentre(pole->GetObjectBox()), VECTOR3(0, 0, 1.05f), "pole box centre");

    // Loading the model again refreshes the same animations.
    ASSERT_NE(Load("flag.rdf"), nullptr);
    EXPECT_EQ(animations->GetCount(), 4u);
    EXPECT_EQ(dynamic_cast<CPAnimatedObject*>(trees.back()->GetRenderNode())->FindAnimation("wave"), wave);
}

TEST_F(DemoModelTest, AMissingDescriptionGetsTheStandIn)
{
    CPGameObject* model = Load("no_such_model.rdf");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetName(), "wrong");
    EXPECT_EQ(model->GetTextField2(), "wrong.rdf");
    EXPECT_EQ(log->Count("\"Data\\Meshes\\no_such_model.rdf\" is missing; \"wrong.rdf\" stands in for it"), 1u)
        << log->Text();
}
