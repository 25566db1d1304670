// The model library on small models written by each test: mesh roots and
// groups, physics nodes and their boxes, the part sections, sprites, lights
// and particle systems, levels of detail, nesting, the stand-in, and files
// that are missing or broken.
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "scene/AnimatedObject.h"
#include "scene/Animation.h"
#include "scene/Light.h"
#include "scene/ModelFixture.h"
#include "scene/PartAnimation.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"
#include "scene/Sprite.h"

using namespace scene_test;

namespace
{

CPRenderObject* Mesh(CPGameObject* object) { return dynamic_cast<CPRenderObject*>(object->GetRenderNode()); }

MeshFile OneRoot(const MeshNode& node)
{
    MeshFile file;
    file.roots = {node};
    return file;
}

MeshShape Box(float a, float b, float c, const QUATERNION& q = QUATERNION(0, 0, 0, 1))
{
    MeshShape shape;
    shape.sizeA = a, shape.sizeB = b, shape.sizeC = c;
    shape.rotation = q;
    shape.mass = 3;
    return shape;
}

} // namespace

TEST_F(ModelTest, OneRootIsTheModelAndSeveralShareAGroupRoot)
{
    WriteMesh("one.x", OneRoot(TriangleNode("Part")));
    MeshFile two;
    two.roots = {TriangleNode("a"), TriangleNode("b", 1)};
    WriteMesh("two.x", two);
    WriteText("Data/Meshes/one.rdf", "model=one.x\n");
    WriteText("Data/Meshes/two.rdf", "model=two.x\n");

    library->SetMeshVertexColour(0xFF00FF00);
    CPGameObject* one = Load("one.rdf");
    ASSERT_NE(one, nullptr) << log->Text();
    EXPECT_EQ(one->GetName(), "part");
    EXPECT_EQ(one->GetKind(), kRenderNodeMesh);
    ASSERT_EQ(Mesh(one)->GetSourceVertices().size(), 3u);
    EXPECT_EQ(Mesh(one)->GetSourceVertices()[1].diffuse, 0xFF00FF00u) << "the library's colour replaces the file's";
    EXPECT_EQ(library->GetCurrentMeshName(), "one.x");

    CPGameObject* group = Load("two.rdf");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetName(), "two.rdf");
    EXPECT_EQ(group->GetKind(), kRenderNodeGroup);
    EXPECT_EQ(group->GetRenderNode(), nullptr);
    ASSERT_EQ(group->GetChildCount(), 2u);
    EXPECT_EQ(group->GetChild(1)->GetName(), "b");
    EXPECT_EQ(group->GetTextField2(), "two.rdf");
}

