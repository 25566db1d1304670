// Screen services: the loading screen, the fade level, the blur grid,
// screen projection, the sky and the named buffers.
#include "render/render_fixture.h"

#include <cmath>
#include <cstring>

#include <stb_image_write.h>

#include "render/Skyscape.h"

using render_test::LogLines;
using render_test::RenderTest;

namespace
{
// A 32-bit top-down TGA of one colour.
std::string Tga(int width, int height, uint32_t argb)
{
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(width), char(width >> 8), char(height),
                     char(height >> 8), 32, 0x28};
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k)
            b.push_back(char(argb >> (8 * k)));
    return b;
}

void Append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

std::string Jpg(int width, int height)
{
    std::vector<unsigned char> pixels(size_t(width * height * 3), 90);
    std::string out;
    stbi_write_jpg_to_func(Append, &out, width, height, 3, pixels.data(), 90);
    return out;
}

// The screen-vertex strips drawn since the trace was cleared.
std::vector<const GfxTraceEntry*> ScreenQuads(const GfxRecordingDevice* device)
{
    std::vector<const GfxTraceEntry*> quads;
    for (const GfxTraceEntry* e : device->FindCalls(GfxCall::DrawPrimitiveUP))
        if (e->state->fvf == GFXFVF_SCREENVERTEX)
            quads.push_back(e);
    return quads;
}

struct FakeSky : IPSkyscape {
    static inline std::vector<std::string> calls;
    static inline MATRIX viewAtDraw;
    ~FakeSky() override { calls.push_back("deleted"); }
    void Load(const std::string& fileName) override { calls.push_back("load " + fileName); }
    void Render(float) override { calls.push_back("render"); }
    void DrawBehindScene() override
    {
        calls.push_back("draw");
        GetRenderDevice()->GetTransform(GFXTS_VIEW, &viewAtDraw);
    }
};
IPSkyscape* MakeFakeSky() { return new FakeSky(); }
}

TEST_F(RenderTest, TheLoadingBarScalesWithTheScreen)
{
    WriteFile("Data/Textures/back2.jpg", Jpg(16, 16));
    WriteFile("Data/Textures/load.tga", Tga(4, 4, 0xff20c040u));
    struct Case {
        int width, height, percent;
        float right, top, bottom;
    } cases[] = {
        {640, 480, 45, 288.0f, 470.625f, 480.0f},
        {1024, 768, 45, 460.8f, 753.0f, 768.0f},
        {1024, 768, 100, 1024.0f, 753.0f, 768.0f},
        {800, 600, 0, 0.0f, 588.28125f, 600.0f},
        {640, 480, 250, 640.0f, 470.625f, 480.0f},  // beyond 100 stays whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.percent));
        screenWidth = c.width;
        screenHeight = c.height;
        ASSERT_TRUE(Start());
        Device()->ClearTrace();
        m_render->DrawLoadingScreen(c.percent);
        auto quads = ScreenQuads(Device());
        ASSERT_EQ(quads.size(), 2u);
        const GfxTraceEntry& background = *quads[0];
        EXPECT_FLOAT_EQ(background.VertexFloat(0, 0), float(c.width) - 0.5f);
        EXPECT_FLOAT_EQ(background.VertexFloat(1, 4), float(c.height) - 0.5f);
        EXPECT_FLOAT_EQ(background.VertexFloat(1, 24), 0.75f);  // v: the top three quarters
        EXPECT_NE(background.state->textures[0], nullptr);
        const GfxTraceEntry& bar = *quads[1];
        EXPECT_NEAR(bar.VertexFloat(0, 0), c.right, 1e-3f);
        EXPECT_NEAR(bar.VertexFloat(0, 4), c.top, 1e-3f);
        EXPECT_NEAR(bar.VertexFloat(1, 4), c.bottom, 1e-3f);
        EXPECT_FLOAT_EQ(bar.VertexFloat(2, 0), 0.0f);
        EXPECT_FLOAT_EQ(bar.VertexFloat(0, 20), float(std::min(c.percent, 100)));  // repeats per percent
        EXPECT_NE(bar.state->textures[0], nullptr);
        EXPECT_NE(bar.state->textures[0], background.state->textures[0]);
        EXPECT_EQ(bar.state->TSS(0, GFXTSS_COLOROP), GFXTOP_SELECTARG1);
        EXPECT_EQ(Device()->FindCalls(GfxCall::Present).size(), 1u);
        m_render->Stop();
        delete m_render;
        m_render = nullptr;
    }
}

