// Render blocks and the vertex-buffer ring on the recording device: what a
// submitted tree draws, how the ring's pairs are used and shared out, which
// drawables are refused, own-buffer nodes, lights, and device loss.
#include "render/render_fixture.h"

#include <cstring>
#include <functional>
#include <map>

using render_test::LogLines;
using render_test::MakeTagged;
using render_test::RenderTest;
using render_test::TestLight;
using render_test::TestMesh;
using render_test::TestTreeNode;

namespace
{
class RenderBlockTest : public RenderTest
{
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    void Frame()
    {
        ++g_FrameCount;
        m_render->Update();
    }
    CPRenderBlock* Root() const { return m_render->GetRootBlock(); }
    CPIVertexBuffer* Ring() const { return Root()->GetRing(); }
    // A tree node the test keeps.
    TestTreeNode* Node(int32_t kind, TestMesh* drawable = nullptr)
    {
        m_nodes.push_back(std::make_unique<TestTreeNode>(kind, drawable));
        return m_nodes.back().get();
    }
    // A drawable of the material of pass kKeyed + key: passes after the
    // capture point are drawn in key order, opaque or not.
    TestMesh* Tagged(int key, float tag, int triangles = 1)
    {
        return Keep(MakeTagged(Material(kKeyed + key).Get(), tag, triangles));
    }
    static constexpr int kKeyed = 130;
    // The tags of the vertices one draw read, in order.
    static std::vector<float> VertexTags(const GfxTraceEntry& draw)
    {
        std::vector<float> tags;
        for (uint32_t v = 0; v < draw.vertices.size() / sizeof(CPVertex); ++v)
            tags.push_back(draw.VertexFloat(v, 0));
        return tags;
    }
    std::vector<const GfxTraceEntry*> Draws() const { return Device()->FindCalls(GfxCall::DrawIndexedPrimitive); }

    std::vector<std::unique_ptr<TestTreeNode>> m_nodes;
};
}

TEST_F(RenderBlockTest, ASubmittedTreeDrawsItsVisibleDrawablesOnly)
{
    // Each drawable has a material of its own (keys in tag order), so every
    // drawn node is one draw and the draws come in tag order.
    TestTreeNode* root = Node(kRenderNodeMesh, Tagged(1, 1));
    TestTreeNode* hidden = Node(kRenderNodeMesh, Tagged(2, 2));
    hidden->visible = false;
    hidden->children = {Node(kRenderNodeMesh, Tagged(3, 3))};
    TestTreeNode* group = Node(kRenderNodeGroup, Tagged(4, 4));
    group->children = {Node(kRenderNodeMesh, Tagged(5, 5))};
    root->children = {hidden, group, Node(kRenderNodeParticles, Tagged(6, 6)), Node(kRenderNodeSprite, Tagged(7, 7)),
                      Node(kRenderNodeAnimated, Tagged(8, 8)), Node(kRenderNodeMesh, nullptr)};

    struct Case {
        const char* name;
        bool rootVisible;
        std::vector<float> tags;
    } cases[] = {
        {"visible root", true, {1, 5, 7, 8}},
        {"hidden root hides its subtree", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->visible = c.rootVisible;
        Root()->SubmitRenderTree(root);
        Device()->ClearTrace();
        Frame();
        EXPECT_EQ(DrawTags(), c.tags);
    }

    // A node submitted twice is listed and drawn twice.
    TestMesh* twice = Tagged(9, 9);
    Root()->AddRenderObject(twice);
    Root()->AddRenderObject(twice);
    ASSERT_EQ(Root()->GetFrameBlockCount(), 1u);
    EXPECT_EQ(Root()->GetFrameBlocks()[0]->GetDynamicList().size(), 2u);
    Device()->ClearTrace();
    Frame();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0]->args[1], 2u) << "two triangles";
    EXPECT_EQ(twice->writes, 2);
}