TEST_F(ModelTest, PhysicsNodesTheirPoseShapesAndBoxes)
{
    // Sizes (2, 1, 4) give a part box of half (1, 2, 0.5) centred 0.5 up.
    MeshNode plainBox;
    plainBox.name = "box";
    plainBox.body = MeshBody{2, 1, 4, 10};
    plainBox.shapes = {Box(2, 1, 4)};
    // A stored quarter turn about z: the node and the part box take its
    // conjugate, the physics box keeps it as stored.
    const QUATERNION quarter(0, 0, 0.7071f, 0.7071f);
    MeshNode turned = TriangleNode("turned");
    turned.pose = MeshPose{VECTOR3(5, 0, 0), quarter};
    turned.shapes = {Box(2, 1, 4, quarter)};
    MeshShape cylinder;
    cylinder.type = kMeshShapeCylinder;
    cylinder.sizeB = 0.3f;
    cylinder.diameter = 0.7f;
    cylinder.offset = VECTOR3(1, 2, 3);
    cylinder.rotation = quarter;
    MeshShape unknown = Box(1, 1, 1);
    unknown.type = 7;
    turned.shapes.push_back(cylinder);
    turned.shapes.push_back(unknown);
    plainBox.children = {turned};
    WriteMesh("body.p3d", OneRoot(plainBox));
    WriteText("Data/Meshes/body.rdf", "model=body.p3d\n");

    CPGameObject* root = Load("body.rdf");
    ASSERT_NE(root, nullptr) << log->Text();
    ASSERT_EQ(root->GetPartBoxes().size(), 1u);
    const CPBoundingBox& box = root->GetPartBoxes()[0];
    ExpectNear(box.GetHalf(), VECTOR3(1, 2, 0.5f), "half");
    ExpectNear((box.GetWorldMin() + box.GetWorldMax()) * 0.5f, VECTOR3(0, 0, 0.5f), "centre");
    const IPPhysicsData* physics = root->GetPhysicsData();
    EXPECT_EQ(physics->GetBodyTemplate().mass, 10.0f);
    ASSERT_EQ(physics->GetShapes().size(), 1u);
    ExpectNear(physics->GetShapes()[0].offset, VECTOR3(0, 0, 0.5f), "physics box offset");
    // No vertices: the zero box at the origin, not a box millions away.
    ExpectNear(root->GetObjectBox().GetCentre(), VECTOR3(), "empty node box");

    CPGameObject* child = root->GetChild(0);
    EXPECT_EQ(child->GetOrientation(), QUATERNION(0, 0, -0.7071f, 0.7071f));
    ExpectNear(child->GetPosition(), VECTOR3(5, 0, 0), "pose position");
    const std::vector<PhysicsShapeTemplate>& shapes = child->GetPhysicsData()->GetShapes();
    ASSERT_EQ(shapes.size(), 2u) << "an unknown shape type is skipped";
    EXPECT_EQ(shapes[0].orientation, quarter);
    EXPECT_EQ(shapes[1].kind, kPhysicsShapeCylinder);
    EXPECT_EQ(shapes[1].orientation, QUATERNION(0, 0, -0.7071f, 0.7071f));
    ExpectNear(shapes[1].offset, VECTOR3(1, 2, 3), "a cylinder is not raised");
    EXPECT_EQ(shapes[1].diameter, 0.7f);
    // The box is turned by the conjugate inside the node, which is turned by
    // it too: a half turn in all, so its long side lies along y again.
    ASSERT_EQ(child->GetPartBoxes().size(), 1u);
    const CPBoundingBox& turnedBox = child->GetPartBoxes()[0];
    EXPECT_NEAR(turnedBox.GetWorldMax().y - turnedBox.GetWorldMin().y, 4.0f, 1e-3f);
    // Vertex bounds give the object box of a physics node.
    ExpectNear(child->GetObjectBox().GetHalf(), VECTOR3(0.5f, 0.5f, 0.001f), "vertex bounds");
}

