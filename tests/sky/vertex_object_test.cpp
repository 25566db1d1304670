// The sky's drawable base on the recording device: its buffers, the drawn
// and source lists, how it draws with and without effects, and its texture
// and effect loads with their failures.
#include "sky_fixture.h"

#include "platform/gfx/effect/Effect.h"
#include "sky/VertexObject.h"

using sky_test::SkyTest;

namespace
{
const char* kTwoPasses = "// glfx 1\ntexture tex0;\n"
                         "technique T { pass A { Texture[0] = <tex0>; Lighting = false; }\n"
                         "              pass B { Texture[0] = <tex0>; Lighting = false; } }\n";

std::vector<CPVertex> Vertices(size_t count)
{
    std::vector<CPVertex> v(count);
    for (size_t i = 0; i < count; ++i) {
        v[i].x = float(i);
        v[i].diffuse = 0xFF00FF00u;
    }
    return v;
}

std::vector<uint16_t> Triangles(size_t count, size_t vertices)
{
    std::vector<uint16_t> indices(count * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t(i % vertices);
    return indices;
}
}

class VertexObjectTest : public SkyTest
{
protected:
    VertexObjectTest()
    {
        WriteFile("Data/Effects/two.fx", kTwoPasses);
        WriteFile("Data/Effects/broken.fx", "// glfx 1\ntechnique {");
        folderTextures();
    }
    void folderTextures()
    {
        const material_tree::Bytes red = material_tree::Tga(2, 2, 0xFFFF0000u);
        WriteFile("Data/Textures/red.tga", std::string(red.begin(), red.end()));
        WriteFile("Data/Textures/bad.tga", "not an image at all");
    }
    HRESULT Draw(VertexObject& object)
    {
        Device()->ClearTrace();
        Device()->BeginScene();
        const HRESULT hr = object.Draw(0.0f);
        Device()->EndScene();
        return hr;
    }
};

TEST_F(VertexObjectTest, BuffersAreMadeOnTheFirstUploadAndGrowToFit)
{
    VertexObject object;
    EXPECT_EQ(object.GetVertexBuffer(), nullptr);
    object.SetGeometry(Vertices(3), Triangles(1, 3), false);
    ASSERT_NE(object.GetVertexBuffer(), nullptr);
    EXPECT_EQ(object.GetVertexBuffer()->GetLength(), 20000u * 48);
    EXPECT_EQ(object.GetIndexBuffer()->GetLength(), 60000u * 2);
    EXPECT_EQ(object.GetVertexBuffer()->GetPool(), GFXPOOL_MANAGED);
    GfxVertexBuffer* first = object.GetVertexBuffer();
    object.SetGeometry(Vertices(300), Triangles(100, 300), false);
    EXPECT_EQ(object.GetVertexBuffer(), first) << "made once while the geometry fits";

    // Larger geometry than the first buffers: both are made anew, large enough.
    object.SetGeometry(Vertices(25000), Triangles(25000, 25000), false);
    EXPECT_GE(object.GetVertexBuffer()->GetLength(), 25000u * 48);
    EXPECT_GE(object.GetIndexBuffer()->GetLength(), 75000u * 2);
    EXPECT_EQ(Draw(object), S_OK);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0]->args[1], 25000u) << "every triangle";
    EXPECT_FLOAT_EQ(Draws()[0]->VertexFloat(24999, 0), 24999.0f) << "the last vertex uploaded";
}

