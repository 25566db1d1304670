// The level quadtree: its shape by the setting quadlevels, where objects
// land (dividing lines and objects outside the root included), and which
// leaves a camera submits by frustum and view distance.
#include "scene/QuadTree.h"

#include <algorithm>
#include <memory>

#include "render/Camera.h"
#include "render/render_fixture.h"
#include "scene/GameObject.h"

using render_test::MakeTagged;
using render_test::RenderTest;

namespace
{
class QuadTreeTest : public RenderTest
{
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    void TearDown() override
    {
        // The objects delete their drawables; the block must not keep them.
        m_render->GetRootBlock()->Reset();
        m_objects.clear();
        quadlevels = m_savedLevels;
    }
    // A static mesh object at the position with a 2 x 2 x 2 bounds box; its
    // drawable's vertices carry x = tag.
    CPGameObject* Object(const VECTOR3& position, float tag)
    {
        auto object = std::make_unique<CPGameObject>("object");
        object->SetKind(kRenderNodeMesh);
        object->SetRenderNode(MakeTagged(Material(10).Get(), tag));
        object->SetPosition(position);
        object->SetObjectBox(CPBoundingBox(position, VECTOR3(1, 1, 1)));
        m_objects.push_back(std::move(object));
        return m_objects.back().get();
    }
    std::vector<CPGameObject*> Objects() const
    {
        std::vector<CPGameObject*> out;
        for (const auto& object : m_objects)
            out.push_back(object.get());
        return out;
    }
    // The tags of everything submitted to the root block so far.
    std::vector<float> SubmittedTags() const
    {
        std::vector<float> tags;
        for (CPIVBlock* block : m_render->GetRootBlock()->GetFrameBlocks())
            for (const auto& node : block->GetDynamicList())
                tags.push_back(static_cast<render_test::TestMesh*>(node.Get())->vertices[0].x);
        std::sort(tags.begin(), tags.end());
        return tags;
    }
    static int CountLeaves(const CPQuadTree& node)
    {
        if (node.IsLeaf())
            return 1;
        int n = 0;
        for (int i = 0; i < 4; ++i)
            n += node.GetChild(i) ? CountLeaves(*node.GetChild(i)) : 0;
        return n;
    }

    int m_savedLevels = quadlevels;
    std::vector<std::unique_ptr<CPGameObject>> m_objects;
};
}

TEST_F(QuadTreeTest, TheTreeHasFourToTheLevelsLeaves)
{
    struct Case {
        int levels;
        int leaves;
    } cases[] = {{0, 1}, {1, 4}, {2, 16}, {-3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        quadlevels = c.levels;
        CPQuadTree root;
        root.SetBounds(VECTOR3(0, 0, 0), VECTOR3(100, 100, 50));
        root.Build({}, 0);
        EXPECT_EQ(CountLeaves(root), c.leaves);
        // Empty leaves keep their quarters, so the root still covers the whole ground.
        EXPECT_EQ(root.GetBox()->min, VECTOR3(-100, -100, -50));
        EXPECT_EQ(root.GetBox()->max, VECTOR3(100, 100, 50));
    }
}

TEST_F(QuadTreeTest, ObjectsOnDividingLinesAndOutsideTheRootAreKept)
{
    quadlevels = 1;
    struct Case {
        VECTOR3 position;
        int quarter;
    } cases[] = {
        {{-50, -50, 0}, 0}, {{50, 50, 0}, 1},   {{50, -50, 0}, 2},     {{-50, 50, 0}, 3},
        {{0, 0, 0}, 1},     {{0, -50, 0}, 2},   {{-50, 0, 0}, 3},      {{500, -500, 0}, 2},
        {{-1000, 1000, 0}, 3}, {{50, 50, 900}, 1},
    };
    float tag = 0;
    for (const Case& c : cases)
        Object(c.position, ++tag);
    CPQuadTree root;
    root.SetBounds(VECTOR3(0, 0, 0), VECTOR3(100, 100, 50));
    root.Build(Objects(), 0);
    size_t kept = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& list = root.GetChild(cases[i].quarter)->GetTreeObjects();
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const auto& o) { return o.Get() == m_objects[i].get(); }));
    }
    for (int q = 0; q < 4; ++q)
        kept += root.GetChild(q)->GetTreeObjects().size();
    EXPECT_EQ(kept, std::size(cases));
    // A leaf's box is its objects' bounds; the root covers them all.
    const CPAxisBox& leaf = *root.GetChild(3)->GetBox();
    EXPECT_EQ(leaf.min, VECTOR3(-1001, -1, -1));
    EXPECT_EQ(root.GetBox()->max.z, 901.0f);
}

TEST_F(QuadTreeTest, OnlyLeavesInTheFrustumAndWithinTheDistanceAreSubmitted)
{
    quadlevels = 2;
    Object(VECTOR3(0, 0, 0), 1);       // on both dividing lines of the root
    Object(VECTOR3(0, 100, 0), 2);     // on a dividing line of a quarter
    Object(VECTOR3(0, 350, 0), 3);     // outside the root, in view
    Object(VECTOR3(0, -190, 0), 4);    // behind the camera
    Object(VECTOR3(190, -140, 0), 5);  // beside the camera, outside the view
    CPQuadTree root;
    root.SetBounds(VECTOR3(0, 0, 0), VECTOR3(200, 200, 100));
    root.Build(Objects(), 0);

    CPPerspectiveCamera camera;
    camera.SetLookAt(VECTOR3(0, -150, 0), VECTOR3(0, 0, 0), VECTOR3(0, 0, 1));
    camera.SetFieldOfView(ToRadian(60.0f));
    camera.SetNearPlane(1.0f);
    camera.SetFarPlane(1000.0f);
    camera.BuildFrustum();

    struct Case {
        int distanceSetting;
        std::vector<float> tags;
    } cases[] = {
        {1000, {1, 2, 3}},
        // The leaf of object 1 lies exactly 150 from the eye: not nearer.
        {150, {}},
        {151, {1}},
        // Squared as an integer this would wrap below zero.
        {50000, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distanceSetting);
        distance = c.distanceSetting;
        m_render->GetRootBlock()->Reset();
        const int before = m_render->GetSubmittedObjects();
        root.SubmitVisible(&camera);
        EXPECT_EQ(SubmittedTags(), c.tags);
        EXPECT_EQ(m_render->GetSubmittedObjects() - before, int(c.tags.size()));
    }
    m_render->GetRootBlock()->Reset();
    root.SubmitVisible(nullptr);
    EXPECT_TRUE(SubmittedTags().empty()) << "no camera, nothing to see";
}