TEST_F(ModelTest, PartSectionsGiveMaterialsFlagsAndBuffers)
{
    MeshFile file;
    file.roots = {TriangleNode("root")};
    file.roots[0].children = {TriangleNode("hole"), TriangleNode("flat"), TriangleNode("waves")};
    WriteMesh("parts.x", file);
    WriteText("Data/Textures/wood_fire.tga", "not read: only probed");
    WriteText("Data/Meshes/parts.rdf", "model=parts.x\n"
                                       "[root]\n"
                                       "type=3\n"
                                       "texturefile1=wood.tga\n"
                                       "param=Some Text\n"
                                       "flametype=2\n"
                                       "[hole]\n"
                                       "effectfile=holey.fx\n"
                                       "texturefile1=leaf.tga,nomip\n"
                                       "texturefile3=extra.tga\n"
                                       "shadow=0\n"
                                       "[flat]\n"
                                       "visible=0\n"
                                       "collision=0\n"
                                       "[waves]\n"
                                       "vertexeffect=movingtex 0.5,0;fade 2\n");
    CPGameObject* root = Load("parts.rdf", 20);
    ASSERT_NE(root, nullptr) << log->Text();

    // "type" plus the base is the pass key; the first texture is always
    // passed. Equal requests give the same material, so each part's material
    // is checked against a request of its expected key, effect and textures.
    EXPECT_EQ(Mesh(root)->GetMaterial().Get(), Material(23, "", {"wood.tga"}));
    EXPECT_EQ(root->GetTextField(), "some text");
    EXPECT_EQ(root->GetFlameType(), 2);
    EXPECT_EQ(root->GetNodeMaterial().Get(), Material(20, "holey.fx", {"wood_fire.tga"}))
        << "wood_fire.tga lies on disk";
    EXPECT_TRUE(Mesh(root)->HasOwnBuffers());
    EXPECT_EQ(Mesh(root)->GetBufferName(), "parts.xroot");

    // The holey effect casts its shadow with its own textures; "shadow=0"
    // clears the flag but the shadow material chosen before stays.
    CPGameObject* hole = Find(root, "hole");
    const std::vector<std::string> holeTextures{"leaf.tga,nomip", "extra.tga"}; // texturefile2 is absent
    EXPECT_EQ(Mesh(hole)->GetMaterial().Get(), Material(20, "holey.fx", holeTextures));
    EXPECT_EQ(hole->GetMaterial().Get(), Material(16, "holey_shadow.fx", holeTextures));
    EXPECT_FALSE(hole->IsShadowCaster());
    EXPECT_FALSE(hole->GetNodeMaterial()) << "no leaf_fire.tga";

    CPGameObject* flat = Find(root, "flat");
    EXPECT_FALSE(flat->IsVisible());
    EXPECT_FALSE(flat->IsPickable());
    EXPECT_EQ(Mesh(flat)->GetMaterial().Get(), Material(20, "", {""}));

    // Texture animations are written every frame: no static buffers.
    CPGameObject* waves = Find(root, "waves");
    EXPECT_EQ(Mesh(waves)->GetModifiers().size(), 2u);
    EXPECT_FALSE(Mesh(waves)->HasOwnBuffers());
    EXPECT_FALSE(waves->IsStatic());
}

// A node with nothing to draw and no effect or texture of its own (a
// model's root over its parts) needs no material: asking for one would
// fetch the stand-ins and report an effect missing at every level load.
TEST_F(ModelTest, AnEmptyGroupingNodeAsksForNoMaterial)
{
    MeshFile file;
    file.roots = {MeshNode()};
    file.roots[0].name = "group";
    file.roots[0].children = {TriangleNode("part")};
    WriteMesh("group.x", file);
    WriteText("Data/Meshes/group.rdf", "model=group.x\n[group]\nscript=none\n[part]\neffectfile=simple.fx\n"
                                       "texturefile1=wood.tga\n");
    CPGameObject* root = Load("group.rdf", 20);
    ASSERT_NE(root, nullptr) << log->Text();
    EXPECT_FALSE(Mesh(root)->GetMaterial()) << "nothing to draw";
    EXPECT_EQ(Mesh(Find(root, "part"))->GetMaterial().Get(), Material(20, "simple.fx", {"wood.tga"}));
    EXPECT_EQ(log->Count("is missing"), 0u) << log->Text();
}

TEST_F(ModelTest, ShadowTexturesNeedBothFilesOnDisk)
{
    MeshFile file;
    file.roots = {TriangleNode("root")};
    file.roots[0].children = {TriangleNode("wheel"), TriangleNode("door")};
    WriteMesh("shadowed.x", file);
    WriteText("Data/Textures/shadows/wheel_s.tga", "probed");
    WriteText("Data/Effects/metal_s.fx", "probed");
    WriteText("Data/Meshes/shadowed.rdf", "model=shadowed.x\n"
                                          "shadowtextures=shadows,_s.tga,_s.fx\n"
                                          "[wheel]\n"
                                          "effectfile=metal.fx\n"
                                          "[door]\n"
                                          "effectfile=metal.fx\n"
                                          "[root]\n"
                                          "effectfile=fx\n");
    CPGameObject* root = Load("shadowed.rdf");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Mesh(Find(root, "wheel"))->GetMaterial().Get(), Material(0, "metal_s.fx", {"", "shadows\\wheel_s.tga"}));
    EXPECT_EQ(Mesh(Find(root, "door"))->GetMaterial().Get(), Material(0, "metal.fx", {""})) << "no door_s.tga";
    // An effect name shorter than its extension is not probed at all.
    EXPECT_EQ(Mesh(root)->GetMaterial().Get(), Material(0, "fx", {""}));
    EXPECT_FALSE(library->AreShadowTexturesActive()) << "the flag lasts one load";
}

