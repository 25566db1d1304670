#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "SceneTestHelpers.h"
#include "scene/GameObject.h"
#include "scene/LevelShadow.h"
#include "scene/RenderObject.h"

namespace
{
QUATERNION TurnAboutZ(float radians)
{
    QUATERNION q;
    const VECTOR3 z(0, 0, 1);
    QuaternionRotationAxis(&q, &z, radians);
    return q;
}

VECTOR3 WorldPosition(const CPGameObject& o)
{
    const MATRIX& w = o.GetWorldMatrix();
    return VECTOR3(w._41, w._42, w._43);
}

CPBoundingBox BoxAt(VECTOR3 centre, VECTOR3 half) { return CPBoundingBox(centre, half); }

TEST(GameObjectTransform, ThreeLevelsComposeLocalThenParent)
{
    CPGameObject root("root");
    auto* child = AddNew(root, "child");
    auto* grandchild = AddNew(*child, "grandchild");
    root.SetPosition(VECTOR3(10, 0, 0));
    root.SetOrientation(TurnAboutZ(MATH_PI / 2));
    child->SetPosition(VECTOR3(1, 0, 0));
    grandchild->SetPosition(VECTOR3(0, 1, 0));
    root.UpdateTransform();

    // (0, 1, 0) in the child is (1, 1, 0) in the root, turned to (-1, 1, 0).
    ExpectVectorNear(WorldPosition(*grandchild), VECTOR3(9, 1, 0));
    ExpectVectorNear(WorldPosition(*child), VECTOR3(10, 1, 0));
    ExpectMatrixNear(grandchild->GetParentMatrix(), child->GetWorldMatrix(), 0.0f);
    for (CPGameObject* o : {&root, child, grandchild}) {
        EXPECT_FALSE(o->IsDirty()) << o->GetName();
        EXPECT_TRUE(o->IsTransformChanged()) << o->GetName();
    }
}

TEST(GameObjectTransform, OnlyDirtyObjectsAreRecomputed)
{
    CPGameObject root("root");
    auto* child = new CPGameObject("child");
    root.AddChild(child);
    root.UpdateTransform();

    // A moved child under a clean parent waits for its own update.
    child->SetPosition(VECTOR3(0, 0, 5));
    EXPECT_FALSE(child->IsTransformChanged()) << "SetPosition clears the mark";
    root.UpdateTransform();
    ExpectVectorNear(WorldPosition(*child), VECTOR3(0, 0, 0));
    child->UpdateTransform();
    ExpectVectorNear(WorldPosition(*child), VECTOR3(0, 0, 5));

    // A moved parent recomputes every child, moved or not.
    root.SetPosition(VECTOR3(1, 0, 0));
    child->SetTransformChanged(0);
    root.UpdateTransform();
    ExpectVectorNear(WorldPosition(*child), VECTOR3(1, 0, 5));
    EXPECT_TRUE(child->IsTransformChanged());
}

TEST(GameObjectTransform, LinkedObjectsMoveOnlyWhenThereAreLevelsOfDetail)
{
    CPGameObject alone("alone");
    alone.AddLinkedObject(&alone, 0);
    alone.SetPosition(VECTOR3(3, 0, 0));
    ASSERT_EQ(alone.GetLinkedObjects().size(), 1u);

    CPGameObject root("root");
    auto* lod = new CPGameObject("lod");
    root.AddLinkedObject(&root, 0);
    root.AddLinkedObject(lod, 40);
    root.SetPosition(VECTOR3(3, 4, 5));
    root.SetOrientation(TurnAboutZ(1.0f));
    EXPECT_EQ(lod->GetPosition(), VECTOR3(3, 4, 5));
    EXPECT_EQ(lod->GetOrientation(), TurnAboutZ(1.0f));
    root.UpdateTransform();
    ExpectMatrixNear(lod->GetWorldMatrix(), root.GetWorldMatrix(), 0.0f);
}

TEST(GameObjectTransform, BoundsGatherChildrenButNotEmptyNodes)
{
    CPGameObject root("root");
    root.SetObjectBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1)));
    root.SetShadowCaster(0);
    auto* anchor = new CPGameObject("anchor"); // a dummy: no vertices, no box of its own
    anchor->SetPosition(VECTOR3(0.5f, 0, 0));
    root.AddChild(anchor);
    root.UpdateTransform();
    ExpectVectorNear(root.GetBoundsBox().min, VECTOR3(-1, -1, -1), 1e-3f);
    ExpectVectorNear(root.GetBoundsBox().max, VECTOR3(1, 1, 1), 1e-3f);
    EXPECT_EQ(root.GetPickBox().min, CPAxisBox::Empty().min) << "no part boxes anywhere";

    auto* wing = new CPGameObject("wing");
    wing->SetObjectBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1)));
    wing->AddPartBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(0.5f, 0.5f, 0.5f)));
    wing->SetPosition(VECTOR3(5, 0, 0));
    root.AddChild(wing);
    root.MarkDirty();
    root.UpdateTransform();
    ExpectVectorNear(root.GetBoundsBox().max, VECTOR3(6, 1, 1), 1e-3f);
    ExpectVectorNear(root.GetBoundsBox().centre, VECTOR3(2.5f, 0, 0), 1e-3f);
    ExpectVectorNear(root.GetPickBox().min, VECTOR3(4.5f, -0.5f, -0.5f), 1e-3f);
}