TEST_F(RenderBlockTest, AStaticBlockTakesAndAppendsStaticObjectsOnly)
{
    CPRenderBlock block;
    ASSERT_TRUE(block.CreateBuffers(true, 2, 1000, 3000));
    ASSERT_TRUE(block.IsStatic());
    TestMesh* rootMesh = Tagged(1, 1);
    TestMesh* movingMesh = Tagged(1, 2);
    TestMesh* underMoving = Tagged(1, 3);
    TestMesh* linkedMesh = Tagged(1, 4);
    TestMesh* hiddenMesh = Tagged(1, 5);
    TestMesh* spriteMesh = Tagged(1, 6);
    TestTreeNode* root = Node(kRenderNodeMesh, rootMesh);
    TestTreeNode* moving = Node(kRenderNodeMesh, movingMesh);
    TestTreeNode* under = Node(kRenderNodeMesh, underMoving);
    TestTreeNode* linked = Node(kRenderNodeMesh, linkedMesh);
    TestTreeNode* hidden = Node(kRenderNodeMesh, hiddenMesh);
    TestTreeNode* sprite = Node(kRenderNodeSprite, spriteMesh);
    for (TestTreeNode* n : {root, under, linked, hidden, sprite})
        n->isStatic = true;
    hidden->visible = false;
    moving->children = {under};
    root->children = {moving, hidden, sprite};
    root->linked = {linked, nullptr};

    // Submitted: the non-static object is skipped with its subtree.
    block.SubmitRenderTree(root);
    ASSERT_EQ(block.GetFrameBlockCount(), 1u);
    std::vector<IPRenderNode*> listed;
    for (const auto& node : block.GetFrameBlocks()[0]->GetDynamicList())
        listed.push_back(node.Get());
    EXPECT_EQ(listed, (std::vector<IPRenderNode*>{rootMesh, spriteMesh}));
    block.Reset();

    // Appended once: visible static meshes of the tree and its linked
    // objects, whatever their parent is; a second append refuses them.
    ASSERT_TRUE(block.GetRing()->Lock(0, 0, true, -1));
    block.AddStaticTree(root);
    block.AddStaticTree(root);
    block.GetRing()->Unlock(true);
    const std::map<const TestMesh*, int> expected = {{rootMesh, 1}, {movingMesh, 0}, {underMoving, 1},
                                                     {linkedMesh, 1}, {hiddenMesh, 0}, {spriteMesh, 0}};
    for (const auto& [mesh, writes] : expected)
        EXPECT_EQ(mesh->writes, writes) << mesh->vertices[0].x;

    // The renderer's own block is dynamic: it appends nothing.
    Root()->AddStaticTree(root);
    EXPECT_EQ(rootMesh->writes, 1);
    EXPECT_EQ(m_render->GetStaticBlock(), nullptr);
}

TEST_F(RenderBlockTest, EveryFrameFillsTheNextPairOfTheRing)
{
    struct Case {
        int staticSetting;
        int pairs;
    } cases[] = {{0, 4}, {1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.staticSetting);
        static_ = c.staticSetting;
        ASSERT_TRUE(Restart());
        ASSERT_NE(Ring(), nullptr);
        EXPECT_EQ(Ring()->GetRingSize(), c.pairs);
        EXPECT_FALSE(Ring()->IsStatic()) << "the root ring is dynamic either way";
        std::vector<int> slots;
        for (int frame = 0; frame <= c.pairs; ++frame) {
            Submit(Material(10).Get(), float(frame));
            Device()->ClearTrace();
            Frame();
            ASSERT_EQ(Draws().size(), 1u);
            slots.push_back(RingSlotOf(*Draws()[0]));
        }
        for (int frame = 0; frame < c.pairs; ++frame)
            EXPECT_EQ(slots[size_t(frame)], frame) << frame;
        EXPECT_EQ(slots.back(), slots.front()) << "the frame after the last pair reuses the first";
    }
}

TEST_F(RenderBlockTest, OnlyWhatTheFrameWritesIsLockedAndUploaded)
{
    Submit(Material(10).Get(), 1.0f, 2);
    Submit(Material(11).Get(), 2.0f, 1);
    const int slot = Ring()->GetCurrentSlot();
    Frame();
    uint32_t begin = 0, end = 0;
    bool discarded = false;
    ASSERT_TRUE(Ring()->GetVertexBuffer(slot)->TakeDirtyRange(begin, end, discarded));
    EXPECT_TRUE(discarded);
    EXPECT_EQ(begin, 0u);
    EXPECT_EQ(end, 9u * sizeof(CPVertex));
    ASSERT_TRUE(Ring()->GetIndexBuffer(slot)->TakeDirtyRange(begin, end, discarded));
    EXPECT_EQ(end, 9u * 2u);
}