TEST_F(ModelTest, ANestedLoadGivesTheOuterLoadItsStateBack)
{
    // In the animated form the sprites are described after the levels of
    // detail are loaded: the level's own load must not take the outer
    // load's shadow textures away.
    AnimatedNode body;
    body.name = "body";
    body.animation.frames.resize(1);
    WriteBytes("Data/Meshes/body.vtx", AnimatedModelFileBytes(body));
    WriteMesh("far.x", OneRoot(TriangleNode("far")));
    WriteText("Data/Meshes/far.rdf", "model=far.x\n");
    WriteText("Data/Textures/shadows/glint_s.tga", "probed");
    WriteText("Data/Effects/metal_s.fx", "probed");
    WriteText("Data/Meshes/walker.rdf", "model=anim;idle,body.vtx\n"
                                        "shadowtextures=shadows,_s.tga,_s.fx\n"
                                        "lod=far.rdf,100\n"
                                        "sprite=glint,0,0,1,0.1,\n"
                                        "[glint]\n"
                                        "effectfile=metal.fx\n");
    CPGameObject* walker = Load("walker.rdf");
    ASSERT_NE(walker, nullptr) << log->Text();
    ASSERT_NE(walker->GetLinkedObjects().at(1).first.Get(), nullptr);
    CPGameObject* glint = Find(walker, "glint");
    ASSERT_NE(glint, nullptr);
    EXPECT_EQ(glint->GetRenderNode()->GetMaterial().Get(), Material(0, "metal_s.fx", {"", "shadows\\glint_s.tga"}));
    EXPECT_EQ(library->GetCurrentMeshName(), "") << "the level's mesh name does not outlive its load";
}

TEST_F(ModelTest, SpritesLightsAndParticleSystemsFindTheirParents)
{
    MeshFile file;
    file.roots = {TriangleNode("base")};
    file.roots[0].children = {TriangleNode("top")};
    file.roots[0].children[0].children = {TriangleNode("tip")};
    WriteMesh("lamp.x", file);
    WriteText("Data/Meshes/lamp.rdf", "model=lamp.x\n"
                                      "sprite=Halo,0,0,1,0.5,tip,0,-1,0,1.5\n"
                                      "sprite=lost,0,0,0,1,nowhere\n"
                                      "light=bulb,tip,x,0,0,2,1,1,1,0.5,10\n"
                                      "light=rootlight,base,x,0,0,0,1,1,1,0,5\n"
                                      "light=stray,nowhere,x,0,0,0,1,1,1,0,5\n"
                                      "light=noparent,,x,0,0,0,1,1,1,0,5\n"
                                      "psystem=smoke,top,0,0,1,0.5,smoke1\n"
                                      "psystem=deep,tip,0,0,1,0.5,smoke1\n"
                                      "psystem=snow2,base,0,0,1,0.5,flakes\n"
                                      "[halo]\n"
                                      "texturefile1=halo.tga\n");
    const int weatherBefore = weather;
    weather = 0;
    CPGameObject* root = Load("lamp.rdf");
    weather = weatherBefore;
    ASSERT_NE(root, nullptr) << log->Text();

    CPGameObject* halo = Find(root, "halo");
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetParent(), Find(root, "tip"));
    auto* sprite = dynamic_cast<CPSprite*>(halo->GetRenderNode());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetHalfSize(), 0.5f);
    EXPECT_EQ(sprite->GetFadeAngle(), 1.5f);
    ExpectNear(sprite->GetDirection(), VECTOR3(0, -1, 0), "facing");
    EXPECT_EQ(sprite->GetMaterial().Get(), Material(0, "", {"halo.tga"}));
    EXPECT_EQ(Find(root, "lost")->GetParent(), root) << "a sprite with an unknown parent goes under the root";

    EXPECT_EQ(Find(root, "bulb")->GetParent(), Find(root, "tip"));
    EXPECT_EQ(Find(root, "rootlight")->GetParent(), root);
    EXPECT_EQ(Find(root, "stray"), nullptr);
    EXPECT_EQ(Find(root, "noparent"), nullptr);
    EXPECT_EQ(log->Count("the light \"stray\" names no part \"nowhere\""), 1u);

    // Particle systems look only among the root's own children.
    CPGameObject* smoke = Find(root, "smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->GetKind(), kRenderNodeParticles);
    EXPECT_EQ(smoke->GetParent(), Find(root, "top"));
    EXPECT_EQ(Find(root, "deep"), nullptr);
    EXPECT_EQ(Find(root, "snow2"), nullptr) << "no snow while the weather is off";
}