TEST(GameObjectTransform, ShadowCastersGrowByTheLevelShadowOnlyWhenALevelSetIt)
{
    struct Case {
        const char* what;
        bool level;
        uint8_t caster;
        VECTOR3 min, max;
    };
    const Case cases[] = {
        {"no level: the zero matrix grows nothing", false, 1, {99, 99, 99}, {101, 101, 101}},
        {"a level, not a caster", true, 0, {99, 99, 99}, {101, 101, 101}},
        // Straight down onto z = 0.5.
        {"a level and a caster", true, 1, {99, 99, 0.5f}, {101, 101, 101}},
    };
    for (const Case& c : cases) {
        if (c.level)
            SetLevelShadowLight(VECTOR3(0, 0, -1));
        CPGameObject object("object");
        object.SetObjectBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1)));
        object.SetShadowCaster(c.caster);
        object.SetPosition(VECTOR3(100, 100, 100));
        object.UpdateTransform();
        ClearLevelShadowMatrix();
        ExpectVectorNear(object.GetBoundsBox().min, c.min, 1e-3f);
        ExpectVectorNear(object.GetBoundsBox().max, c.max, 1e-3f);
        EXPECT_NEAR(object.GetBoundsBox().centre.z, (c.min.z + c.max.z) / 2, 1e-3f) << c.what;
    }
}

TEST(GameObjectTransform, AMeshObjectHandsItsWorldMatrixToItsNode)
{
    CPGameObject object("mesh");
    object.SetKind(kRenderNodeMesh);
    auto* mesh = new CPRenderObject(&object);
    object.SetRenderNode(mesh);
    object.SetPosition(VECTOR3(1, 2, 3));
    object.UpdateTransform();
    ExpectMatrixNear(*mesh->GetWorldMatrix(), Translation(1, 2, 3), 0.0f);
}

TEST(GameObjectTransform, FlagSettersReachWhatTheyShould)
{
    CPGameObject root("root");
    auto* child = new CPGameObject("child");
    auto* lod = new CPGameObject("lod");
    root.AddChild(child);
    root.AddLinkedObject(&root, 0);
    root.AddLinkedObject(lod, 10);

    root.SetStatic(0);
    EXPECT_FALSE(lod->IsStatic());
    EXPECT_TRUE(child->IsStatic()) << "static does not reach children";
    root.SetShadowCaster(0);
    EXPECT_FALSE(child->IsShadowCaster());
    EXPECT_FALSE(lod->IsShadowCaster());
    root.SetVisible(0);
    root.SetPickable(0);
    EXPECT_TRUE(child->IsVisible());
    EXPECT_TRUE(child->IsPickable());
}