TEST_F(RenderBlockTest, GeometryBeyondAPairIsDrawnWholeFromTheNextPair)
{
    // 40002 vertices each: two of them never share a pair.
    constexpr int kTriangles = 13334;
    constexpr uint32_t kVertices = kTriangles * 3;
    struct Case {
        const char* name;
        std::vector<int> keys;  // one big node per entry, of that material
        size_t draws;
        bool ringFull;
    } cases[] = {
        {"two materials: the second block starts a new pair", {10, 11}, 2, false},
        {"one material: the block goes on in the next pair", {10, 10}, 2, false},
        {"more than the ring holds in one frame: the rest is dropped", {10, 11, 12, 13, 14}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        float tag = 0.0f;
        for (int key : c.keys)
            Root()->AddRenderObject(Tagged(key, ++tag, kTriangles));
        Device()->ClearTrace();
        Frame();
        auto draws = Draws();
        ASSERT_EQ(draws.size(), c.draws);
        std::vector<int> slots;
        for (size_t i = 0; i < draws.size(); ++i) {
            // Each draw reads exactly its own node from the start of a pair.
            EXPECT_EQ(draws[i]->args[1], uint32_t(kTriangles));
            EXPECT_EQ(draws[i]->args[3], 0u) << "first vertex";
            EXPECT_EQ(draws[i]->args[4], kVertices);
            EXPECT_EQ(draws[i]->args[5], 0u) << "first index";
            const std::vector<float> tags = VertexTags(*draws[i]);
            EXPECT_EQ(tags, std::vector<float>(kVertices, float(i + 1)));
            slots.push_back(RingSlotOf(*draws[i]));
        }
        for (size_t i = 1; i < slots.size(); ++i)
            EXPECT_EQ(slots[i], (slots[i - 1] + 1) % 4);
        EXPECT_EQ(log.Count("pairs are full"), c.ringFull ? 1u : 0u);
    }
}

TEST_F(RenderBlockTest, ThePairAfterASwitchHoldsEverythingStillToCome)
{
    // One material: 40002 vertices, a drawable with vertices and no indices
    // (it draws nothing), 40002 more, then 20001: the second pair must take
    // both of the last two.
    Root()->AddRenderObject(Tagged(10, 1, 13334));
    TestMesh* verticesOnly = Tagged(10, 2, 3334);
    verticesOnly->indices.clear();
    Root()->AddRenderObject(verticesOnly);
    Root()->AddRenderObject(Tagged(10, 3, 13334));
    Root()->AddRenderObject(Tagged(10, 4, 6667));
    Device()->ClearTrace();
    Frame();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->args[4], 40002u);
    EXPECT_EQ(draws[1]->args[4], 60003u);
    EXPECT_EQ(draws[1]->args[1], 13334u + 6667u);
    EXPECT_EQ(verticesOnly->writes, 0);
}