TEST_F(RenderTest, LoadingScreenImagesThatAreMissingAreTriedAgain)
{
    LogLines log;
    ASSERT_TRUE(Start());
    Device()->ClearTrace();
    m_render->DrawLoadingScreen(10);
    EXPECT_EQ(log.Count("back2.jpg"), 1u);
    EXPECT_EQ(log.Count("load.tga"), 1u);
    auto quads = ScreenQuads(Device());
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0]->state->textures[0], nullptr);
    // Still cleared and presented.
    EXPECT_EQ(Device()->FindCalls(GfxCall::Present).size(), 1u);

    WriteFile("Data/Textures/load.tga", Tga(2, 2, 0xffffffffu));
    WriteFile("Data/Textures/back2.jpg", "not an image");
    Device()->ClearTrace();
    m_render->DrawLoadingScreen(20);
    quads = ScreenQuads(Device());
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0]->state->textures[0], nullptr);
    EXPECT_NE(quads[1]->state->textures[0], nullptr);
    EXPECT_GE(log.Count("DXError"), 1u);
}

TEST_F(RenderTest, FadeLevels)
{
    Make();
    struct Case {
        float v, level;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {NAN, 0.0f}, {0.5f, 128.0f}, {1.0f, 256.0f}, {2.0f, 256.0f}};
    for (const Case& c : cases) {
        m_render->SetFadeLevel(c.v);
        EXPECT_FLOAT_EQ(m_render->GetFadeLevel(), c.level) << c.v;
    }
}

TEST_F(RenderTest, TheBlurGridCoversTheScreen)
{
    blur = 1;
    ASSERT_TRUE(Start());
    const CPBlurGrid& grid = m_render->GetBlurGrid();
    ASSERT_TRUE(grid.IsFilled());
    const auto& v = grid.GetVertices();
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);
    EXPECT_FLOAT_EQ(v[0].y, -0.5f);
    EXPECT_FLOAT_EQ(v[24].x, 639.5f);
    EXPECT_FLOAT_EQ(v[24].y, 479.5f);
    EXPECT_FLOAT_EQ(v[12].x, 320.0f);
    EXPECT_FLOAT_EQ(v[12].y, 240.0f);
    EXPECT_FLOAT_EQ(v[7].u, 0.5f);
    EXPECT_FLOAT_EQ(v[7].v, 0.25f);
    const auto& i = grid.GetIndices();
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.begin() + 6), (std::vector<uint16_t>{0, 1, 5, 5, 1, 6}));
    EXPECT_EQ(std::vector<uint16_t>(i.end() - 6, i.end()), (std::vector<uint16_t>{18, 19, 23, 23, 19, 24}));
    // Directions point away from the centre.
    EXPECT_NEAR(grid.GetDirections()[2].x, 0.0f, 1e-6f);
    EXPECT_NEAR(grid.GetDirections()[2].y, -1.0f, 1e-6f);
    // Centre on the top edge: the middle vertex points straight down.
    m_render->UpdateBlurGrid(-1.0f);
    EXPECT_NEAR(grid.GetDirections()[12].x, 0.0f, 1e-6f);
    EXPECT_NEAR(grid.GetDirections()[12].y, 1.0f, 1e-6f);
    m_render->Stop();
    delete m_render;
    m_render = nullptr;

    // With blur off the grid stays unfilled and the update does nothing.
    blur = 0;
    ASSERT_TRUE(Start());
    m_render->UpdateBlurGrid(1.0f);
    EXPECT_FALSE(m_render->GetBlurGrid().IsFilled());
    EXPECT_FLOAT_EQ(m_render->GetBlurGrid().GetDirections()[0].x, 0.0f);
}