// Picking: B (nearer the far end) comes first in child order, A is nearer the origin.
class GameObjectPick : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        root = std::make_unique<CPGameObject>("root");
        b = AddTarget("b", 10);
        a = AddTarget("a", 5);
        root->UpdateTransform();
    }
    CPGameObject* AddTarget(const char* name, float x)
    {
        auto* o = new CPGameObject(name);
        o->AddPartBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1)));
        o->SetPosition(VECTOR3(x, 0, 0));
        root->AddChild(o);
        return o;
    }
    RayQuery Ray(float length = 100)
    {
        RayQuery q;
        q.origin = VECTOR3(0, 0, 0);
        q.direction = VECTOR3(1, 0, 0);
        q.distance = length;
        return q;
    }

    std::unique_ptr<CPGameObject> root;
    CPGameObject* a = nullptr;
    CPGameObject* b = nullptr;
};

TEST_F(GameObjectPick, TheNearestPartBoxWins)
{
    RayQuery q = Ray();
    EXPECT_TRUE(root->IntersectRay(q));
    EXPECT_EQ(q.hitObject, a);
    EXPECT_FLOAT_EQ(q.distance, 4.0f);
    EXPECT_EQ(q.hitPlane, a->GetPartBoxes()[0].GetPlane(3)) << "the x- face";
    EXPECT_EQ(q.hitOwner, root.get()) << "no script anywhere: the root";
}

TEST_F(GameObjectPick, PickableExcludedAndLength)
{
    struct Case {
        const char* what;
        CPGameObject* unpickable;
        CPGameObject* excluded;
        float length;
        CPGameObject* expected;
    };
    const Case cases[] = {
        {"a not pickable", a, nullptr, 100, b},
        {"a excluded", nullptr, a, 100, b},
        {"the root not pickable: its subtree is skipped", root.get(), nullptr, 100, nullptr},
        {"root excluded", nullptr, root.get(), 100, nullptr},
        {"too short to reach a", nullptr, nullptr, 3.9f, nullptr},
    };
    for (const Case& c : cases) {
        for (CPGameObject* o : {root.get(), a, b})
            o->SetPickable(o != c.unpickable);
        RayQuery q = Ray(c.length);
        q.excluded = c.excluded;
        EXPECT_EQ(root->IntersectRay(q), c.expected != nullptr) << c.what;
        EXPECT_EQ(q.hitObject, c.expected) << c.what;
    }
}

TEST_F(GameObjectPick, TheHitOwnerIsTheNearestAncestorWithAScript)
{
    auto script = RunningScript();
    auto* part = new CPGameObject("part");
    part->AddPartBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(0.5f, 0.5f, 0.5f)));
    part->SetPosition(VECTOR3(-3, 0, 0)); // at x = 2 in the world
    a->AddChild(part);
    a->SetScript(script.get());
    root->MarkDirty();
    root->UpdateTransform();
    RayQuery q = Ray();
    ASSERT_TRUE(root->IntersectRay(q));
    EXPECT_EQ(q.hitObject, part);
    EXPECT_EQ(q.hitOwner, a);

    // A ray starting inside a part box hits at once, without a face.
    RayQuery inside = Ray();
    inside.origin = VECTOR3(2, 0, 0);
    inside.hitPlane = PLANE(9, 9, 9, 9);
    ASSERT_TRUE(part->IntersectRay(inside));
    EXPECT_EQ(inside.hitObject, part);
    EXPECT_EQ(inside.distance, 0.0f);
    EXPECT_EQ(inside.hitPlane, PLANE(9, 9, 9, 9));
}

