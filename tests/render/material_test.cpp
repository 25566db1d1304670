// Materials: identity of (pass key, effect, texture block), queueing once
// and only with something to draw, and a headless GL frame in which the
// higher pass key lands on top whatever the order of submission.
#include "render/MaterialManager.h"

#include <cstring>
#include <gtest/gtest.h>

#include "core/Kernel.h"
#include "core/Settings.h"
#include "material_tree.h"
#include "render/render_gl_fixture.h"
#include "platform/gfx/Direct3D.h"
#include "platform/window/Window.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "render/Vertex.h"
#include "render/render_nodes.h"

using namespace material_tree;

namespace
{

const char kPlain[] = "// glfx 1\ntexture tex0;\ntechnique T { pass P { Texture[0] = <tex0>; } }\n";

class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MakeRecordingDevice();
        ASSERT_NE(device, nullptr);
        for (const char* name : {"simple.fx", "error.fx", "interface.fx", "terrain2.fx"})
            folder.Write(std::string("Data/Effects/") + name, std::string(kPlain));
        for (const char* name : {"error.tga", "a.tga", "b.tga"})
            folder.Write(std::string("Data/Textures/") + name, Tga(1, 1, 0xFFFFFFFFu));
        materials = new CPMaterialManager();
        materials->SetDevice(device);
    }
    void TearDown() override
    {
        delete materials;
        if (device)
            device->Release();
    }

    GameFolder folder;
    GfxRecordingDevice* device = nullptr;
    CPMaterialManager* materials = nullptr;
};

} // namespace

TEST_F(MaterialTest, OneMaterialPerPassKeyEffectAndTextureBlock)
{
    ASSERT_EQ(GetMaterialManager(), materials);
    ASSERT_EQ(GetTextureManager(), materials->GetTextures());
    ASSERT_EQ(GetEffectManager(), materials->GetEffects());

    CPSmartPtr<CPMaterial> base = materials->GetMaterial(17, "terrain2.fx", {"a.tga", "b.tga"});
    struct Case
    {
        int key;
        const char* effect;
        std::vector<std::string> textures;
        bool same;
        bool sameEffect;
        bool sameBlock;
    };
    const Case cases[] = {
        {17, "terrain2.fx", {"a.tga", "b.tga"}, true, true, true},
        {18, "terrain2.fx", {"a.tga", "b.tga"}, false, true, true},
        {17, "terrain2.fx", {"b.tga", "a.tga"}, false, true, false},
        {17, "terrain2.fx,shared", {"a.tga", "b.tga"}, false, false, true},
        {17, "interface.fx", {"a.tga", "b.tga"}, false, false, true},
        {17, "terrain2.fx", {"a.tga"}, false, true, false},
        // Two missing names are two cache entries, two error copies, two blocks.
        {17, "terrain2.fx", {"gone.tga", "b.tga"}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + c.effect + " " + std::to_string(c.textures.size()));
        CPSmartPtr<CPMaterial> m = materials->GetMaterial(c.key, c.effect, c.textures);
        ASSERT_TRUE(m);
        EXPECT_EQ(m.Get() == base.Get(), c.same);
        EXPECT_EQ(m->GetEffect() == base->GetEffect(), c.sameEffect);
        EXPECT_EQ(m->GetTextureBlock() == base->GetTextureBlock(), c.sameBlock);
        EXPECT_EQ(m->GetPassKey(), c.key);
        EXPECT_EQ(materials->GetMaterial(c.key, c.effect, c.textures).Get(), m.Get()) << "asked again";
    }
    EXPECT_EQ(materials->GetMaterialCount(), 7u);

    CPSmartPtr<CPMaterial> bare = materials->GetMaterial(205, "interface.fx", {});
    EXPECT_EQ(bare->GetTextureBlock()->GetCount(), 0);
    EXPECT_EQ(bare->GetTextureBlock(), materials->GetTextures()->GetTextureBlock({}).Get());
    EXPECT_EQ(bare->GetClassName(), "CPMaterial - interface.fx");
    EXPECT_FALSE(bare->IsQueued());
    EXPECT_TRUE(bare->GetItems().empty());

    // A missing effect and texture still give a material.
    LogCapture log;
    CPSmartPtr<CPMaterial> fallback = materials->GetMaterial(120, "nothing.fx", {"nothing.tga"});
    ASSERT_TRUE(fallback);
    EXPECT_NE(fallback->GetEffect()->GetEffect(), nullptr);
    EXPECT_EQ(log.Count("nothing.fx"), 1u);
    EXPECT_EQ(log.Count("nothing.tga"), 1u);
}

