#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneTestHelpers.h"
#include "core/MMObject.h"
#include "scene/GameObject.h"
#include "scene/Light.h"
#include "scene/ParticleSystem.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"
#include "scene/Sprite.h"

namespace
{
std::vector<std::string> Names(CPGameObject& root)
{
    std::vector<CPSmartPtr<CPGameObject>> all;
    root.Collect(all);
    std::vector<std::string> names;
    for (auto& o : all)
        names.push_back(o->GetName());
    return names;
}

TEST(GameObjectTree, NameMapLookupsAndEmptySlots)
{
    CPGameObject root("root");
    auto* body = AddNew(root, "body");
    auto* nested = AddNew(*body, "wheel");
    auto* wheel = AddNew(root, "wheel");

    // The own map wins over a grandchild found earlier in child order.
    EXPECT_EQ(root.FindChild("wheel"), wheel);
    EXPECT_EQ(body->FindChild("wheel"), nested);
    EXPECT_EQ(root.FindChild("root"), nullptr) << "the object's own name is not compared";

    // An empty slot for a name that only a grandchild has does not hide it.
    CPGameObject other("other");
    auto* middle = AddNew(other, "middle");
    auto* deep = AddNew(*middle, "deep");
    EXPECT_EQ(other.GetChildSlot("deep"), nullptr);
    EXPECT_EQ(other.FindChild("deep"), deep);
    EXPECT_EQ(other.GetChildSlot("middle"), middle);
}

TEST(GameObjectTree, ALaterChildOfTheSameNameWinsTheMapAndBothStay)
{
    CPGameObject root("root");
    auto* first = AddNew(root, "door");
    auto* second = AddNew(root, "door");
    EXPECT_EQ(root.GetChildCount(), 2u);
    EXPECT_EQ(root.FindChild("door"), second);

    // Destroying the one the map names leaves the other reachable; destroying
    // the last leaves nothing behind to use.
    delete second;
    EXPECT_EQ(root.FindChild("door"), first);
    delete first;
    EXPECT_EQ(root.GetChildCount(), 0u);
    EXPECT_EQ(root.FindChild("door"), nullptr);
    EXPECT_EQ(root.GetChildSlot("door"), nullptr);
}

TEST(GameObjectTree, ACopyInsideATreeIsFoundByItsNewNameAndLeavesWhole)
{
    CPGameObject root("root");
    CPGameObject prototype("turret");
    auto* slot = AddNew(root, "placeholder");
    slot->CopyFrom(&prototype);
    EXPECT_EQ(root.FindChild("turret"), slot);
    EXPECT_EQ(root.FindChild("placeholder"), nullptr);
    delete slot;
    EXPECT_EQ(root.FindChild("turret"), nullptr);
    EXPECT_EQ(root.GetChildSlot("turret"), nullptr);
}

TEST(GameObjectTree, AddChildRefusesWhatWouldBreakTheTree)
{
    CPGameObject root("root");
    auto* child = AddNew(root, "child");
    auto* grandchild = AddNew(*child, "grandchild");
    EXPECT_FALSE(root.AddChild(nullptr));
    EXPECT_FALSE(root.AddChild(&root));
    EXPECT_FALSE(grandchild->AddChild(&root)) << "an ancestor";
    EXPECT_FALSE(root.AddChild(grandchild)) << "already in a tree";
    auto* lod = new CPGameObject("lod");
    root.AddLinkedObject(&root, 0);
    root.AddLinkedObject(lod, 20);
    EXPECT_FALSE(child->AddChild(lod)) << "a level of detail belongs to its object";
    EXPECT_EQ(grandchild->GetParent(), child);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"root", "child", "grandchild"}));
}

TEST(GameObjectTree, CollectIsPreOrderWithoutLinkedObjects)
{
    CPGameObject root("a");
    auto* b = new CPGameObject("b");
    auto* c = new CPGameObject("c");
    root.AddChild(b);
    b->AddChild(new CPGameObject("b1"));
    b->AddChild(new CPGameObject("b2"));
    root.AddChild(c);
    root.AddLinkedObject(&root, 0);
    root.AddLinkedObject(new CPGameObject("far"), 100);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"a", "b", "b1", "b2", "c"}));
}

TEST(GameObjectTree, LongNamesAreCut)
{
    const std::string longName(1000, 'n');
    CPGameObject object(longName);
    EXPECT_EQ(object.GetName(), longName.substr(0, CPGameObject::kMaxNameLength));
}

