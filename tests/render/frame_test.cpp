// The frame: the queue walk by pass key, where the sky is drawn, pass
// cameras, post-processing points, expiry of idle materials, lost devices,
// the fade and buffer binding, on the recording device.
#include "render/render_fixture.h"
#include "render/material_tree.h"

#include <cstring>
#include <filesystem>

#include "render/Camera.h"
#include "render/NamedBuffers.h"
#include "render/Skyscape.h"

using render_test::LogLines;
using render_test::RenderTest;
using render_test::TestMesh;

namespace
{
// Notes where the frame calls the post-processing: after how many indexed draws.
struct HookRecorder : IPPostProcess {
    GfxRecordingDevice* device = nullptr;
    std::vector<std::string> calls;
    std::string Now(const char* what) const
    {
        return std::string(what) + " " + std::to_string(device->FindCalls(GfxCall::DrawIndexedPrimitive).size());
    }
    HRESULT Restore(GfxDevice*) override { return S_OK; }
    void ReleaseTargets() override {}
    void ReleaseResources() override {}
    HRESULT BeginFrame() override { return S_OK; }
    HRESULT Capture() override
    {
        calls.push_back(Now("capture"));
        return S_OK;
    }
    HRESULT Composite() override
    {
        calls.push_back(Now("composite"));
        return S_OK;
    }
};

// Notes when the frame advances and draws the sky: after how many indexed draws.
struct RecordingSky : IPSkyscape {
    static inline GfxRecordingDevice* device = nullptr;
    static inline std::vector<std::string> calls;
    static std::string Now(const char* what)
    {
        return std::string(what) + " " + std::to_string(device->FindCalls(GfxCall::DrawIndexedPrimitive).size());
    }
    void Load(const std::string&) override {}
    void Render(float) override { calls.push_back(Now("render")); }
    void DrawBehindScene() override { calls.push_back(Now("draw")); }
};
IPSkyscape* MakeRecordingSky() { return new RecordingSky(); }

class FrameTest : public RenderTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Start());
        MakeBuffers(&m_vertices, &m_indices);
    }
    void TearDown() override
    {
        m_render->SetPostProcess(nullptr);
        ReleaseBuffers();
    }
    void ReleaseBuffers()
    {
        if (m_vertices)
            m_vertices->Release();
        if (m_indices)
            m_indices->Release();
        m_vertices = nullptr;
        m_indices = nullptr;
    }
    void RestartWithBuffers()
    {
        ReleaseBuffers();
        m_render->SetPostProcess(nullptr);
        ASSERT_TRUE(Restart());
        MakeBuffers(&m_vertices, &m_indices);
    }
    // One frame, with the frame counter moved on as the timer does.
    void Frame()
    {
        ++g_FrameCount;
        m_render->Update();
    }
    void SubmitKeys(const std::vector<int>& keys)
    {
        for (int key : keys)
            Submit(Material(key).Get(), float(key));
    }
    GfxVertexBuffer* m_vertices = nullptr;
    GfxIndexBuffer* m_indices = nullptr;
};
}

TEST_F(FrameTest, PassesAreDrawnInAscendingKey)
{
    // Pass 16 has a camera of its own (as the level's main view does), so the
    // opaque 16 and 20 keep the key order.
    CPBaseCamera camera;
    m_render->SetPassCamera(16, &camera);
    SubmitKeys({201, 16, 120, 20, 200});
    Device()->ClearTrace();
    Frame();
    EXPECT_EQ(DrawTags(), (std::vector<float>{16, 20, 120, 200, 201}));
    m_render->SetPassCamera(16, nullptr);
    // Depth only is cleared; the frame is presented and the submissions are gone.
    auto clears = Device()->FindCalls(GfxCall::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0]->args[1], GFXCLEAR_ZBUFFER);
    EXPECT_EQ(Device()->FindCalls(GfxCall::Present).size(), 1u);
    EXPECT_EQ(m_render->GetRootBlock()->GetFrameBlockCount(), 0u);
    EXPECT_TRUE(Material(20)->GetItems().empty());

    // The next frame without submissions draws nothing of them but still presents.
    Device()->ClearTrace();
    Frame();
    EXPECT_TRUE(DrawTags().empty());
    EXPECT_EQ(Device()->FindCalls(GfxCall::Present).size(), 1u);
}