TEST_F(VertexObjectTest, KeepDrawnUploadsTheTransformedPositions)
{
    VertexObject object;
    object.SetGeometry(Vertices(3), Triangles(1, 3), false);
    MATRIX move;
    MatrixTranslation(&move, 10.0f, 0.0f, 0.0f);
    object.Transform(move);
    struct Case {
        const char* what;
        bool keepDrawn;
        float firstX;
    } cases[] = {{"kept: the transformed positions", true, 10.0f},
                 {"not kept: the source positions", false, 0.0f},
                 {"kept again: the drawn list now holds the source", true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        object.SetGeometry(object.GetSourceVertices(), object.GetIndices(), c.keepDrawn);
        ASSERT_EQ(Draw(object), S_OK);
        EXPECT_FLOAT_EQ(Draws()[0]->VertexFloat(0, 0), c.firstX);
        EXPECT_FLOAT_EQ(Draws()[0]->VertexFloat(2, 0), c.firstX + 2.0f);
        EXPECT_EQ(sky_test::DiffuseOf(*Draws()[0], 1), 0xFF00FF00u) << "only positions are transformed";
    }
}

TEST_F(VertexObjectTest, HowTheObjectDraws)
{
    struct Case {
        const char* what;
        const char* mainEffect;      // null: none
        const char* alternateEffect; // null: none
        bool alternateFlag;
        bool geometry;
        HRESULT result;
        size_t draws;
    } cases[] = {
        {"no effect: once with the device's states", nullptr, nullptr, false, true, S_OK, 1},
        {"the flag asks for a missing alternate effect", "data\\effects\\two.fx", nullptr, true, true, E_FAIL, 0},
        {"every pass of the main effect", "data\\effects\\two.fx", nullptr, false, true, S_OK, 2},
        {"the alternate effect while the flag is set", nullptr, "data\\effects\\plain.fx", true, true, S_OK, 1},
        {"no geometry uploaded: no buffers", nullptr, nullptr, false, false, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VertexObject object;
        EXPECT_EQ(object.LoadTexture("data\\textures\\red.tga"), S_OK);
        if (c.mainEffect) {
            ASSERT_EQ(object.LoadEffect(c.mainEffect), S_OK);
        }
        if (c.alternateEffect) {
            ASSERT_EQ(object.LoadAlternateEffect(c.alternateEffect), S_OK);
        }
        object.SetAlternateFlag(c.alternateFlag);
        if (c.geometry)
            object.SetGeometry(Vertices(3), Triangles(1, 3), false);
        EXPECT_EQ(Draw(object), c.result);
        ASSERT_EQ(Draws().size(), c.draws);
        for (const GfxTraceEntry* draw : Draws()) {
            EXPECT_EQ(draw->state->fvf, GFXFVF_SCENEVERTEX);
            EXPECT_EQ(draw->args[1], 1u);
            if (c.mainEffect) {
                EXPECT_EQ(draw->state->textures[0], object.GetTexture()) << "tex0 is the object's texture";
            }
        }
    }

    // Without a device nothing draws.
    VertexObject object;
    object.SetGeometry(Vertices(3), Triangles(1, 3), false);
    m_render->Stop();
    EXPECT_EQ(SkyDevice::Get(), nullptr);
    EXPECT_EQ(object.Draw(0.0f), E_FAIL);
}

TEST_F(VertexObjectTest, TextureAndEffectLoadsAndTheirFailures)
{
    render_test::LogLines log;
    VertexObject object;
    ASSERT_EQ(object.LoadTexture("data\\textures\\red.tga"), S_OK);
    GfxTexture* first = object.GetTexture();
    ASSERT_NE(first, nullptr);
    const uint32_t live = Device()->GetLiveResourceCount(GFXPOOL_MANAGED);

    // A second texture replaces the first, which is released.
    ASSERT_EQ(object.LoadTexture("Data/Textures/RED.tga"), S_OK);
    EXPECT_NE(object.GetTexture(), first);
    EXPECT_EQ(Device()->GetLiveResourceCount(GFXPOOL_MANAGED), live) << "the old texture is gone";

    // A missing file changes nothing and says nothing; a file that is no
    // image is reported and keeps the texture held.
    GfxTexture* held = object.GetTexture();
    EXPECT_TRUE(FAILED(object.LoadTexture("data\\textures\\missing.tga")));
    EXPECT_EQ(object.GetTexture(), held);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(FAILED(object.LoadTexture("data\\textures\\bad.tga")));
    EXPECT_EQ(object.GetTexture(), held);
    EXPECT_EQ(log.Count("DXError if DynamicSky\\VertexObject on line 50"), 1u);

    // Effects: a failed load leaves the slot empty, each reported on its line.
    ASSERT_EQ(object.LoadEffect("data\\effects\\two.fx"), S_OK);
    ASSERT_NE(object.GetEffect(), nullptr);
    GfxHandle technique = object.GetEffect()->GetCurrentTechnique();
    EXPECT_NE(technique, nullptr) << "the first valid technique is set";
    EXPECT_TRUE(FAILED(object.LoadEffect("data\\effects\\broken.fx")));
    EXPECT_EQ(object.GetEffect(), nullptr);
    EXPECT_EQ(log.Count("DXError if DynamicSky\\VertexObject on line 114"), 1u);
    ASSERT_EQ(object.LoadEffect("data\\effects\\two.fx"), S_OK);
    EXPECT_TRUE(FAILED(object.LoadEffect("data\\effects\\missing.fx")));
    EXPECT_EQ(object.GetEffect(), nullptr) << "emptied before the load";
    EXPECT_TRUE(FAILED(object.LoadAlternateEffect("data\\effects\\broken.fx")));
    EXPECT_EQ(log.Count("DXError if DynamicSky\\VertexObject on line 149"), 1u);
}

TEST_F(VertexObjectTest, ASkyLivesThroughADeviceReset)
{
    WriteFile("Data/Effects/sky.fx", kTwoPasses);
    CPDynamicSky sky;
    sky.Load("skyscape0.txt");
    const uint32_t resets = Device()->GetResetCount();
    Device()->SimulateDeviceLoss(true);
    m_render->RestoreDevice();
    EXPECT_EQ(Device()->GetResetCount(), resets + 1) << "the sky holds nothing that blocks a reset";
    Frame(sky);
    ASSERT_EQ(Draws().size(), 3u) << "the dome's two passes and the body";
    for (const GfxTraceEntry* draw : Draws())
        EXPECT_EQ(draw->result, S_OK);
}