// A level scales a model by baking the scale into its vertices; the boxes
// that bound those vertices must grow with them, or a scaled checkpoint
// would not hold the car that drives through what is drawn.
TEST(GameObjectTransform, BakedScaleReachesThePartAndObjectBoxes)
{
    CPGameObject object("checkpoint");
    object.AddPartBox(BoxAt(VECTOR3(1, 0, 0), VECTOR3(1, 1, 1)));
    object.SetObjectBox(BoxAt(VECTOR3(0, 0, 1), VECTOR3(1, 1, 1)));
    auto child = CPSmartPtr<CPGameObject>(new CPGameObject("flag"));
    child->AddPartBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(0.5f, 0.5f, 0.5f)));
    object.AddChild(child.Get());
    MATRIX scaling;
    MatrixScaling(&scaling, 2, 3, -4);
    object.BakeVertices(scaling);
    object.SetPosition(VECTOR3(10, 0, 0));
    object.UpdateTransform();

    const CPBoundingBox& part = object.GetPartBoxes()[0];
    EXPECT_FLOAT_EQ(part.GetCentre().x, 2);
    EXPECT_FLOAT_EQ(part.GetHalf().x, 2);
    EXPECT_FLOAT_EQ(part.GetHalf().y, 3);
    EXPECT_FLOAT_EQ(part.GetHalf().z, 4) << "a mirroring scale still gives a positive size";
    EXPECT_FLOAT_EQ(object.GetObjectBox().GetCentre().z, -4);
    EXPECT_FLOAT_EQ(child->GetPartBoxes()[0].GetHalf().y, 1.5f);
    // The pick box follows in the world: x from 10 to 14, y within 3, z within 4.
    EXPECT_TRUE(object.GetPickBox().Contains(VECTOR3(13.9f, 2.9f, 3.9f)));
    EXPECT_FALSE(object.GetPickBox().Contains(VECTOR3(14.1f, 0, 0)));
}

// A tree's boxes are those of its last update, whenever they are read: a
// part that moves on its own afterwards (a weapon turned to aim) shows in
// its own boxes at once and in the tree's at the tree's next update, as
// when every box was worked out during the update.
TEST(GameObjectTransform, APartThatMovesAfterItsTreeShowsInTheTreesBoxesAtTheTreesNextUpdate)
{
    struct Case {
        const char* what;
        bool handMoves; // else the arm, with the hand on it
        bool readBefore;
    } cases[] = {
        {"the arm, the tree's boxes not read before", false, false},
        {"the arm, the tree's boxes read before", false, true},
        {"the hand on the arm", true, false},
        {"the hand on the arm, the boxes read before", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPGameObject root("root");
        root.SetObjectBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1)));
        auto* arm = AddNew(root, "arm");
        arm->SetPosition(VECTOR3(3, 0, 0));
        auto* hand = AddNew(*arm, "hand");
        hand->SetObjectBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1)));
        hand->AddPartBox(BoxAt(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1)));
        root.SetShadowCaster(0);
        root.UpdateTransform();
        if (c.readBefore) {
            EXPECT_FLOAT_EQ(root.GetBoundsBox().max.x, 4);
            EXPECT_FLOAT_EQ(arm->GetPickBox().max.x, 4);
        }
        // It moves twice, each time updated alone.
        CPGameObject* moving = c.handMoves ? hand : arm;
        for (float x : {10.0f, 20.0f}) {
            moving->SetPosition(VECTOR3(c.handMoves ? x - 3 : x, 0, 0));
            moving->UpdateTransform();
        }
        EXPECT_FLOAT_EQ(hand->GetPickBox().max.x, 21) << "the moved part's own boxes follow it";
        EXPECT_FLOAT_EQ(hand->GetBoundsBox().min.x, 19);
        EXPECT_FLOAT_EQ(root.GetBoundsBox().max.x, 4) << "the tree's stay as its update left them";
        EXPECT_FLOAT_EQ(root.GetPickBox().max.x, 4);
        if (c.handMoves) {
            EXPECT_FLOAT_EQ(arm->GetPickBox().max.x, 4);
        }
        root.MarkDirty();
        root.UpdateTransform();
        EXPECT_FLOAT_EQ(root.GetBoundsBox().max.x, 21);
        EXPECT_FLOAT_EQ(root.GetPickBox().min.x, 19);
    }
}