TEST_F(MaterialTest, QueuesOnceAndOnlyWithSomethingToDraw)
{
    CPRender render;
    CPSmartPtr<CPMaterial> material = materials->GetMaterial(200, "interface.fx", {"a.tga"});
    CPSmartPtr<CPMaterial> other = materials->GetMaterial(201, "interface.fx", {"a.tga"});
    render_test::TestMesh triangle(material.Get(), {{}, {}, {}}, {0, 1, 2});
    CPIVBlock empty(material.Get(), nullptr);
    CPIVBlock filled(material.Get(), nullptr);
    CPIVBlock second(material.Get(), nullptr);
    filled.AddObject(&triangle);
    second.AddObject(&triangle);

    material->QueueItem(&empty);
    EXPECT_FALSE(material->IsQueued()) << "nothing to draw";
    EXPECT_TRUE(material->GetItems().empty());
    EXPECT_EQ(render.GetQueue().GetMaterialNodeCount(), 0u);

    material->QueueItem(&filled);
    material->QueueItem(&second);
    EXPECT_TRUE(material->IsQueued());
    EXPECT_EQ(material->GetItems(), (std::vector<CPIVBlock*>{&filled, &second}));
    EXPECT_EQ(render.GetQueue().GetMaterialNodeCount(), 1u) << "queued once";
    const auto* pass = render.GetQueue().FindPass(200);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->childCount, 1);

    other->QueueItem(&filled);
    material->ClearItems();
    EXPECT_TRUE(material->GetItems().empty());
    EXPECT_TRUE(material->IsQueued()) << "it stays in the queue";
    EXPECT_EQ(other->GetItems().size(), 1u);
    materials->ClearItemLists();
    EXPECT_TRUE(other->GetItems().empty());

    // Dropped by the renderer, the next item queues it again.
    material->SetQueued(false);
    material->QueueItem(&filled);
    EXPECT_TRUE(material->IsQueued());
    EXPECT_EQ(render.GetQueue().FindPass(200)->childCount, 2);
    materials->ClearItemLists();
}

namespace
{

class MaterialFrameTest : public RenderGLTest
{
};

CPVertex PixelVertex(float x, float y, float u, float v)
{
    CPVertex p;
    p.x = x;
    p.y = y;
    p.z = 0.5f;
    p.nz = -1.0f;
    p.diffuse = 0xFFFFFFFFu;
    p.u0 = u;
    p.v0 = v;
    return p;
}

} // namespace

TEST_F(MaterialFrameTest, TheHigherPassKeyIsDrawnOnTop)
{
    GfxDevice* device = render->GetDevice();
    ASSERT_NE(device, nullptr);
    // Red covers x 0..48 with key 200, blue x 16..64 with key 205; the blue
    // one is submitted first.
    const float s = float(kSize);
    const CPVertex vertices[8] = {
        PixelVertex(0, 0, 0, 0),  PixelVertex(48, 0, 1, 0),  PixelVertex(48, s, 1, 1), PixelVertex(0, s, 0, 1),
        PixelVertex(16, 0, 0, 0), PixelVertex(s, 0, 1, 0),   PixelVertex(s, s, 1, 1),  PixelVertex(16, s, 0, 1),
    };
    CPSmartPtr<CPMaterial> red = materials->GetMaterial(200, "interface.fx", {"red.tga"});
    CPSmartPtr<CPMaterial> blue = materials->GetMaterial(205, "interface2.fx", {"blue.tga"});
    render_test::TestMesh redQuad(red.Get(), {vertices, vertices + 4}, {0, 1, 2, 0, 2, 3});
    render_test::TestMesh blueQuad(blue.Get(), {vertices + 4, vertices + 8}, {0, 1, 2, 0, 2, 3});
    device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    render->GetRootBlock()->AddRenderObject(&blueQuad);
    render->GetRootBlock()->AddRenderObject(&redQuad);
    render->Update();
    EXPECT_TRUE(blue->GetItems().empty()) << "drawn and emptied";

    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(device->ReadBackBuffer(pixels, &width, &height), S_OK);
    ASSERT_EQ(width, uint32_t(kSize));
    struct Case
    {
        int x;
        uint32_t rgb;
    };
    const Case cases[] = {{8, 0xFF0000u}, {32, 0x0000FFu}, {56, 0x0000FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(pixels[size_t(kSize / 2) * kSize + size_t(c.x)] & 0xFFFFFFu, c.rgb);
    }
}