TEST_F(RenderTest, ProjectionToTheScreenAndTheSky)
{
    ASSERT_TRUE(Start());
    CPPerspectiveCamera camera;
    camera.SetLookAt(VECTOR3(50, 50, 5), VECTOR3(50, 60, 5), VECTOR3(0, 0, 1));
    camera.BuildFrustum();
    SetCurrentCamera(&camera);
    m_render->Update();
    // The projection is translation-free: a direction from the eye.
    VECTOR3 screen;
    m_render->ProjectToScreen(screen, VECTOR3(0, 10, 0));
    EXPECT_NEAR(screen.x, 320.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 240.0f, 1e-3f);
    EXPECT_FLOAT_EQ(screen.z, 0.0f);
    // Up and to the right of the view: above and right of the centre.
    m_render->ProjectToScreen(screen, VECTOR3(-1, 10, 1));  // left-handed: -x is to the right
    EXPECT_GT(screen.x, 320.0f);
    EXPECT_LT(screen.y, 240.0f);

    // A level: the sky is drawn with the second view, the projection is the
    // main view's sky projection.
    SkyscapeFactory previous = GetSkyscapeFactory();
    SetSkyscapeFactory(&MakeFakeSky);
    FakeSky::calls.clear();
    m_render->LoadSkyscape(3);
    m_render->LoadSkyscape(4);
    EXPECT_EQ(FakeSky::calls, (std::vector<std::string>{"load skyscape3.txt", "deleted", "load skyscape4.txt"}));
    CPPerspectiveCamera second;
    second.SetLookAt(VECTOR3(0, 0, 0), VECTOR3(10, 0, 0), VECTOR3(0, 0, 1));
    second.BuildFrustum();
    m_render->SetLevelViews(&camera, &second);
    FakeSky::calls.clear();
    m_render->Update();
    EXPECT_EQ(FakeSky::calls, (std::vector<std::string>{"render", "draw"}));
    EXPECT_EQ(FakeSky::viewAtDraw, second.GetSkyView());
    EXPECT_EQ(m_render->GetScreenProjection(), camera.GetSkyViewProjection());
    m_render->SetLevelViews(nullptr, nullptr);
    SetCurrentCamera(nullptr);
    SetSkyscapeFactory(previous);
}

TEST_F(RenderTest, NamedBuffersByName)
{
    LogLines log;
    ASSERT_TRUE(Start());
    std::vector<CPVertex> first(4), second(8);
    first[3].x = 3.0f;
    std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    CPNamedBuffers* a = m_render->GetNamedBuffers("Wheel.msh", first.data(), indices.data(), 4, 6);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->vertexCount, 4);
    EXPECT_EQ(a->primitiveCount, 2);
    ASSERT_NE(a->vertexBuffer, nullptr);
    ASSERT_NE(a->indexBuffer, nullptr);
    EXPECT_EQ(a->vertexBuffer->GetPool(), GFXPOOL_MANAGED);
    float x;
    std::memcpy(&x, a->vertexBuffer->GetData() + 3 * 48, 4);
    EXPECT_FLOAT_EQ(x, 3.0f);
    // Another letter case, other data: the first record.
    EXPECT_EQ(m_render->GetNamedBuffers("WHEEL.MSH", second.data(), indices.data(), 8, 6), a);
    EXPECT_EQ(a->vertexCount, 4);

    // Indices past the vertices are refused rather than drawn.
    std::vector<uint16_t> bad = {0, 1, 9};
    CPNamedBuffers* broken = m_render->GetNamedBuffers("broken", first.data(), bad.data(), 4, 3);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->primitiveCount, 0);
    EXPECT_EQ(broken->indexBuffer, nullptr);
    EXPECT_EQ(log.Count("broken"), 1u);

    // Released: the record stays readable with null buffers; a new request makes a new one.
    const uint32_t managed = Device()->GetLiveResourceCount(GFXPOOL_MANAGED);
    m_render->ReleaseNamedBuffers();
    EXPECT_EQ(a->vertexBuffer, nullptr);
    EXPECT_EQ(a->indexBuffer, nullptr);
    EXPECT_EQ(Device()->GetLiveResourceCount(GFXPOOL_MANAGED), managed - 3);
    CPNamedBuffers* again = m_render->GetNamedBuffers("wheel.msh", second.data(), indices.data(), 8, 6);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->vertexCount, 8);
}
