// Render blocks on the headless GL device, read back as pixels: a submitted
// tree, geometry that spills into the next buffer pair, a light node, and a
// frame after device loss and reset.
#include "render/render_gl_fixture.h"

#include "render/Skyscape.h"
#include "render/render_nodes.h"

using render_test::MakeQuad;
using render_test::MakeVertex;
using render_test::TestLight;
using render_test::TestMesh;
using render_test::TestTreeNode;

namespace
{
// A level's sky as far as the frame needs it: it applies the frame's lights.
struct LightingSky : IPSkyscape {
    void Load(const std::string&) override {}
    void Render(float) override { GetRender()->ApplyLights(); }
    void DrawBehindScene() override {}
};
IPSkyscape* MakeLightingSky() { return new LightingSky(); }

class RenderBlockGLTest : public RenderGLTest
{
protected:
    void BeforeMaterialsGo() override { meshes.clear(); }
    TestMesh* Keep(TestMesh* mesh)
    {
        meshes.emplace_back(mesh);
        return mesh;
    }
    // Quads in pixels: the pixel camera's pass with a one-colour texture.
    TestMesh* PixelQuad(const char* texture, float x0, float x1, float y0 = 16, float y1 = 48)
    {
        return Keep(MakeQuad(materials->GetMaterial(200, "interface.fx", {texture}).Get(), x0, y0, x1, y1));
    }
    CPRenderBlock* Root() const { return render->GetRootBlock(); }

    std::vector<std::unique_ptr<TestMesh>> meshes;
};
}

TEST_F(RenderBlockGLTest, ATreeOfTwoMeshesDrawsBoth)
{
    TestTreeNode root(kRenderNodeMesh, PixelQuad("red.tga", 4, 28));
    TestTreeNode child(kRenderNodeMesh, PixelQuad("blue.tga", 36, 60));
    root.children = {&child};
    Root()->SubmitRenderTree(&root);
    Frame();
    const std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(At(pixels, 16, 32), 0xFF0000u);
    EXPECT_EQ(At(pixels, 48, 32), 0x0000FFu);
    EXPECT_EQ(At(pixels, 32, 32), 0u) << "between them";
    EXPECT_EQ(At(pixels, 16, 4), 0u) << "above them";
}

TEST_F(RenderBlockGLTest, ANodeThatOverflowsThePairIsDrawnWholeFromTheNextPair)
{
    // Two nodes of one material, 40004 vertices each (a quad and unused
    // vertices): the second cannot share the first one's pair.
    CPSmartPtr<CPMaterial> red = materials->GetMaterial(200, "interface.fx", {"red.tga"});
    for (float x0 : {4.0f, 36.0f}) {
        TestMesh* node = Keep(MakeQuad(red.Get(), x0, 16, x0 + 24, 48));
        node->vertices.resize(40004, MakeVertex(0, 0, 0.5f));
        Root()->AddRenderObject(node);
    }
    const int slot = Root()->GetRing()->GetCurrentSlot();
    Frame();
    EXPECT_EQ(Root()->GetRing()->GetCurrentSlot(), (slot + 2) % 4) << "two pairs used";
    const std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(At(pixels, 16, 32), 0xFF0000u);
    EXPECT_EQ(At(pixels, 48, 32), 0xFF0000u);
    EXPECT_EQ(At(pixels, 32, 32), 0u);
}

TEST_F(RenderBlockGLTest, ALightNodeLightsTheMeshAndDrawsNothingItself)
{
    SkyscapeFactory previous = GetSkyscapeFactory();
    SetSkyscapeFactory(&MakeLightingSky);
    render->LoadSkyscape(1);
    CPPerspectiveCamera levelView;
    levelView.SetLookAt(VECTOR3(0, 0, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1));
    levelView.BuildFrustum();
    render->SetLevelViews(&levelView, &levelView);

    // Without a current camera the frame draws in clip space: the quad
    // covers the middle half of the screen, facing the light.
    TestMesh* mesh = Keep(MakeQuad(materials->GetMaterial(100, "simple.fx", {"white.tga"}).Get(), -0.5f, -0.5f,
                                   0.5f, 0.5f));
    TestLight light;
    light.light.Type = GFXLIGHT_DIRECTIONAL;
    light.light.Diffuse = COLORVALUE(1.0f, 0.0f, 0.0f, 0.0f);
    light.light.Direction = VECTOR3(0.0f, 0.0f, 1.0f);
    TestTreeNode root(kRenderNodeGroup);
    TestTreeNode lightNode(kRenderNodeLight);
    lightNode.light = &light;
    TestTreeNode meshNode(kRenderNodeMesh, mesh);
    root.children = {&lightNode, &meshNode};

    struct Case {
        const char* name;
        bool lightOn;
        uint32_t centre;
    } cases[] = {{"lit by the red light", true, 0xFF0000u}, {"without the light node", false, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lightNode.visible = c.lightOn;
        Root()->SubmitRenderTree(&root);
        Frame();
        const std::vector<uint32_t> pixels = Pixels();
        const uint32_t centre = At(pixels, 32, 32);
        EXPECT_NEAR(double(centre >> 16), double(c.centre >> 16), 2.0);
        EXPECT_LE(centre & 0xFFFFu, 0x0202u);
        EXPECT_EQ(At(pixels, 4, 4), 0u) << "outside the mesh nothing is drawn";
    }
    render->SetLevelViews(nullptr, nullptr);
    SetSkyscapeFactory(previous);
}

TEST_F(RenderBlockGLTest, AfterDeviceLossAndResetTheSameFrameDrawsAgain)
{
    TestTreeNode root(kRenderNodeMesh, PixelQuad("red.tga", 4, 28));
    auto frame = [&]() {
        Root()->SubmitRenderTree(&root);
        Frame();
        return At(Pixels(), 16, 32);
    };
    ASSERT_EQ(frame(), 0xFF0000u);
    // Lost: the frame draws nothing (and the device clears nothing either).
    render->GetDevice()->SimulateDeviceLoss(false);
    frame();
    EXPECT_FALSE(render->WasLastFrameDrawn());
    // Resettable: the frame restores the device, releasing and remaking the
    // ring, and still draws nothing; the next one draws as before on the
    // cleared new back buffer.
    render->GetDevice()->AllowReset();
    frame();
    EXPECT_FALSE(render->WasLastFrameDrawn());
    ASSERT_NE(Root()->GetRing()->GetVertexBuffer(0), nullptr);
    EXPECT_EQ(frame(), 0xFF0000u);
    EXPECT_TRUE(render->WasLastFrameDrawn());
}