TEST_F(FrameTest, OpaquePassesBeforeTheCapturePointGoLastFirst)
{
    // Runs of opaque passes without a camera or a world of their own, before
    // key 120, are drawn from their last pass to their first: what later
    // passes place stands on the level, whose hidden pixels the depth test
    // then skips. Anything else keeps the key order and ends a run.
    const std::string plain = render_test::kPlainEffect;
    std::string blended = plain;
    blended.replace(blended.find("Lighting = false;"), 17, "Lighting = false; AlphaBlendEnable = true;");
    WriteFile("Data/Effects/blended.fx", blended);
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> keys;
        int cameraKey, worldKey;
        std::vector<float> drawn;
    } cases[] = {
        {"the level, then models", {{0, "plain.fx"}, {20, "plain.fx"}}, -1, -1, {20, 0}},
        {"three opaque, then the capture point", {{0, "plain.fx"}, {17, "plain.fx"}, {20, "plain.fx"}, {120, "plain.fx"}},
         -1, -1, {20, 17, 0, 120}},
        {"a blended pass ends a run", {{0, "plain.fx"}, {20, "plain.fx"}, {22, "blended.fx"}, {25, "plain.fx"},
                                        {30, "plain.fx"}}, -1, -1, {20, 0, 22, 30, 25}},
        {"a pass camera ends a run", {{0, "plain.fx"}, {16, "plain.fx"}, {20, "plain.fx"}}, 16, -1, {0, 16, 20}},
        {"a pass world ends a run", {{0, "plain.fx"}, {17, "plain.fx"}, {20, "plain.fx"}}, -1, 17, {0, 17, 20}},
    };
    MATRIX world;
    MatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
    CPBaseCamera camera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWithBuffers();
        if (c.cameraKey >= 0)
            m_render->SetPassCamera(c.cameraKey, &camera);
        if (c.worldKey >= 0)
            m_render->SetPassTransform(world, c.worldKey);
        for (const auto& [key, effect] : c.keys)
            Submit(Material(key, effect).Get(), float(key));
        Device()->ClearTrace();
        Frame();
        EXPECT_EQ(DrawTags(), c.drawn);
        if (c.cameraKey >= 0)
            m_render->SetPassCamera(c.cameraKey, nullptr);
    }
}

TEST_F(FrameTest, TheLevelScenesOpaqueMaterialsGoLastQueuedFirst)
{
    // The level queues its ground before the road that lies on it; models'
    // parts keep their order (they can meet at equal depths).
    const material_tree::Bytes texel = material_tree::Tga(1, 1, 0xFFFFFFFFu);
    for (const char* name : {"ground.tga", "road.tga", "line.tga"})
        WriteFile(std::string("Data/Textures/") + name, std::string(texel.begin(), texel.end()));
    struct Case {
        const char* name;
        int key;
        std::vector<float> drawn;
    } cases[] = {
        {"the level's scene", 0, {3, 2, 1}},
        {"a model's parts", 20, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWithBuffers();
        float tag = 0.0f;
        for (const char* texture : {"ground.tga", "road.tga", "line.tga"})
            Submit(m_materials->GetMaterial(c.key, "plain.fx", {texture}).Get(), ++tag);
        Device()->ClearTrace();
        Frame();
        EXPECT_EQ(DrawTags(), c.drawn);
        // The order holds in the next frame as well.
        tag = 0.0f;
        for (const char* texture : {"ground.tga", "road.tga", "line.tga"})
            Submit(m_materials->GetMaterial(c.key, "plain.fx", {texture}).Get(), ++tag);
        Device()->ClearTrace();
        Frame();
        EXPECT_EQ(DrawTags(), c.drawn);
    }
}

TEST_F(FrameTest, TheSkyIsAdvancedFirstAndDrawnBehindTheOpaquePassesBeforeAnyOther)
{
    const std::string plain = render_test::kPlainEffect;
    auto variant = [&](const char* states) {
        std::string text = plain;
        text.replace(text.find("Lighting = false;"), 17, std::string("Lighting = false; ") + states);
        return text;
    };
    WriteFile("Data/Effects/blended.fx", variant("AlphaBlendEnable = true;"));
    WriteFile("Data/Effects/nowrite.fx", variant("ZWriteEnable = false;"));
    WriteFile("Data/Effects/notest.fx", variant("ZEnable = false;"));
    WriteFile("Data/Effects/opaque.fx", variant("AlphaBlendEnable = false; ZEnable = true;"));
    SkyscapeFactory previous = GetSkyscapeFactory();
    SetSkyscapeFactory(&MakeRecordingSky);
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> keys;
        std::vector<std::string> calls;
    } cases[] = {
        {"opaque, then blended", {{0, "plain.fx"}, {20, "opaque.fx"}, {22, "blended.fx"}}, {"render 0", "draw 2"}},
        {"without depth writes", {{0, "plain.fx"}, {16, "nowrite.fx"}}, {"render 0", "draw 1"}},
        {"without the depth test", {{0, "plain.fx"}, {30, "notest.fx"}, {40, "plain.fx"}}, {"render 0", "draw 1"}},
        {"opaque up to the capture point", {{0, "plain.fx"}, {150, "plain.fx"}}, {"render 0", "draw 1"}},
        {"all opaque, no later pass", {{0, "plain.fx"}, {20, "plain.fx"}}, {"render 0", "draw 2"}},
    };
    CPPerspectiveCamera camera;
    camera.SetLookAt(VECTOR3(0, 0, 0), VECTOR3(10, 0, 0), VECTOR3(0, 0, 1));
    camera.BuildFrustum();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWithBuffers();
        RecordingSky::device = Device();
        m_render->LoadSkyscape(0);
        m_render->SetLevelViews(&camera, &camera);
        for (const auto& [key, effect] : c.keys)
            Submit(Material(key, effect).Get(), float(key));
        RecordingSky::calls.clear();
        Device()->ClearTrace();
        Frame();
        EXPECT_EQ(RecordingSky::calls, c.calls);
        EXPECT_EQ(DrawTags().size(), c.keys.size());
        m_render->SetLevelViews(nullptr, nullptr);
    }
    SetSkyscapeFactory(previous);
}