// The loose boxes that let a test answer "no" without a tree's bounds or
// pick box must hold those boxes, in trees of any shape: turned, scaled and
// shifted part and object boxes, turns that are not of unit length, nested
// shadow casters under a slanting light.
TEST(GameObjectTransform, LooseBoxesHoldTheBoxesTheyStandFor)
{
    uint32_t state = 7;
    auto random = [&](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    };
    auto randomBox = [&]() {
        CPBoundingBox box(VECTOR3(random(-2, 2), random(-2, 2), random(-2, 2)),
                          VECTOR3(random(0, 2), random(0, 2), random(0, 0.5f)));
        MATRIX turn, scale, local;
        MatrixRotationYawPitchRoll(&turn, random(-3, 3), random(-3, 3), random(-3, 3));
        MatrixScaling(&scale, random(0.5f, 2), random(0.5f, 2), random(0.5f, 2));
        MatrixMultiply(&local, &scale, &turn);
        local._41 = random(-1, 1);
        local._42 = random(-1, 1);
        box.SetLocalMatrix(local);
        return box;
    };
    std::function<void(CPGameObject&, int)> grow = [&](CPGameObject& node, int depth) {
        node.SetObjectBox(randomBox());
        const int parts = int(random(0, 3));
        for (int i = 0; i < parts; ++i)
            node.AddPartBox(randomBox());
        node.SetPosition(VECTOR3(random(-5, 5), random(-5, 5), random(0, 3)));
        QUATERNION q(random(-1, 1), random(-1, 1), random(-1, 1), random(-1, 1));
        node.SetOrientation(q * random(0.5f, 1.5f) / std::max(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 0.1f));
        if (depth < 4)
            for (int i = int(random(0, 3)); i > 0; --i)
                grow(*AddNew(node, "part"), depth + 1);
    };
    std::function<void(CPGameObject&, std::vector<CPGameObject*>&)> walk = [&](CPGameObject& node,
                                                                               std::vector<CPGameObject*>& out) {
        out.push_back(&node);
        for (const auto& child : node.GetChildren())
            walk(*child, out);
    };
    for (int tree = 0; tree < 40; ++tree) {
        SCOPED_TRACE(testing::Message() << "tree " << tree);
        const bool light = tree % 2 == 0;
        if (light)
            SetLevelShadowLight(VECTOR3(random(-1, 1), random(-1, 1), -1));
        CPGameObject root("root");
        grow(root, 0);
        root.SetPosition(VECTOR3(random(-1000, 1000), random(-1000, 1000), random(0, 50)));
        std::vector<CPGameObject*> nodes;
        walk(root, nodes);
        for (CPGameObject* node : nodes)
            node->SetShadowCaster(random(0, 1) < 0.7f ? 1 : 0);
        root.UpdateTransform();
        for (int round = 0; round < 2; ++round) {
            // Loose boxes first: an exact one read works out its subtree's.
            std::vector<CPAxisBox> bounds(nodes.size()), picks(nodes.size());
            std::vector<bool> pickKnown(nodes.size());
            for (size_t i = 0; i < nodes.size(); ++i) {
                ASSERT_TRUE(nodes[i]->GetLooseBoundsBox(bounds[i])) << "node " << i;
                pickKnown[i] = nodes[i]->GetLoosePickBox(picks[i]);
            }
            for (size_t i = 0; i < nodes.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "node " << i << " round " << round);
                const CPAxisBox& exact = nodes[i]->GetBoundsBox();
                EXPECT_LE(bounds[i].min.x, exact.min.x);
                EXPECT_LE(bounds[i].min.y, exact.min.y);
                EXPECT_LE(bounds[i].min.z, exact.min.z);
                EXPECT_GE(bounds[i].max.x, exact.max.x);
                EXPECT_GE(bounds[i].max.y, exact.max.y);
                EXPECT_GE(bounds[i].max.z, exact.max.z);
                const CPAxisBox& pick = nodes[i]->GetPickBox();
                if (!pickKnown[i]) {
                    EXPECT_EQ(pick.min, CPAxisBox::Empty().min) << "no loose pick box only for no part boxes";
                    continue;
                }
                EXPECT_LE(picks[i].min.x, pick.min.x);
                EXPECT_LE(picks[i].min.y, pick.min.y);
                EXPECT_LE(picks[i].min.z, pick.min.z);
                EXPECT_GE(picks[i].max.x, pick.max.x);
                EXPECT_GE(picks[i].max.y, pick.max.y);
                EXPECT_GE(picks[i].max.z, pick.max.z);
            }
            EXPECT_FALSE(root.GetLooseBoundsBox(bounds[0])) << "worked out: no loose box";
            // The tree moves again.
            root.SetPosition(VECTOR3(random(-1000, 1000), random(-1000, 1000), random(0, 50)));
            root.UpdateTransform();
        }
        ClearLevelShadowMatrix();
    }
}
}