TEST_F(ModelTest, LevelsOfDetailNullEntriesCyclesAndTheNestingCap)
{
    WriteMesh("m.x", OneRoot(TriangleNode("m")));
    WriteText("Data/Meshes/far.rdf", "model=m.x\n");
    WriteText("Data/Meshes/near.rdf", "model=m.x\n"
                                      "lod=far.rdf,100\n"
                                      "lod=null,300\n");
    WriteText("Data/Meshes/self.rdf", "model=m.x\n"
                                      "lod=SELF.rdf,50\n");
    // A chain longer than the cap: chain0 -> chain1 -> ... -> chain11.
    for (int i = 0; i < 12; ++i)
        WriteText("Data/Meshes/chain" + std::to_string(i) + ".rdf",
                  "model=m.x\nlod=chain" + std::to_string(i + 1) + ".rdf,10\n");

    CPGameObject* model = Load("near.rdf");
    ASSERT_NE(model, nullptr);
    const auto& levels = model->GetLinkedObjects();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].first.Get(), model);
    EXPECT_EQ(levels[0].second, 0);
    ASSERT_NE(levels[1].first.Get(), nullptr);
    EXPECT_EQ(levels[1].first->GetTextField2(), "far.rdf");
    EXPECT_EQ(levels[1].second, 100);
    EXPECT_EQ(levels[2].first.Get(), nullptr);
    EXPECT_EQ(levels[2].second, 300);

    CPGameObject* self = Load("self.rdf");
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->GetLinkedObjects().size(), 2u);
    EXPECT_EQ(self->GetLinkedObjects()[1].first.Get(), nullptr);
    EXPECT_EQ(log->Count("\"self.rdf\" names itself among its own levels of detail"), 1u) << log->Text();

    CPGameObject* chain = Load("chain0.rdf");
    ASSERT_NE(chain, nullptr);
    int loaded = 1;
    for (CPGameObject* level = chain; level->GetLinkedObjects().size() > 1 && level->GetLinkedObjects()[1].first;
         level = level->GetLinkedObjects()[1].first.Get())
        ++loaded;
    EXPECT_EQ(loaded, CPRenderObjectManager::kMaxNesting + 1);
    EXPECT_EQ(log->Count("lies deeper than 8 nested loads"), 1u);
}