TEST_F(FrameTest, PostProcessingPointsInTheKeyWalk)
{
    // Pass 195 always exists: it holds the pixel camera.
    struct Case {
        const char* name;
        std::vector<int> keys;
        int bloomSetting;
        std::vector<std::string> calls;
    } cases[] = {
        {"capture before 120, composite before 195", {16, 120, 200}, 1, {"capture 1", "composite 2"}},
        {"first key over 120 is 195 itself", {16, 200}, 1, {"capture 1", "composite 1"}},
        {"a lone key of 195 or more", {16}, 1, {"capture 1"}},
        {"a lone key of 195 with geometry", {16, 195}, 1, {"capture 1"}},
        {"keys below 120 and between", {16, 150, 194}, 1, {"capture 1", "composite 3"}},
        {"bloom off", {16, 120, 200}, 0, {}},
    };
    HookRecorder hooks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh renderer: pass nodes of earlier cases would count.
        RestartWithBuffers();
        hooks.device = Device();
        m_render->SetPostProcess(&hooks);
        bloom = c.bloomSetting;
        hooks.calls.clear();
        SubmitKeys(c.keys);
        Device()->ClearTrace();
        Frame();
        EXPECT_EQ(hooks.calls, c.calls);
        EXPECT_EQ(DrawTags().size(), c.keys.size());
    }
}

TEST_F(FrameTest, PassCamerasAndTheDebugLineHook)
{
    struct Case {
        const char* name;
        std::vector<int> cameraKeys;
        bool linesEmptied;
    } cases[] = {
        {"one camera-only pass before 20", {10}, true},
        {"two camera passes before 20", {10, 15}, false},
        {"no camera pass before 20", {}, false},
        {"the camera pass after 20", {30}, false},
    };
    CPSmartPtr<CPMaterial> material = Material(20);
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPBaseCamera camera;
        MATRIX view;
        MatrixTranslation(&view, float(++round), 2.0f, 3.0f);
        camera.SetView(view);
        for (int key : c.cameraKeys)
            m_render->SetPassCamera(key, &camera);
        Submit(material.Get(), 7);
        m_render->AddDebugLine(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1), 0xffff0000u);
        Device()->ClearTrace();
        Frame();
        auto draws = Device()->FindCalls(GfxCall::DrawIndexedPrimitive);
        ASSERT_EQ(draws.size(), 1u);
        const bool cameraBefore = !c.cameraKeys.empty() && c.cameraKeys[0] < 20;
        EXPECT_EQ(draws[0]->state->view == view, cameraBefore);
        EXPECT_EQ(m_render->GetDebugLines().empty(), c.linesEmptied);
        for (int key : c.cameraKeys)
            m_render->SetPassCamera(key, nullptr);
        m_render->ClearDebugLines();
    }
}

