// The level's spatial tree: what a node keeps, how it splits (axis order,
// the material-sum rule, the depth cap), which leaves and objects the
// frustum walk submits, with which level of detail and which of their parts,
// and the segment and sphere queries.
#include "race/LevelBranch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/Random.h"
#include "render/Camera.h"
#include "render/render_fixture.h"
#include "scene/GameObject.h"
#include "scene/Light.h"

using render_test::MakeTagged;
using render_test::RenderTest;

namespace
{
class LevelBranchTest : public RenderTest
{
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    void TearDown() override
    {
        // The objects delete their drawables; the block must not keep them.
        m_render->GetRootBlock()->Reset();
        m_objects.clear();
    }

    // A mesh object at the position with boxes of the half-size; its
    // drawable's vertices carry x = its tag (1, 2, ... in order of making).
    // Each extra material adds a child mesh drawn with it.
    CPGameObject* Object(const VECTOR3& position, const VECTOR3& half, int material, bool isStatic = true,
                         std::vector<int> extraMaterials = {})
    {
        auto object = std::make_unique<CPGameObject>("scenery");
        Dress(*object, half, material, float(m_objects.size() + 1));
        for (int extra : extraMaterials) {
            auto* child = new CPGameObject("part");
            Dress(*child, half, extra, 1000.0f + extra);
            object->AddChild(child);
        }
        object->SetPosition(position);
        object->SetStatic(isStatic ? 1 : 0);
        object->UpdateTransform();
        m_objects.push_back(std::move(object));
        return m_objects.back().get();
    }
    void Dress(CPGameObject& object, const VECTOR3& half, int material, float tag)
    {
        object.SetKind(kRenderNodeMesh);
        object.SetRenderNode(MakeTagged(Material(material).Get(), tag));
        object.SetObjectBox(CPBoundingBox(VECTOR3(0, 0, 0), half));
        object.AddPartBox(CPBoundingBox(VECTOR3(0, 0, 0), half));
    }
    CPGameObject* At(float x, float y, float z, int material = 1, std::vector<int> extra = {})
    {
        return Object(VECTOR3(x, y, z), VECTOR3(1, 1, 1), material, true, std::move(extra));
    }
    std::vector<CPGameObject*> Objects() const
    {
        std::vector<CPGameObject*> out;
        for (const auto& object : m_objects)
            out.push_back(object.get());
        return out;
    }
    static float TagOf(const CPGameObject* object)
    {
        return static_cast<render_test::TestMesh*>(object->GetRenderNode())->vertices[0].x;
    }
    // The tags of everything submitted to the root block so far.
    std::multiset<float> SubmittedTags() const
    {
        std::multiset<float> tags;
        for (CPIVBlock* block : m_render->GetRootBlock()->GetFrameBlocks())
            for (const auto& node : block->GetDynamicList())
                tags.insert(static_cast<render_test::TestMesh*>(node.Get())->vertices[0].x);
        return tags;
    }
    static std::vector<const CPGameObject*> Members(const CPLevelBranch& node)
    {
        std::vector<const CPGameObject*> out;
        for (const auto& object : node.GetObjects())
            out.push_back(object.Get());
        return out;
    }
    static void ForEachLeaf(const CPLevelBranch& node, const std::function<void(const CPLevelBranch&, int)>& fn,
                            int depth = 0)
    {
        if (node.IsLeaf()) {
            fn(node, depth);
            return;
        }
        ForEachLeaf(*node.GetFirstChild(), fn, depth + 1);
        ForEachLeaf(*node.GetSecondChild(), fn, depth + 1);
    }
    static CPPerspectiveCamera Camera(const VECTOR3& eye, const VECTOR3& target, float far = 1000.0f)
    {
        CPPerspectiveCamera camera;
        camera.SetLookAt(eye, target, VECTOR3(0, 0, 1));
        camera.SetFieldOfView(ToRadian(60.0f));
        camera.SetNearPlane(1.0f);
        camera.SetFarPlane(far);
        camera.BuildFrustum();
        return camera;
    }

    std::vector<std::unique_ptr<CPGameObject>> m_objects;
};
} // namespace