TEST_F(ModelTest, TheStandInIsTakenOnceAndNeverLoops)
{
    // Without "wrong.rdf" a missing model gives null after one attempt.
    EXPECT_EQ(Load("absent.rdf"), nullptr);
    EXPECT_EQ(log->Count("\"Data\\Meshes\\absent.rdf\" is missing; \"wrong.rdf\" stands in"), 1u);
    EXPECT_EQ(log->Count("is missing, and so is the stand-in \"wrong.rdf\""), 1u) << log->Text();

    // A stand-in whose own mesh is missing gives null, not another stand-in.
    WriteText("Data/Meshes/wrong.rdf", "model=gone.x\n");
    EXPECT_EQ(Load("absent.rdf"), nullptr);
    EXPECT_EQ(log->Count("the mesh file \"Data\\Meshes\\gone.x\" of \"wrong.rdf\" is missing"), 1u);

    // A level of detail that is missing gets the stand-in too.
    WriteMesh("w.x", OneRoot(TriangleNode("wrong")));
    WriteText("Data/Meshes/wrong.rdf", "model=w.x\n");
    WriteText("Data/Meshes/lodded.rdf", "model=w.x\nlod=missing_far.rdf,100\n");
    CPGameObject* lodded = Load("lodded.rdf");
    ASSERT_NE(lodded, nullptr);
    ASSERT_NE(lodded->GetLinkedObjects()[1].first.Get(), nullptr);
    EXPECT_EQ(lodded->GetLinkedObjects()[1].first->GetTextField2(), "wrong.rdf");
}

TEST_F(ModelTest, BrokenFilesFailTheirLoadWithALineNamingThem)
{
    const std::vector<uint8_t> good = MeshFileBytes(OneRoot(TriangleNode("t")), false);
    std::vector<uint8_t> badIndex = good;
    // The third index of the triangle sits after the header, root count,
    // node header, name, vertex count, three vertices, index count and two
    // indices.
    badIndex[8 + 4 + 260 + 4 + 3 * 48 + 4 + 4] = 9;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    const Case cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 300), "\"Data\\Meshes\\case.x\" is broken"},
        {"bad index", badIndex, "index 9 is not below the vertex count 3"},
        {"empty", {}, "\"Data\\Meshes\\case.x\" is broken (root count missing"},
    };
    WriteText("Data/Meshes/case.rdf", "model=case.x\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("Data/Meshes/case.x", c.bytes);
        EXPECT_EQ(Load("case.rdf"), nullptr);
        EXPECT_EQ(log->Count(c.line), 1u) << log->Text();
    }

    // A broken part-animation file adds nothing; the model still loads.
    WriteBytes("Data/Meshes/case.x", good);
    WriteBytes("Data/Animations/bad.anm", {1, 0, 0, 0, 3, 0, 0, 0, 't'});
    WriteText("Data/Meshes/animated.rdf", "model=case.x\n[t]\nanimation=idle,bad.anm;open,missing.anm\n");
    CPGameObject* model = Load("animated.rdf");
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->HasAnimations());
    EXPECT_EQ(log->Count("\"Data\\Animations\\bad.anm\" is broken"), 1u) << log->Text();
    EXPECT_EQ(log->Count("\"Data\\Animations\\missing.anm\" is missing"), 1u);
}