// Every drawable kind, physics data, animations, a controller, levels of
// detail, a flame child and a copy: destroying the roots leaves no object
// alive (and, under LeakSanitizer, no memory).
TEST(GameObjectTree, TreesAreReleasedWhole)
{
    const size_t before = ObjectRegistry::LiveCount();
    std::vector<std::string> log;
    {
        auto root = std::make_unique<CPGameObject>("root");
        root->SetKind(kRenderNodeMesh);
        root->SetRenderNode(new CPRenderObject(root.get()));
        root->CreatePhysicsData()->AddBoxShape(VECTOR3(), QUATERNION(0, 0, 0, 1), 1, 1, 1, 1);
        root->AddAnimation("idle", new CountingAnimation());
        root->AddAnimation("open", new CountingAnimation());
        root->AddAnimation("open", new CountingAnimation()); // replaces and deletes the first
        root->SetEnemyController(new RecordingController(&log));
        root->AddLinkedObject(root.get(), 0);
        root->AddLinkedObject(new CPGameObject("lod1"), 50);
        root->AddLinkedObject(nullptr, 80);

        auto* sprite = new CPGameObject("sprite");
        sprite->SetKind(kRenderNodeSprite);
        auto* node = new CPSprite(1.0f);
        node->SetOwner(sprite);
        sprite->SetRenderNode(node);
        root->AddChild(sprite);

        auto* light = new CPGameObject("light");
        light->SetKind(kRenderNodeLight);
        light->SetLight(new CPLight());
        sprite->AddChild(light);

        auto* emitter = new CPGameObject("smoke");
        emitter->SetKind(kRenderNodeParticles);
        emitter->SetParticleSystem(new CPParticleSystem());
        root->AddChild(emitter);

        CPGameObject copy("copy");
        copy.CopyFrom(root.get());
        EXPECT_EQ(Names(copy), (std::vector<std::string>{"root", "sprite", "light", "smoke"}));
    }
    EXPECT_EQ(ObjectRegistry::LiveCount(), before);
    EXPECT_EQ(log, (std::vector<std::string>{"deleted"})) << "the controller is deleted with its object";
}

TEST(GameObjectTree, ALevelOfDetailDestroyedFirstLeavesAnEmptyEntry)
{
    CPGameObject root("root");
    auto* lod = new CPGameObject("lod");
    root.AddLinkedObject(&root, 0);
    root.AddLinkedObject(lod, 30);
    delete lod;
    ASSERT_EQ(root.GetLinkedObjects().size(), 2u);
    EXPECT_EQ(root.GetLinkedObjects()[1].first.Get(), nullptr);
    EXPECT_EQ(root.GetLinkedObjects()[1].second, 30);
    root.SetPosition(VECTOR3(1, 2, 3)); // skips the empty entry
    root.UpdateTransform();
}

TEST(GameObjectTree, TheRenderTreeViewMatchesTheObject)
{
    CPGameObject root("root");
    root.SetKind(kRenderNodeMesh);
    auto* mesh = new CPRenderObject(&root);
    root.SetRenderNode(mesh);
    auto* lamp = new CPGameObject("lamp");
    lamp->SetKind(kRenderNodeLight);
    auto* light = new CPLight();
    lamp->SetLight(light);
    root.AddChild(lamp);
    root.AddLinkedObject(&root, 0);
    auto* lod = new CPGameObject("lod");
    root.AddLinkedObject(lod, 10);

    const IPRenderTreeNode& node = root;
    EXPECT_EQ(node.GetDrawable(), mesh);
    EXPECT_EQ(node.GetLightSource(), nullptr);
    ASSERT_EQ(node.GetChildNodeCount(), 1u);
    EXPECT_EQ(node.GetChildNode(0), lamp);
    EXPECT_EQ(node.GetChildNode(1), nullptr);
    EXPECT_EQ(lamp->GetLightSource(), light);
    EXPECT_EQ(lamp->GetDrawable(), nullptr);
    ASSERT_EQ(node.GetLinkedNodeCount(), 1u);
    EXPECT_EQ(node.GetLinkedNode(0), lod);
    EXPECT_EQ(node.GetLinkedNode(1), nullptr);

    // A kind that does not match the drawable shows no drawable.
    root.SetKind(kRenderNodeGroup);
    EXPECT_EQ(node.GetDrawable(), nullptr);
}
}