TEST_F(FrameTest, AMaterialUnusedForMoreThanTenFramesLeavesTheQueue)
{
    CPSmartPtr<CPMaterial> material = Material(50);
    // A pass transform keeps the pass walked once its material has gone.
    MATRIX identity;
    MatrixIdentity(&identity);
    m_render->SetPassTransform(identity, 50);
    Submit(material.Get(), 1);
    Frame();
    const int used = g_FrameCount;
    ASSERT_TRUE(material->IsQueued());
    const CPRenderQueue::PassNode* pass = m_render->GetQueue().FindPass(50);
    ASSERT_NE(pass, nullptr);
    while (g_FrameCount < used + 10) {
        Frame();
        EXPECT_TRUE(material->IsQueued()) << g_FrameCount - used;
        EXPECT_EQ(pass->effectNodes.size(), 1u);
        ASSERT_EQ(pass->effectNodes[0]->textureNodes.size(), 1u);
    }
    Frame();  // the 11th idle frame
    EXPECT_FALSE(material->IsQueued());
    ASSERT_EQ(pass->effectNodes.size(), 1u);
    EXPECT_TRUE(pass->effectNodes[0]->textureNodes.empty());
    EXPECT_EQ(pass->childCount, 1);
    // The empty effect node goes once it too was idle for more than 10 frames.
    const int emptied = g_FrameCount;
    while (g_FrameCount < emptied + 10)
        Frame();
    EXPECT_EQ(pass->effectNodes.size(), 1u);
    Frame();
    EXPECT_TRUE(pass->effectNodes.empty());

    // The next submission queues it again (in the nodes that went, made over
    // afresh) and it is drawn.
    Submit(material.Get(), 9);
    Device()->ClearTrace();
    Frame();
    EXPECT_TRUE(material->IsQueued());
    EXPECT_EQ(DrawTags(), std::vector<float>{9});
    ASSERT_EQ(pass->effectNodes.size(), 1u);
    ASSERT_EQ(pass->effectNodes[0]->textureNodes.size(), 1u);
    EXPECT_EQ(pass->effectNodes[0]->childCount, 1);
    EXPECT_EQ(pass->effectNodes[0]->textureNodes[0]->childCount, 1);
    EXPECT_EQ(pass->effectNodes[0]->textureNodes[0]->material.Get(), material.Get());
    EXPECT_EQ(pass->effectNodes[0]->frameStamp, g_FrameCount);
}