TEST_F(ModelTest, AnimatedModelsJoinTheirLaterFilesByPartName)
{
    auto frames = [](int count, float z) {
        AnimationBlock block;
        for (int i = 0; i < count; ++i) {
            const MeshNode t = TriangleNode("", z + float(i));
            block.frames.push_back(AnimationFrame{t.vertices, t.indices});
        }
        return block;
    };
    AnimatedNode first;
    first.name = "Body";
    first.animation = frames(4, 0);
    first.body.mass = 5;
    first.shapes = {Box(1, 1, 1)};
    first.children.resize(2);
    first.children[0].name = "arm";
    first.children[0].animation = frames(2, 10);
    first.children[1].name = "leg";
    first.children[1].animation = frames(2, 20);
    AnimatedNode second = first;
    second.animation = frames(3, 0);
    std::swap(second.children[0], second.children[1]); // siblings in any order
    second.children[0].children.resize(1);
    second.children[0].children[0].name = "extra"; // under leg; the first file has none
    WriteBytes("Data/Meshes/walk.vtx", AnimatedModelFileBytes(first));
    WriteBytes("Data/Meshes/run.vtx", AnimatedModelFileBytes(second));
    WriteText("Data/Meshes/man.rdf", "model=anim;walk,walk.vtx;jump,absent.vtx;run,run.vtx\n"
                                     "sprite=spark,0,0,1,0.2,arm\n"
                                     "sprite=lost,0,0,1,0.2,nowhere\n");

    CPGameObject* man = Load("man.rdf");
    ASSERT_NE(man, nullptr) << log->Text();
    EXPECT_EQ(man->GetName(), "body");
    EXPECT_EQ(man->GetKind(), kRenderNodeAnimated);
    ASSERT_NE(man->GetPhysicsData(), nullptr);
    EXPECT_EQ(man->GetPhysicsData()->GetShapes().size(), 1u);
    EXPECT_EQ(log->Count("\"Data\\Meshes\\absent.vtx\" of \"man.rdf\" is missing"), 1u);
    EXPECT_EQ(log->Count("names a part \"extra\" under \"leg\" that the first file lacks"), 1u) << log->Text();

    for (const char* part : {"body", "arm", "leg"}) {
        SCOPED_TRACE(part);
        auto* node = dynamic_cast<CPAnimatedObject*>(Find(man, part)->GetRenderNode());
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->FindAnimation("walk"), nullptr);
        ASSERT_NE(node->FindAnimation("run"), nullptr);
        EXPECT_EQ(node->FindAnimation("walk")->GetName(), std::string(part) + "&walk.vtx");
    }
    EXPECT_EQ(dynamic_cast<CPAnimatedObject*>(man->GetRenderNode())->FindAnimation("run")->GetFrameCount(), 3);
    EXPECT_EQ(library->GetCurrentAnimationFile(), "run.vtx");

    // Animated rules: a sprite finds its parent anywhere below the root, and
    // one whose parent is unknown is dropped.
    EXPECT_EQ(Find(man, "spark")->GetParent(), Find(man, "arm"));
    EXPECT_EQ(Find(man, "lost"), nullptr);
}

TEST_F(ModelTest, TheEmptyFormAndModelLinesThatGiveNothing)
{
    WriteText("Data/Meshes/marker.rdf", "model=empty\n"
                                        "sprite=flare,1,2,3,0.25,\n"
                                        "light=ignored,empty,x,0,0,0,1,1,1,0,5\n"
                                        "linekeypoint=1,2,3\n"
                                        "linecolor=ff102030\n");
    CPGameObject* marker = Load("marker.rdf");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetName(), "empty");
    EXPECT_EQ(marker->GetKind(), kRenderNodeGroup);
    ASSERT_EQ(marker->GetChildCount(), 1u) << "the empty form takes sprites only";
    CPGameObject* flare = marker->GetChild(0);
    EXPECT_TRUE(flare->IsStatic()) << "empty rules keep the static flag";
    ExpectNear(flare->GetObjectBox().GetHalf(), VECTOR3(0.25f, 0.25f, 0.25f), "sprite box");
    EXPECT_TRUE(marker->GetPointList().empty());
    EXPECT_EQ(marker->GetColour(), 0xff4e4e4eu);

    WriteMesh("m.x", OneRoot(TriangleNode("m")));
    WriteText("Data/Meshes/line.rdf", "model=m.x\nlinekeypoint=1,2,3\nlinekeypoint=4,5,6\nlinecolor=ff102030\n");
    CPGameObject* line = Load("line.rdf");
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetPointList().size(), 2u);
    ExpectNear(line->GetPointList()[1], VECTOR3(4, 5, 6), "second point");
    EXPECT_EQ(line->GetColour(), 0xff102030u);

    WriteText("Data/Meshes/noline.rdf", "m.x\n");
    WriteText("Data/Meshes/capital.rdf", "model=Anim;walk,walk.vtx\n");
    EXPECT_EQ(Load("noline.rdf"), nullptr);
    EXPECT_EQ(log->Count("\"noline.rdf\" names no model"), 1u);
    EXPECT_EQ(Load("capital.rdf"), nullptr) << "\"Anim\" is a mesh file name";
    EXPECT_EQ(log->Count("\"Data\\Meshes\\Anim;walk,walk.vtx\" of \"capital.rdf\" is missing"), 1u) << log->Text();
}