TEST_F(LevelBranchTest, ANodeKeepsItsBoundsListsAndDistinctMaterials)
{
    CPGameObject* a = At(-10, 0, 0, 1);
    CPGameObject* moving = Object(VECTOR3(5, 5, 5), VECTOR3(2, 2, 2), 2, false);
    CPGameObject* b = At(10, 0, 0, 1, {3});
    CPGameObject* shadowed = At(0, -20, 0, 4);
    shadowed->SetMaterial(Material(5));
    CPLevelBranch node;
    node.AddObject({a, nullptr, moving, b, shadowed});

    EXPECT_EQ(Members(node), (std::vector<const CPGameObject*>{a, moving, b, shadowed}));
    ASSERT_EQ(node.GetStaticObjects().size(), 3u);
    EXPECT_EQ(node.GetStaticObjects()[1].Get(), b);
    ASSERT_EQ(node.GetDynamicObjects().size(), 1u);
    EXPECT_EQ(node.GetDynamicObjects()[0].Get(), moving);
    EXPECT_EQ(node.GetBounds().min, VECTOR3(-11, -21, -1));
    EXPECT_EQ(node.GetBounds().max, VECTOR3(11, 7, 7));
    // 1 (a and b), 3 (b's child), 4 and its shadow material 5; the moving
    // object's material does not count.
    EXPECT_EQ(node.GetMaterialCount(), 4u);
    EXPECT_TRUE(node.IsLeaf());

    CPLevelBranch empty;
    empty.AddObject({});
    empty.Split(0);
    EXPECT_TRUE(empty.IsLeaf());
    EXPECT_EQ(empty.GetMaterialCount(), 0u);
    RayQuery query;
    query.direction = VECTOR3(1, 0, 0);
    query.distance = 100;
    EXPECT_FALSE(empty.IntersectSegment(query));
}