TEST_F(FrameTest, AMaterialUsedWhileItCouldNotBeDrawnStillGetsTenIdleFrames)
{
    // Used in frames that drew nothing for it: the device was lost, or its
    // effect could not begin. Either use counts, so the node stays for ten
    // idle frames after it, however late in the game's life that happens.
    struct Case {
        const char* name;
        bool lostDevice;
    } cases[] = {{"device lost", true}, {"effect cannot begin", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_FrameCount += 1000;
        CPSmartPtr<CPMaterial> material = Material(c.lostDevice ? 70 : 71);
        GfxEffect* fx = material->GetEffect()->GetEffect();
        ASSERT_NE(fx, nullptr);
        uint32_t passes = 0;
        if (c.lostDevice)
            Device()->SimulateDeviceLoss(false);
        else
            ASSERT_EQ(fx->Begin(&passes, 0), S_OK);  // a second Begin, the frame's, fails
        for (int frame = 0; frame < 15; ++frame) {
            Submit(material.Get(), 7);
            Frame();
            EXPECT_TRUE(material->GetItems().empty());
        }
        const int used = g_FrameCount;
        if (c.lostDevice) {
            Device()->AllowReset();
            m_render->RestoreDevice();
        } else {
            fx->End();
        }
        while (g_FrameCount < used + 10) {
            Frame();
            EXPECT_TRUE(material->IsQueued()) << g_FrameCount - used << " idle frames";
        }
        Frame();
        EXPECT_FALSE(material->IsQueued());
    }
}

TEST_F(FrameTest, ALostDeviceFrameDrawsNothingAndDropsItsSubmissions)
{
    struct Case {
        const char* name;
        bool resettable;
        uint32_t resets;
    } cases[] = {
        {"lost, cannot be reset yet", false, 0},
        {"lost, can be reset (windowed too)", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fullScreen = 0;
        CPSmartPtr<CPMaterial> material = Material(40);
        Submit(material.Get(), 4);
        m_render->SubmitLight(GfxLight());
        const uint32_t resetsBefore = Device()->GetResetCount();
        Device()->SimulateDeviceLoss(c.resettable);
        Device()->ClearTrace();
        Frame();
        EXPECT_FALSE(m_render->WasLastFrameDrawn());
        EXPECT_TRUE(Device()->FindCalls(GfxCall::BeginScene).empty());
        EXPECT_TRUE(Device()->FindDraws().empty());
        EXPECT_TRUE(Device()->FindCalls(GfxCall::Present).empty());
        EXPECT_EQ(Device()->GetResetCount() - resetsBefore, c.resets);
        EXPECT_TRUE(material->GetItems().empty());
        EXPECT_EQ(m_render->GetRootBlock()->GetFrameBlockCount(), 0u);
        EXPECT_EQ(m_render->GetLightCount(), 0);

        // Once the device is back, the next frame draws what is submitted then.
        Device()->AllowReset();
        m_render->RestoreDevice();
        Submit(material.Get(), 5);
        Device()->ClearTrace();
        Frame();
        EXPECT_TRUE(m_render->WasLastFrameDrawn());
        EXPECT_EQ(DrawTags(), std::vector<float>{5});
    }
}

TEST_F(FrameTest, FadeQuadAlpha)
{
    struct Case {
        float v;
        bool drawn;
        uint32_t alpha;
    } cases[] = {{1.0f, false, 0}, {0.0f, true, 255}, {0.5f, true, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        m_render->SetFadeLevel(c.v);
        Device()->ClearTrace();
        Frame();
        std::vector<const GfxTraceEntry*> quads;
        for (const GfxTraceEntry* e : Device()->FindCalls(GfxCall::DrawPrimitiveUP))
            if (e->state->fvf == GFXFVF_SCREENVERTEX)
                quads.push_back(e);
        ASSERT_EQ(quads.size(), c.drawn ? 1u : 0u);
        if (!c.drawn)
            continue;
        const GfxTraceEntry& quad = *quads[0];
        ASSERT_EQ(quad.vertices.size(), 4u * 28u);
        uint32_t colour;
        std::memcpy(&colour, quad.vertices.data() + 16, 4);
        EXPECT_EQ(colour >> 24, c.alpha);
        EXPECT_EQ(colour & 0xffffffu, 0u);
        EXPECT_EQ(quad.state->RS(GFXRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(quad.state->RS(GFXRS_ZENABLE), uint32_t(GFXZB_FALSE));
        // Covers the screen from pixel edge to pixel edge.
        EXPECT_FLOAT_EQ(quad.VertexFloat(0, 0), 639.5f);
        EXPECT_FLOAT_EQ(quad.VertexFloat(3, 4), 479.5f);
        EXPECT_EQ(Device()->GetState().RS(GFXRS_ZENABLE), uint32_t(GFXZB_TRUE));
        EXPECT_EQ(Device()->GetState().fvf, GFXFVF_SCENEVERTEX);
    }
}

TEST_F(FrameTest, BuffersAreRebound)
{
    GfxIndexBuffer* otherIndices = nullptr;
    ASSERT_EQ(Device()->CreateIndexBuffer(300, GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_MANAGED, &otherIndices,
                                          nullptr),
              S_OK);
    // Ring geometry first, then objects with their own buffers: two records
    // sharing the vertex buffer but not the index buffer, one released
    // record, and a named mesh (passes after the capture point keep their
    // key order).
    Submit(Material(130).Get(), 1);
    auto oneTriangle = [](GfxVertexBuffer* vertices, GfxIndexBuffer* indices) {
        CPNamedBuffers buffers;
        buffers.vertexBuffer = vertices;
        buffers.indexBuffer = indices;
        buffers.vertexCount = 3;
        buffers.primitiveCount = 1;
        return buffers;
    };
    CPNamedBuffers first = oneTriangle(m_vertices, m_indices);
    CPNamedBuffers second = oneTriangle(m_vertices, otherIndices);
    CPNamedBuffers released;
    std::vector<CPVertex> vertices(3);
    std::vector<uint16_t> indices = {0, 1, 2};
    CPNamedBuffers* mesh = m_render->GetNamedBuffers("Wheel", vertices.data(), indices.data(), 3, 3);
    MATRIX world;
    MatrixTranslation(&world, 5.0f, 6.0f, 7.0f);
    for (CPNamedBuffers* record : {&first, &second, &released, mesh}) {
        TestMesh* node = Keep(new TestMesh(Material(132).Get(), {}, {}));
        node->named = record;
        node->world = world;
        m_render->GetRootBlock()->AddRenderObject(node);
    }
    Device()->ClearTrace();
    Frame();
    auto draws = Device()->FindCalls(GfxCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_GE(RingSlotOf(*draws[0]), 0);
    EXPECT_EQ(draws[1]->state->indices, m_indices);
    EXPECT_EQ(draws[1]->state->streamSource, m_vertices);
    EXPECT_EQ(draws[2]->state->indices, otherIndices);
    EXPECT_EQ(draws[2]->state->streamSource, m_vertices);
    EXPECT_EQ(draws[3]->state->indices, mesh->indexBuffer);
    EXPECT_EQ(draws[3]->state->streamSource, mesh->vertexBuffer);
    for (size_t i = 1; i < draws.size(); ++i)
        EXPECT_EQ(draws[i]->state->world, world) << i;
    MATRIX identity;
    MatrixIdentity(&identity);
    EXPECT_EQ(draws[0]->state->world, identity) << "ring geometry has no world of its own";
    otherIndices->Release();
}

TEST_F(FrameTest, ALargeMeshOfItsOwnBuffersIsDrawnOnlyWhereTheFramesCameraSeesIt)
{
    // Eight runs of 128 triangles, run k lying at x 10k to 10k + 5; the
    // mesh is placed 30 to the left, and the camera looks along x from -40
    // as far as -15: it sees runs 0 and 1.
    const int runs = 8, perRun = CPNamedBuffers::kRunTriangles;
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    for (int k = 0; k < runs; ++k)
        for (int t = 0; t < perRun; ++t)
            for (int corner = 0; corner < 3; ++corner) {
                CPVertex v;
                v.x = 10.0f * float(k) + (corner == 1 ? 5.0f : 0.0f);
                v.y = corner == 2 ? 1.0f : -1.0f;
                v.z = 0.0f;
                indices.push_back(uint16_t(vertices.size()));
                vertices.push_back(v);
            }
    CPNamedBuffers* mesh = m_render->GetNamedBuffers("strip", vertices.data(), indices.data(), int(vertices.size()),
                                                     int(indices.size()));
    ASSERT_EQ(mesh->runs.size(), size_t(runs));
    CPPerspectiveCamera camera;
    camera.SetLookAt(VECTOR3(-40, 0, 0), VECTOR3(0, 0, 0), VECTOR3(0, 0, 1));
    camera.SetFieldOfView(ToRadian(60.0f));
    camera.SetNearPlane(1.0f);
    camera.SetFarPlane(25.0f);
    camera.BuildFrustum();
    SetCurrentCamera(&camera);
    CPBaseCamera own;
    m_render->SetPassCamera(34, &own);
    struct Case {
        const char* what;
        int key;
        uint32_t firstIndex, primitives;
    } cases[] = {
        {"the frame's camera: the runs it sees", 33, 0, uint32_t(2 * perRun)},
        {"a pass with a camera of its own: all of it", 34, 0, uint32_t(runs * perRun)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMesh* node = Keep(new TestMesh(Material(c.key).Get(), {}, {}));
        node->named = mesh;
        MatrixTranslation(&node->world, -30.0f, 0.0f, 0.0f);
        m_render->GetRootBlock()->AddRenderObject(node);
        Device()->ClearTrace();
        Frame();
        const auto draws = Device()->FindCalls(GfxCall::DrawIndexedPrimitive);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]->args[5], c.firstIndex) << "the first index";
        EXPECT_EQ(draws[0]->args[1], c.primitives) << "the triangles";
    }
    m_render->SetPassCamera(34, nullptr);
    SetCurrentCamera(nullptr);
}

TEST_F(FrameTest, AnEffectThatCannotBeginDropsItsItemsEveryFrame)
{
    LogLines log;
    for (const char* name : {"simple.fx", "error.fx"})
        std::filesystem::remove(m_root / "Data" / "Effects" / name);
    CPSmartPtr<CPMaterial> broken = Material(60, "missing.fx");
    ASSERT_EQ(broken->GetEffect()->GetEffect(), nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        Submit(broken.Get(), 6);
        Frame();
        EXPECT_TRUE(broken->GetItems().empty());
    }
    EXPECT_TRUE(DrawTags().empty());
}