TEST_F(RenderBlockTest, ADrawableThatMisreportsItsGeometryIsRefusedForTheFrame)
{
    struct Case {
        const char* name;
        std::function<void(TestMesh&)> spoil;
        const char* logged;
        int writes;
    } cases[] = {
        {"reports more vertices than it writes", [](TestMesh& m) { m.reportedVertices = 5; }, "fewer vertices", 1},
        {"reports more indices than it writes", [](TestMesh& m) { m.reportedIndices = 6; }, "fewer indices", 1},
        {"indices past its vertices", [](TestMesh& m) { m.indices = {0, 1, 3}; }, "outside its own vertices", 1},
        {"index below its base", [](TestMesh& m) { m.indices = {0, 1, uint16_t(0xFFFD)}; }, "outside", 1},
        {"no triangle list", [](TestMesh& m) { m.indices = {0, 1}; }, "no triangle list", 0},
        {"negative vertex count", [](TestMesh& m) { m.reportedVertices = -3; }, "no triangle list", 0},
        {"larger than a pair", [](TestMesh& m) { m.reportedVertices = 70000; }, "larger than a whole", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        TestMesh* bad = Tagged(10, 2);
        c.spoil(*bad);
        Root()->AddRenderObject(Tagged(10, 1));
        Root()->AddRenderObject(bad);
        Root()->AddRenderObject(Tagged(10, 3));
        Device()->ClearTrace();
        Frame();
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(VertexTags(*Draws()[0]), (std::vector<float>{1, 1, 1, 3, 3, 3}));
        EXPECT_EQ(Draws()[0]->indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(log.Count(c.logged), 1u);
        EXPECT_EQ(log.Count("not drawn this frame"), 1u);
        EXPECT_EQ(bad->writes, c.writes);
    }
}

TEST_F(RenderBlockTest, OwnBufferNodesAreDrawnByBufferWithTheirWorld)
{
    std::vector<CPVertex> vertices(3);
    std::vector<uint16_t> indices = {0, 1, 2};
    CPNamedBuffers* wheel = m_render->GetNamedBuffers("wheel", vertices.data(), indices.data(), 3, 3);
    CPNamedBuffers* door = m_render->GetNamedBuffers("door", vertices.data(), indices.data(), 3, 3);
    std::vector<MATRIX> worlds(3);
    std::vector<CPNamedBuffers*> records = {wheel, door, wheel};
    for (size_t i = 0; i < records.size(); ++i) {
        MatrixTranslation(&worlds[i], float(i + 1), 0.0f, 0.0f);
        TestMesh* node = Keep(new TestMesh(Material(30).Get(), {}, {}));
        node->named = records[i];
        node->world = worlds[i];
        Root()->AddRenderObject(node);
    }
    Device()->ClearTrace();
    Frame();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    // Nodes sharing a buffer pair follow each other.
    const std::vector<std::pair<CPNamedBuffers*, size_t>> order = {{wheel, 0}, {wheel, 2}, {door, 1}};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(draws[i]->state->streamSource, order[i].first->vertexBuffer) << i;
        EXPECT_EQ(draws[i]->state->world, worlds[order[i].second]) << i;
    }
    EXPECT_EQ(Device()->FindCalls(GfxCall::SetStreamSource).size(), 2u) << "bound once per buffer pair";
    for (CPIVBlock* block : Root()->GetFrameBlocks())
        EXPECT_TRUE(block->GetOwnBufferNodes().empty());
}

// A drawable deleted after it was submitted (a script stopped the level in
// the same pass) leaves every list that held it: the frame draws the others
// and never reads it.
TEST_F(RenderBlockTest, ADrawableDeletedAfterItWasSubmittedIsNotDrawn)
{
    std::vector<CPVertex> vertices(3);
    std::vector<uint16_t> indices = {0, 1, 2};
    CPNamedBuffers* wheel = m_render->GetNamedBuffers("wheel", vertices.data(), indices.data(), 3, 3);
    struct Case {
        const char* what;
        bool ownBuffers;
        int submissions;
    } cases[] = {
        {"written into the ring", false, 1},
        {"submitted twice", false, 2},
        {"drawn from its own buffers", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Submit(Material(kKeyed + 40).Get(), 1.0f);
        auto* doomed = MakeTagged(Material(kKeyed + 40).Get(), 2.0f);
        if (c.ownBuffers)
            doomed->named = wheel;
        for (int i = 0; i < c.submissions; ++i)
            Root()->AddRenderObject(doomed);
        Submit(Material(kKeyed + 41).Get(), 3.0f);
        delete doomed;
        for (CPIVBlock* block : Root()->GetFrameBlocks())
            for (const auto& node : block->GetDynamicList())
                EXPECT_NE(node.Get(), static_cast<IPRenderNode*>(doomed));
        Device()->ClearTrace();
        Frame();
        EXPECT_EQ(DrawTags(), (std::vector<float>{1, 3}));
    }
    // Deleted once the frame is over, it is no longer listed anywhere.
    auto* drawn = MakeTagged(Material(40).Get(), 4.0f);
    Root()->AddRenderObject(drawn);
    Frame();
    delete drawn;
    Device()->ClearTrace();
    Frame();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(RenderBlockTest, LightNodesGoToTheLightQueueAndDrawNothing)
{
    std::vector<TestLight> lights(CPRender::kMaxLights + 1);
    TestTreeNode* root = Node(kRenderNodeGroup);
    for (TestLight& light : lights) {
        TestTreeNode* node = Node(kRenderNodeLight);
        node->light = &light;
        root->children.push_back(node);
    }
    root->children.push_back(Node(kRenderNodeLight));  // a light node without a light
    Root()->SubmitRenderTree(root);
    EXPECT_EQ(m_render->GetLightCount(), CPRender::kMaxLights);
    EXPECT_EQ(lights[0].calls, 1);
    EXPECT_EQ(Root()->GetFrameBlockCount(), 0u);
    Device()->ClearTrace();
    Frame();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(m_render->GetLightCount(), 0) << "the frame empties the queue";
}

TEST_F(RenderBlockTest, TheRingAcrossDeviceLossAndReset)
{
    Submit(Material(10).Get(), 1.0f);
    Frame();
    ASSERT_EQ(Ring()->GetVertexCount(), 0) << "the frame's end zeroes the counts";

    // Filled while the device is lost: nothing written, nothing drawn.
    const int slot = Ring()->GetCurrentSlot();
    GfxVertexBuffer* before = Ring()->GetVertexBuffer(slot);
    const std::vector<uint8_t> contents(before->GetData(), before->GetData() + before->GetLength());
    Device()->SimulateDeviceLoss(false);
    TestMesh* lost = Submit(Material(10).Get(), 2.0f);
    Device()->ClearTrace();
    Frame();
    EXPECT_EQ(lost->writes, 0);
    EXPECT_TRUE(Device()->FindDraws().empty());
    EXPECT_EQ(std::memcmp(before->GetData(), contents.data(), contents.size()), 0);

    // A reset refused while another default-pool object lives: the ring
    // stays released and the frames write and draw nothing.
    GfxVertexBuffer* blocker = nullptr;
    ASSERT_EQ(Device()->CreateVertexBuffer(48, 0, GFXFVF_SCENEVERTEX, GFXPOOL_DEFAULT, &blocker, nullptr), S_OK);
    Device()->AllowReset();
    Submit(Material(10).Get(), 3.0f);
    Frame();
    ASSERT_EQ(Ring()->GetVertexBuffer(0), nullptr) << "released for the reset";
    Submit(Material(10).Get(), 4.0f);
    Device()->ClearTrace();
    Frame();
    EXPECT_TRUE(Device()->FindDraws().empty());
    for (CPIVBlock* block : Root()->GetFrameBlocks())
        EXPECT_TRUE(block->GetDynamicList().empty());

    // Once the reset succeeds the ring is made again and the same frame draws.
    blocker->Release();
    Frame();
    ASSERT_NE(Ring()->GetVertexBuffer(0), nullptr);
    EXPECT_EQ(Device()->GetLiveResourceCount(GFXPOOL_DEFAULT), uint32_t(2 * Ring()->GetRingSize()));
    Submit(Material(10).Get(), 5.0f);
    Device()->ClearTrace();
    Frame();
    EXPECT_EQ(DrawTags(), std::vector<float>{5.0f});
}

TEST_F(RenderBlockTest, APairThatCannotBeLockedDrawsNothingOfTheFrame)
{
    // The ring's buffers gone (as after a failed reset) on a device that
    // reports no loss: the lock fails cleanly and the blocks stay unwritten.
    Ring()->OnDeviceLost();
    TestMesh* mesh = Submit(Material(10).Get(), 1.0f);
    Device()->ClearTrace();
    Frame();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(mesh->writes, 0);
    EXPECT_TRUE(m_render->WasLastFrameDrawn());
    // Made again, the next frame draws.
    Ring()->OnDeviceReset();
    Submit(Material(10).Get(), 2.0f);
    Device()->ClearTrace();
    Frame();
    EXPECT_EQ(DrawTags(), std::vector<float>{2.0f});
}

// Blocks made ahead for a level's materials enter no frame until their
// material is drawn; then they draw it as a block made on first use would,
// with no block made again, and a frame after that starts them empty.
TEST_F(RenderBlockTest, BlocksKeptAheadDrawOnlyWhenTheirMaterialIsDrawn)
{
    TestMesh* first = Tagged(1, 1);
    TestMesh* second = Tagged(2, 2, 3);
    Root()->KeepBlocksFor({first->GetMaterial().Get(), second->GetMaterial().Get(), nullptr});
    const size_t kept = Root()->GetKeptBlockCount();
    EXPECT_GE(kept, 2u);
    Device()->ClearTrace();
    Frame();
    EXPECT_TRUE(Draws().empty()) << "a kept block draws nothing of itself";

    Root()->AddRenderObject(second);
    ASSERT_EQ(Root()->GetFrameBlockCount(), 1u);
    CPIVBlock* block = Root()->GetFrameBlocks()[0];
    EXPECT_EQ(block->GetMaterial(), second->GetMaterial().Get());
    EXPECT_EQ(block->GetDynamicList().size(), 1u);
    Device()->ClearTrace();
    Frame();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(VertexTags(*Draws()[0]), std::vector<float>(9, 2.0f));
    EXPECT_EQ(Root()->GetKeptBlockCount(), kept) << "no block made again";

    EXPECT_TRUE(block->GetDynamicList().empty());
    EXPECT_TRUE(block->GetRanges().empty());
    Root()->AddRenderObject(first);
    Device()->ClearTrace();
    Frame();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(VertexTags(*Draws()[0]), std::vector<float>(3, 1.0f)) << "only what this frame gave";
}