TEST_F(LevelBranchTest, SplitTakesXFirstAndAnotherAxisOnlyForFewerMaterials)
{
    struct Object4 {
        VECTOR3 position;
        int material;
        std::vector<int> extra;
    };
    struct Case {
        const char* what;
        std::vector<Object4> objects;
        // The objects (by index) of the root's first child; empty: a leaf.
        std::vector<size_t> first;
    } cases[] = {
        {"one object", {{{0, 0, 0}, 1, {}}}, {}},
        {"centres that coincide", {{{3, 3, 3}, 1, {}}, {{3, 3, 3}, 2, {}}, {{3, 3, 3}, 3, {}}}, {}},
        {"apart along x only", {{{-5, 0, 0}, 1, {}}, {{5, 0, 0}, 2, {}}}, {1}},
        {"apart along y only", {{{0, -5, 0}, 1, {}}, {{0, 5, 0}, 1, {}}}, {1}},
        // x halves need 3 + 2 materials, y halves 1 + 2.
        {"y needs fewer",
         {{{-10, -10, 0}, 1, {}}, {{10, -10, 0}, 1, {}}, {{-10, 10, 0}, 2, {}}, {{10, 10, 0}, 2, {3}}},
         {2, 3}},
        {"x and y need as many", {{{-10, -10, 0}, 1, {}}, {{10, -10, 0}, 1, {}}, {{-10, 10, 0}, 1, {}}, {{10, 10, 0}, 1, {}}},
         {1, 3}},
        {"y needs more", {{{-10, -10, 0}, 1, {}}, {{10, -10, 0}, 2, {}}, {{-10, 10, 0}, 1, {}}, {{10, 10, 0}, 2, {}}},
         {1, 3}},
        {"z needs fewer", {{{-10, 0, -10}, 1, {}}, {{10, 0, -10}, 1, {}}, {{-10, 0, 10}, 2, {}}, {{10, 0, 10}, 2, {}}},
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_objects.clear();
        for (const Object4& o : c.objects)
            At(o.position.x, o.position.y, o.position.z, o.material, o.extra);
        CPLevelBranch root;
        root.AddObject(Objects());
        root.Split(0);
        if (c.first.empty()) {
            EXPECT_TRUE(root.IsLeaf());
            continue;
        }
        ASSERT_FALSE(root.IsLeaf());
        std::vector<const CPGameObject*> expected, rest;
        for (size_t i = 0; i < m_objects.size(); ++i)
            (std::count(c.first.begin(), c.first.end(), i) ? expected : rest).push_back(m_objects[i].get());
        EXPECT_EQ(Members(*root.GetFirstChild()), expected);
        EXPECT_EQ(Members(*root.GetSecondChild()), rest);
        // The root keeps its own lists.
        EXPECT_EQ(root.GetObjects().size(), m_objects.size());
    }
}

TEST_F(LevelBranchTest, ATreeOfEverHalvingCentresStopsAtTheDepthCap)
{
    // Each split cuts off only the farthest object: without the cap the
    // tree would be 99 deep.
    for (int i = 0; i < 100; ++i)
        At(std::pow(2.1f, float(i)), 0, 0);
    CPLevelBranch root;
    root.AddObject(Objects());
    root.Split(0);
    int deepest = 0;
    size_t held = 0;
    ForEachLeaf(root, [&](const CPLevelBranch& leaf, int depth) {
        deepest = std::max(deepest, depth);
        held += leaf.GetObjects().size();
    });
    EXPECT_EQ(deepest, CPLevelBranch::kMaxDepth);
    EXPECT_EQ(held, m_objects.size());
}

TEST_F(LevelBranchTest, TheFrustumWalkSubmitsWhatABruteForceLookAtEveryObjectFinds)
{
    SeedRand(7);
    const auto random = [](float lo, float hi) { return lo + (hi - lo) * float(Rand()) / 32767.0f; };
    for (int i = 0; i < 500; ++i) {
        const VECTOR3 position(random(-500, 500), random(-500, 500), random(0, 20));
        const VECTOR3 half(random(0.5f, 6), random(0.5f, 6), random(0.5f, 6));
        Object(position, half, 1 + Rand() % 4, Rand() % 3 != 0);
    }
    CPLevelBranch root;
    root.AddObject(Objects());
    root.Split(0);

    size_t everSeen = 0;
    for (int view = 0; view < 13; ++view) {
        SCOPED_TRACE(view);
        const VECTOR3 eye(random(-400, 400), random(-400, 400), random(2, 30));
        const VECTOR3 target(random(-500, 500), random(-500, 500), 0);
        // The last view takes in the whole level from high above.
        const bool whole = view == 12;
        const CPPerspectiveCamera camera =
            whole ? Camera(VECTOR3(0, -1, 2000), VECTOR3(0, 0, 0), 5000.0f) : Camera(eye, target, 350.0f);

        // The leaves: exactly those whose own box the frustum sees.
        std::vector<const CPLevelBranch*> walked, expectedLeaves;
        root.FindVisibleLeaves(&camera, walked);
        ForEachLeaf(root, [&](const CPLevelBranch& leaf, int) {
            if (IsBoxInFrustum(&camera, leaf.GetBounds().min, leaf.GetBounds().max))
                expectedLeaves.push_back(&leaf);
        });
        EXPECT_EQ(walked, expectedLeaves);

        m_render->GetRootBlock()->Reset();
        const int counted = m_render->GetSubmittedObjects();
        root.CollectVisible(&camera);
        const std::multiset<float> submitted = SubmittedTags();
        std::multiset<float> inLeaves;
        for (const CPLevelBranch* leaf : expectedLeaves)
            for (const auto& object : leaf->GetObjects())
                inLeaves.insert(TagOf(object.Get()));
        EXPECT_EQ(submitted, inLeaves);
        EXPECT_EQ(m_render->GetSubmittedObjects() - counted, int(inLeaves.size()));

        // No object the camera sees is lost.
        size_t seen = 0;
        for (const auto& object : m_objects) {
            const CPAxisBox& box = object->GetBoundsBox();
            if (IsBoxInFrustum(&camera, box.min, box.max)) {
                ++seen;
                EXPECT_EQ(submitted.count(TagOf(object.get())), 1u);
            }
        }
        EXPECT_LE(seen, submitted.size());
        if (whole)
            EXPECT_EQ(submitted.size(), m_objects.size());
        else
            EXPECT_LT(submitted.size(), m_objects.size() / 2); // the walk really culls
        everSeen += seen;
    }
    EXPECT_GT(everSeen, 0u);
}

TEST_F(LevelBranchTest, StaticObjectsAreDrawnAtTheirLevelOfDetailWithinTheViewDistance)
{
    distance = 200;
    CPGameObject* detailed = At(0, 0, 0, 1);
    auto* far = new CPGameObject("far");
    Dress(*far, VECTOR3(1, 1, 1), 2, 77.0f);
    detailed->AddLinkedObject(far, 50);
    CPGameObject* plain = At(0, 0, 0, 3);
    CPGameObject* moving = Object(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1), 4, false);
    moving->AddLinkedObject(new CPGameObject("unused"), 50);
    CPLevelBranch root;
    root.AddObject(Objects());

    struct Case {
        float eyeDistance;
        std::multiset<float> tags;
    } cases[] = {
        {40, {TagOf(detailed), TagOf(plain), TagOf(moving)}},
        {60, {77.0f, TagOf(plain), TagOf(moving)}},
        {250, {TagOf(plain), TagOf(moving)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eyeDistance);
        m_render->GetRootBlock()->Reset();
        const CPPerspectiveCamera camera = Camera(VECTOR3(0, -c.eyeDistance, 0), VECTOR3(0, 0, 0));
        root.CollectVisible(&camera);
        EXPECT_EQ(SubmittedTags(), c.tags);
    }
}

TEST_F(LevelBranchTest, PartsOfAnObjectOutOfTheFrustumAreLeftOutButTheirLightsAreNot)
{
    // One object with parts far apart, as the level's model holds the
    // ground's tiles: one ahead of the eye, one behind it with a lamp.
    CPGameObject* model = At(0, 50, 0, 1);
    auto part = [&](float y, int material) {
        auto* child = new CPGameObject("part");
        Dress(*child, VECTOR3(1, 1, 1), material, 1000.0f + float(material));
        child->SetPosition(VECTOR3(0, y, 0));
        model->AddChild(child);
        return child;
    };
    part(10, 2);
    CPGameObject* behind = part(-110, 3);
    auto* lamp = new CPGameObject("lamp");
    lamp->SetKind(kRenderNodeLight);
    lamp->SetLight(new CPLight());
    behind->AddChild(lamp);
    model->MarkDirty();
    model->UpdateTransform();
    CPLevelBranch root;
    root.AddObject(Objects());

    const CPPerspectiveCamera ahead = Camera(VECTOR3(0, 0, 2), VECTOR3(0, 100, 0), 200.0f);
    struct Case {
        const char* what;
        const CPPerspectiveCamera* camera;
        std::multiset<float> tags;
    } cases[] = {
        {"looking ahead", &ahead, {TagOf(model), 1002.0f}},
        {"no camera: everything", nullptr, {TagOf(model), 1002.0f, 1003.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_render->GetRootBlock()->Reset();
        m_render->ClearLights();
        root.CollectVisible(c.camera);
        EXPECT_EQ(SubmittedTags(), c.tags);
        EXPECT_EQ(m_render->GetLightCount(), 1) << "the lamp may light what is seen";
    }
}

TEST_F(LevelBranchTest, SegmentQueriesTryBothChildrenSoTheNearestHitWins)
{
    CPGameObject* left = At(-10, 0, 0);
    CPGameObject* right = At(10, 0, 0);
    CPLevelBranch root;
    root.AddObject(Objects());
    root.Split(0);
    ASSERT_FALSE(root.IsLeaf());
    ASSERT_EQ(Members(*root.GetFirstChild()), std::vector<const CPGameObject*>{right});
    struct Case {
        const char* what;
        VECTOR3 origin, direction;
        float length;
        CPGameObject* hit;
    } cases[] = {
        // The right object lies in the first child, the left one, nearer, in the second.
        {"from the left", {-30, 0, 0}, {1, 0, 0}, 100, left},
        {"from the right", {30, 0, 0}, {-1, 0, 0}, 100, right},
        {"too short", {-30, 0, 0}, {1, 0, 0}, 15, nullptr},
        {"above everything", {-30, 0, 5}, {1, 0, 0}, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RayQuery query;
        query.origin = c.origin;
        query.direction = c.direction;
        query.distance = c.length;
        EXPECT_EQ(root.IntersectSegment(query), c.hit != nullptr);
        EXPECT_EQ(query.hitObject, c.hit);
    }
}

TEST_F(LevelBranchTest, SphereQueriesFindTheObjectsABruteForceLookFinds)
{
    SeedRand(3);
    for (int i = 0; i < 200; ++i)
        At(float(Rand() % 400) - 200, float(Rand() % 400) - 200, float(Rand() % 10));
    CPLevelBranch root;
    root.AddObject(Objects());
    root.Split(0);
    struct Case {
        VECTOR3 centre;
        float radius;
    } cases[] = {{{0, 0, 0}, 30}, {{150, -120, 5}, 60}, {{0, 0, 500}, 10}, {{-300, 0, 0}, 99}};
    for (const Case& c : cases) {
        std::vector<CPSmartPtr<CPGameObject>> found;
        root.CollectInSphere(c.centre, c.radius, found);
        std::set<const CPGameObject*> got, expected;
        for (const auto& object : found)
            got.insert(object.Get());
        for (const auto& object : m_objects)
            if (object->GetPickBox().IntersectsSphere(c.centre, c.radius) ||
                object->GetBoundsBox().IntersectsSphere(c.centre, c.radius))
                expected.insert(object.get());
        EXPECT_EQ(found.size(), got.size()); // none twice
        EXPECT_EQ(got, expected);
    }
}

TEST_F(LevelBranchTest, StoppingDeactivatesTheDynamicObjectsOnly)
{
    CPGameObject* still = At(0, 0, 0);
    CPGameObject* moving = Object(VECTOR3(10, 0, 0), VECTOR3(1, 1, 1), 1, false);
    still->Activate(100);
    moving->Activate(100);
    CPLevelBranch root;
    root.AddObject(Objects());
    root.Split(0);
    root.DeactivateObjects();
    EXPECT_TRUE(still->IsActive());
    EXPECT_FALSE(moving->IsActive());
}
