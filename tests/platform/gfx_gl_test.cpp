// Pixels drawn by the GL device headless (EGL surfaceless), read back from
// its back buffer. Expected values are worked out by hand from the rules the
// callers rely on; a device that cannot start fails here, it is not skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <string>
#include <fstream>
#include <filesystem>

#include "platform/gfx/Direct3D.h"
#include "platform/gfx/GLDevice.h"
#include "platform/gl_test_device.h"

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

struct SceneVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(SceneVertex) == 48);

int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xff); }

MATRIX Identity()
{
    MATRIX m;
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

class GfxGLTest : public ::testing::Test
{
protected:
    static constexpr uint32_t W = 16, H = 12;

    void SetUp() override
    {
        m_d3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::GL);
        ASSERT_NE(nullptr, m_d3d);
        GfxPresentParameters pp;
        pp.BackBufferWidth = W;
        pp.BackBufferHeight = H;
        pp.BackBufferFormat = BackBufferFormat();
        pp.Windowed = true;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = DepthFormat();
        ASSERT_EQ(S_OK, m_d3d->CreateDevice(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, nullptr,
                                            GFXCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_device))
            << "the headless GL device (EGL surfaceless, OpenGL 3.3 core) must start here";
        m_device->SetRenderState(GFXRS_LIGHTING, 0);
        m_device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        m_device->SetRenderState(GFXRS_ZENABLE, 0);
        m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
        m_device->SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_DIFFUSE);
        m_device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG2);
        m_device->SetTextureStageState(0, GFXTSS_ALPHAARG2, GFXTA_DIFFUSE);
        ASSERT_EQ(S_OK, m_device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0));
        ASSERT_EQ(S_OK, m_device->BeginScene());
    }
    void TearDown() override
    {
        if (m_device) {
            m_device->EndScene();
            EXPECT_EQ(0u, m_device->Release());
        }
        if (m_d3d)
            m_d3d->Release();
    }
    virtual GfxFormat BackBufferFormat() const { return GFXFMT_A8R8G8B8; }
    virtual GfxFormat DepthFormat() const { return GFXFMT_D16; }

    std::vector<uint32_t> Pixels()
    {
        std::vector<uint32_t> argb;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(S_OK, m_device->ReadBackBuffer(argb, &w, &h));
        EXPECT_EQ(W, w);
        EXPECT_EQ(H, h);
        argb.resize(W * H);
        return argb;
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return Pixels()[y * W + x]; }

    // A pre-transformed rectangle as a two-triangle strip.
    HRESULT Rect(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f, float u0 = 0, float v0 = 0,
                 float u1 = 1, float v1 = 1)
    {
        const ScreenVertex v[4] = {
            {x1, y0, z, 1, color, u1, v0},
            {x1, y1, z, 1, color, u1, v1},
            {x0, y0, z, 1, color, u0, v0},
            {x0, y1, z, 1, color, u0, v1},
        };
        m_device->SetFVF(GFXFVF_SCREENVERTEX);
        return m_device->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
    }
    HRESULT FullScreen(uint32_t color, float z = 0.5f)
    {
        return Rect(-0.5f, -0.5f, W - 0.5f, H - 0.5f, color, z);
    }

    // A quad facing the camera at view depth z, covering the screen through the projection below.
    HRESULT SceneQuad(float z, uint32_t diffuse, float u = 0, float v = 0)
    {
        const float s = 2.0f * z;
        SceneVertex q[4] = {
            {-s, s, z, 0, 0, -1, diffuse, 0, u, v, 0, 0},
            {s, s, z, 0, 0, -1, diffuse, 0, u, v, 0, 0},
            {-s, -s, z, 0, 0, -1, diffuse, 0, u, v, 0, 0},
            {s, -s, z, 0, 0, -1, diffuse, 0, u, v, 0, 0},
        };
        m_device->SetFVF(GFXFVF_SCENEVERTEX);
        return m_device->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, q, sizeof(SceneVertex));
    }
    // Camera at the origin looking along +z; near 1, far 100, 90 degrees.
    void Perspective()
    {
        const MATRIX identity = Identity();
        MATRIX proj;
        const float n = 1.0f, f = 100.0f;
        proj._11 = 1.0f;
        proj._22 = 1.0f;
        proj._33 = f / (f - n);
        proj._34 = 1.0f;
        proj._43 = -n * f / (f - n);
        m_device->SetTransform(GFXTS_WORLD, &identity);
        m_device->SetTransform(GFXTS_VIEW, &identity);
        m_device->SetTransform(GFXTS_PROJECTION, &proj);
    }
    GfxTexture* SolidTexture(GfxFormat format, const std::vector<uint32_t>& texels, uint32_t width)
    {
        GfxTexture* t = nullptr;
        const uint32_t height = uint32_t(texels.size()) / width;
        EXPECT_EQ(S_OK, m_device->CreateTexture(width, height, 1, 0, format, GFXPOOL_MANAGED, &t, nullptr));
        GfxLockedRect rect;
        EXPECT_EQ(S_OK, t->LockRect(0, &rect, nullptr, 0));
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch, &texels[y * width], width * 4);
        t->UnlockRect(0);
        return t;
    }
    void PointSampling()
    {
        m_device->SetSamplerState(0, GFXSAMP_MINFILTER, GFXTEXF_POINT);
        m_device->SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_POINT);
        m_device->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_NONE);
    }

    GfxDirect3D* m_d3d = nullptr;
    GfxDevice* m_device = nullptr;
};

TEST_F(GfxGLTest, ClearIsExactAndKeepsToItsRectangles)
{
    ASSERT_EQ(S_OK, m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff336699u, 1.0f, 0));
    for (uint32_t p : Pixels())
        ASSERT_EQ(0xff336699u, p);
    const GfxClearRect rect{2, 3, 5, 4};
    ASSERT_EQ(S_OK, m_device->Clear(1, &rect, GFXCLEAR_TARGET, 0x80102030u, 1.0f, 0));
    const std::vector<uint32_t> px = Pixels();
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const bool inside = x >= 2 && x < 5 && y == 3;
            ASSERT_EQ(inside ? 0x80102030u : 0xff336699u, px[y * W + x]) << x << "," << y;
        }
}

TEST_F(GfxGLTest, PretransformedQuadOnPixelEdgesCoversExactlyItsPixels)
{
    ASSERT_EQ(S_OK, FullScreen(0xffffffffu));
    for (uint32_t p : Pixels())
        ASSERT_EQ(0xffffffffu, p);
    m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    // Columns 3..9 and rows 2..6: edges at -0.5 offsets.
    ASSERT_EQ(S_OK, Rect(2.5f, 1.5f, 9.5f, 6.5f, 0xff00ff00u));
    const std::vector<uint32_t> px = Pixels();
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const bool inside = x >= 3 && x <= 9 && y >= 2 && y <= 6;
            ASSERT_EQ(inside ? 0xff00ff00u : 0xff000000u, px[y * W + x]) << x << "," << y;
        }
}

TEST_F(GfxGLTest, CullModeByWinding)
{
    struct Case {
        bool pretransformed;
        bool clockwise;  // as seen on the screen
        GfxCull cull;
        bool drawn;
    };
    std::vector<Case> cases;
    for (bool pretransformed : {true, false})
        for (bool clockwise : {true, false}) {
            cases.push_back({pretransformed, clockwise, GFXCULL_NONE, true});
            cases.push_back({pretransformed, clockwise, GFXCULL_CCW, clockwise});
            cases.push_back({pretransformed, clockwise, GFXCULL_CW, !clockwise});
        }
    const MATRIX identity = Identity();
    for (const Case& c : cases) {
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        m_device->SetRenderState(GFXRS_CULLMODE, c.cull);
        HRESULT hr;
        if (c.pretransformed) {
            // Screen y runs down: top-left, top-right, bottom-left turns clockwise.
            ScreenVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xffffffffu, 0, 0},
                                 {W - 0.5f, -0.5f, 0.5f, 1, 0xffffffffu, 0, 0},
                                 {-0.5f, H - 0.5f, 0.5f, 1, 0xffffffffu, 0, 0}};
            if (!c.clockwise)
                std::swap(v[1], v[2]);
            m_device->SetFVF(GFXFVF_SCREENVERTEX);
            hr = m_device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex));
        } else {
            // Clip y runs up: top-left, top-right, bottom-left is clockwise on the screen too.
            m_device->SetTransform(GFXTS_WORLD, &identity);
            m_device->SetTransform(GFXTS_VIEW, &identity);
            m_device->SetTransform(GFXTS_PROJECTION, &identity);
            SceneVertex v[3] = {{-1, 1, 0.5f, 0, 0, -1, 0xffffffffu, 0, 0, 0, 0, 0},
                                {1, 1, 0.5f, 0, 0, -1, 0xffffffffu, 0, 0, 0, 0, 0},
                                {-1, -1, 0.5f, 0, 0, -1, 0xffffffffu, 0, 0, 0, 0, 0}};
            if (!c.clockwise)
                std::swap(v[1], v[2]);
            m_device->SetFVF(GFXFVF_SCENEVERTEX);
            hr = m_device->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, v, sizeof(SceneVertex));
        }
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(c.drawn ? 0xffffffffu : 0xff000000u, Pixel(1, 1))
            << (c.pretransformed ? "pretransformed " : "transformed ") << (c.clockwise ? "cw" : "ccw")
            << " cull " << c.cull;
    }
}

TEST_F(GfxGLTest, AlphaBlendIsWithinOneUnit)
{
    m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff0000ffu, 1.0f, 0);
    m_device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
    m_device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
    ASSERT_EQ(S_OK, FullScreen(0x80ff0000u));
    const uint32_t p = Pixel(5, 5);
    EXPECT_NEAR(128, Channel(p, 16), 1);  // 255 * 128/255
    EXPECT_EQ(0, Channel(p, 8));
    EXPECT_NEAR(127, Channel(p, 0), 1);   // 255 * 127/255
    // Additive composite: source colour times itself plus the destination.
    m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff202020u, 1.0f, 0);
    m_device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCCOLOR);
    m_device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ONE);
    ASSERT_EQ(S_OK, FullScreen(0xff808080u));
    EXPECT_NEAR(0x20 + 64, Channel(Pixel(2, 2), 8), 1);
}

TEST_F(GfxGLTest, LessEqualDepthKeepsTheNearerOrEqualSurface)
{
    m_device->SetRenderState(GFXRS_ZENABLE, 1);
    m_device->SetRenderState(GFXRS_ZWRITEENABLE, 1);
    m_device->SetRenderState(GFXRS_ZFUNC, GFXCMP_LESSEQUAL);
    struct Step {
        float z;
        uint32_t color, expected;
    } steps[] = {
        {0.5f, 0xffff0000u, 0xffff0000u},  // first: passes the cleared 1.0
        {0.5f, 0xff00ff00u, 0xff00ff00u},  // equal passes
        {0.6f, 0xff0000ffu, 0xff00ff00u},  // farther fails
        {0.3f, 0xffffffffu, 0xffffffffu},  // nearer passes
    };
    for (const Step& s : steps) {
        ASSERT_EQ(S_OK, FullScreen(s.color, s.z));
        EXPECT_EQ(s.expected, Pixel(7, 3)) << "z " << s.z;
    }
    // Depth off draws over everything and writes no depth.
    m_device->SetRenderState(GFXRS_ZENABLE, 0);
    ASSERT_EQ(S_OK, FullScreen(0xff123456u, 0.9f));
    EXPECT_EQ(0xff123456u, Pixel(7, 3));
    m_device->SetRenderState(GFXRS_ZENABLE, 1);
    ASSERT_EQ(S_OK, FullScreen(0xff654321u, 0.35f));
    EXPECT_EQ(0xff123456u, Pixel(7, 3)) << "the stored depth is still 0.3";
}

TEST_F(GfxGLTest, LightingFollowsMaterialAndLights)
{
    Perspective();
    m_device->SetRenderState(GFXRS_LIGHTING, 1);
    for (GfxRenderStateType source :
         {GFXRS_DIFFUSEMATERIALSOURCE, GFXRS_AMBIENTMATERIALSOURCE, GFXRS_SPECULARMATERIALSOURCE})
        m_device->SetRenderState(source, GFXMCS_MATERIAL);
    m_device->SetRenderState(GFXRS_AMBIENT, 0xff202020u);
    GfxMaterial material;
    material.Diffuse = COLORVALUE(1, 1, 1, 1);
    material.Ambient = COLORVALUE(1, 1, 1, 1);
    m_device->SetMaterial(&material);
    GfxLight red;
    red.Type = GFXLIGHT_DIRECTIONAL;
    red.Diffuse = COLORVALUE(0.5f, 0, 0, 0);
    red.Direction = VECTOR3(0, 0, 1);  // shining away from the camera, onto the face
    GfxLight green = red;
    green.Diffuse = COLORVALUE(0, 1, 0, 0);
    green.Direction = VECTOR3(0, 0.8660254f, 0.5f);  // 60 degrees off the normal: half
    GfxLight behind = red;
    behind.Diffuse = COLORVALUE(0, 0, 1, 0);
    behind.Direction = VECTOR3(0, 0, -1);  // lights the back only
    m_device->SetLight(0, &red);
    m_device->SetLight(1, &green);
    m_device->SetLight(2, &behind);

    struct Case {
        bool red, green, behind;
        int r, g, b;
    } cases[] = {
        {true, false, false, 32 + 128, 32, 32},
        {true, true, false, 32 + 128, 32 + 128, 32},
        {false, true, true, 32, 32 + 128, 32},
        {false, false, false, 32, 32, 32},
    };
    for (const Case& c : cases) {
        m_device->LightEnable(0, c.red);
        m_device->LightEnable(1, c.green);
        m_device->LightEnable(2, c.behind);
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        ASSERT_EQ(S_OK, SceneQuad(5.0f, 0xff0000ffu));  // the vertex colour is ignored while lit
        const uint32_t p = Pixel(8, 6);
        EXPECT_NEAR(c.r, Channel(p, 16), 1) << c.red << c.green << c.behind;
        EXPECT_NEAR(c.g, Channel(p, 8), 1) << c.red << c.green << c.behind;
        EXPECT_NEAR(c.b, Channel(p, 0), 1) << c.red << c.green << c.behind;
    }
    // A point light on the axis, lighting per vertex: every corner of the quad
    // (x, y = +-10 at z = 5) lies at d = sqrt(216) from (0, 0, 1), gets
    // N.L = 4 / d and attenuation 1 / (0.5 d); beyond the range nothing.
    GfxLight point;
    point.Type = GFXLIGHT_POINT;
    point.Diffuse = COLORVALUE(1, 1, 1, 0);
    point.Position = VECTOR3(0, 0, 1);
    point.Attenuation1 = 0.5f;
    point.Range = 100;
    m_device->LightEnable(0, false);
    m_device->LightEnable(1, false);
    m_device->LightEnable(2, false);
    m_device->SetLight(3, &point);
    m_device->LightEnable(3, true);
    m_device->SetRenderState(GFXRS_AMBIENT, 0);
    m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    ASSERT_EQ(S_OK, SceneQuad(5.0f, 0xff0000ffu));
    const float d = std::sqrt(216.0f);
    EXPECT_NEAR(255.0f * (4.0f / d) / (0.5f * d), float(Channel(Pixel(8, 6), 16)), 1.0f);
    point.Range = 14;
    m_device->SetLight(3, &point);
    m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    ASSERT_EQ(S_OK, SceneQuad(5.0f, 0xff0000ffu));
    EXPECT_EQ(0xff000000u, Pixel(8, 6));
    // A point light in a lower slot than a directional one: the shader takes
    // the kinds in its own order, and each light still lights as its kind.
    point.Range = 100;
    m_device->LightEnable(3, false);
    m_device->SetLight(0, &point);
    m_device->SetLight(4, &red);
    m_device->LightEnable(0, true);
    m_device->LightEnable(4, true);
    m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    ASSERT_EQ(S_OK, SceneQuad(5.0f, 0xff0000ffu));
    const float pointShare = 255.0f * (4.0f / d) / (0.5f * d);
    EXPECT_NEAR(128.0f + pointShare, float(Channel(Pixel(8, 6), 16)), 1.5f);
    EXPECT_NEAR(pointShare, float(Channel(Pixel(8, 6), 8)), 1.5f);
}

TEST_F(GfxGLTest, UnlitDrawUsesTheVertexColour)
{
    Perspective();
    m_device->SetRenderState(GFXRS_LIGHTING, 0);
    GfxMaterial material;
    material.Diffuse = COLORVALUE(1, 0, 0, 1);
    m_device->SetMaterial(&material);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    ASSERT_EQ(S_OK, SceneQuad(5.0f, 0xff00c000u));
    EXPECT_EQ(0xff00c000u, Pixel(4, 4)) << "no texture bound passes the diffuse through";
}

TEST_F(GfxGLTest, StageOperationsCombineTextureAndDiffuse)
{
    GfxTexture* texture = SolidTexture(GFXFMT_A8R8G8B8, {0x8080ff40u}, 1);
    m_device->SetTexture(0, texture);
    const uint32_t diffuse = 0xff8080ffu;
    struct Case {
        GfxTextureOp op;
        uint32_t expected;  // the same operation on colour and alpha
    } cases[] = {
        {GFXTOP_MODULATE, 0x80408040u},
        {GFXTOP_SELECTARG1, 0x8080ff40u},
        {GFXTOP_SELECTARG2, 0xff8080ffu},
    };
    for (const Case& c : cases) {
        m_device->SetTextureStageState(0, GFXTSS_COLOROP, c.op);
        m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
        m_device->SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_DIFFUSE);
        m_device->SetTextureStageState(0, GFXTSS_ALPHAOP, c.op);
        m_device->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
        m_device->SetTextureStageState(0, GFXTSS_ALPHAARG2, GFXTA_DIFFUSE);
        ASSERT_EQ(S_OK, FullScreen(diffuse));
        const uint32_t p = Pixel(3, 3);
        for (int shift : {24, 16, 8, 0})
            EXPECT_NEAR(Channel(c.expected, shift), Channel(p, shift), 1) << "op " << c.op << " shift " << shift;
    }
    // Alpha DISABLE on stage 0 gives the diffuse alpha.
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
    m_device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_DISABLE);
    ASSERT_EQ(S_OK, FullScreen(0x33ffffffu));
    EXPECT_EQ(0x33, Channel(Pixel(3, 3), 24));
    texture->Release();
}

TEST_F(GfxGLTest, LinearVertexFogAtItsStartAndEnd)
{
    Perspective();
    m_device->SetRenderState(GFXRS_FOGENABLE, 1);
    m_device->SetRenderState(GFXRS_FOGVERTEXMODE, GFXFOG_LINEAR);
    m_device->SetRenderState(GFXRS_FOGSTART, GfxFloatBits(10.0f));
    m_device->SetRenderState(GFXRS_FOGEND, GfxFloatBits(30.0f));
    m_device->SetRenderState(GFXRS_FOGCOLOR, 0xffff0000u);
    struct Case {
        float z;
        int red, blue;
    } cases[] = {{5.0f, 0, 255}, {10.0f, 0, 255}, {20.0f, 128, 128}, {30.0f, 255, 0}, {60.0f, 255, 0}};
    for (const Case& c : cases) {
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        ASSERT_EQ(S_OK, SceneQuad(c.z, 0xff0000ffu));
        const uint32_t p = Pixel(8, 6);
        EXPECT_NEAR(c.red, Channel(p, 16), 2) << "z " << c.z;
        EXPECT_NEAR(c.blue, Channel(p, 0), 2) << "z " << c.z;
    }
    // Pre-transformed vertices take no fog.
    ASSERT_EQ(S_OK, FullScreen(0xff0000ffu));
    EXPECT_EQ(0xff0000ffu, Pixel(8, 6));
}

TEST_F(GfxGLTest, FogStartEqualToEndFogsEverything)
{
    // A zero fog range has a fog factor of 0 wherever the vertex lies.
    Perspective();
    m_device->SetRenderState(GFXRS_FOGENABLE, 1);
    m_device->SetRenderState(GFXRS_FOGVERTEXMODE, GFXFOG_LINEAR);
    m_device->SetRenderState(GFXRS_FOGSTART, GfxFloatBits(20.0f));
    m_device->SetRenderState(GFXRS_FOGEND, GfxFloatBits(20.0f));
    m_device->SetRenderState(GFXRS_FOGCOLOR, 0xffff0000u);
    for (float z : {10.0f, 20.0f, 40.0f}) {
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        ASSERT_EQ(S_OK, SceneQuad(z, 0xff0000ffu));
        EXPECT_EQ(0xffff0000u, Pixel(8, 6)) << "z " << z;
    }
}

TEST_F(GfxGLTest, TextureArgumentWithoutATextureReadsTheDiffuse)
{
    // No texture bound: a stage that reads TEXTURE passes the colour and alpha
    // it would start from (the diffuse on stage 0), so an untextured quad keeps
    // its diffuse alpha under SELECTARG1(TEXTURE).
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    m_device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
    m_device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
    m_device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
    m_device->SetRenderState(GFXRS_ALPHAREF, 0xc0);
    m_device->SetRenderState(GFXRS_ALPHAFUNC, GFXCMP_GREATEREQUAL);
    struct Case {
        bool alphaTest;
        uint32_t expected;  // over black
    } cases[] = {
        {false, 0xff804020u},  // half of 0xff8040 blended over black
        {true, 0xff000000u},   // alpha 0x80 fails ">= 0xc0": nothing drawn
    };
    for (const Case& c : cases) {
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        m_device->SetRenderState(GFXRS_ALPHATESTENABLE, c.alphaTest ? 1 : 0);
        ASSERT_EQ(S_OK, FullScreen(0x80ff8040u));
        const uint32_t p = Pixel(3, 3);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(Channel(c.expected, shift), Channel(p, shift), 1) << "alpha test " << c.alphaTest;
    }
    // A later stage without a texture passes the current colour through too.
    m_device->SetRenderState(GFXRS_ALPHATESTENABLE, 0);
    m_device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    m_device->SetRenderState(GFXRS_TEXTUREFACTOR, 0xff00ff00u);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TFACTOR);
    m_device->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(1, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    m_device->SetTextureStageState(1, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(1, GFXTSS_ALPHAARG1, GFXTA_CURRENT);
    ASSERT_EQ(S_OK, FullScreen(0xff0000ffu));
    EXPECT_EQ(0xff00ff00u, Pixel(3, 3));
    m_device->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_DISABLE);
}

TEST_F(GfxGLTest, DotProduct3ReplacesTheStageAlpha)
{
    // 4 * ((0.753 - 0.5)^2 + 2 * (0.502 - 0.5)^2) = 0.256, in colour and alpha
    // alike, whatever the alpha operation says.
    m_device->SetRenderState(GFXRS_TEXTUREFACTOR, 0xffc08080u);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_DOTPRODUCT3);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_DIFFUSE);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_TFACTOR);
    m_device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_DIFFUSE);
    ASSERT_EQ(S_OK, FullScreen(0x20c08080u));
    const uint32_t p = Pixel(3, 3);
    for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(65, Channel(p, shift), 2) << "shift " << shift;
}

TEST_F(GfxGLTest, AddressModesAtUOnePointTwoFive)
{
    GfxTexture* texture = SolidTexture(GFXFMT_A8R8G8B8, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}, 4);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    PointSampling();
    struct Case {
        GfxTextureAddress mode;
        uint32_t expected;
    } cases[] = {{GFXTADDRESS_WRAP, 0xff00ff00u}, {GFXTADDRESS_CLAMP, 0xffffffffu}};
    for (const Case& c : cases) {
        m_device->SetSamplerState(0, GFXSAMP_ADDRESSU, c.mode);
        ASSERT_EQ(S_OK, Rect(-0.5f, -0.5f, W - 0.5f, H - 0.5f, 0xffffffffu, 0.5f, 1.25f, 0.5f, 1.25f, 0.5f));
        EXPECT_EQ(c.expected, Pixel(6, 6)) << "mode " << c.mode;
    }
    texture->Release();
}

TEST_F(GfxGLTest, TexturesKeepTheirRowOrder)
{
    // Top row red, green; bottom row blue, white.
    GfxTexture* texture =
        SolidTexture(GFXFMT_A8R8G8B8, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}, 2);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    PointSampling();
    ASSERT_EQ(S_OK, Rect(-0.5f, -0.5f, W - 0.5f, H - 0.5f, 0xffffffffu));
    const std::vector<uint32_t> px = Pixels();
    EXPECT_EQ(0xffff0000u, px[0]);
    EXPECT_EQ(0xff00ff00u, px[W - 1]);
    EXPECT_EQ(0xff0000ffu, px[(H - 1) * W]);
    EXPECT_EQ(0xffffffffu, px[H * W - 1]);
    texture->Release();
}

TEST_F(GfxGLTest, XRGBTexturesReadAlphaOne)
{
    GfxTexture* texture = SolidTexture(GFXFMT_X8R8G8B8, {0x0000ff00u}, 1);  // stored alpha byte 0
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    m_device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
    m_device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
    m_device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
    ASSERT_EQ(S_OK, FullScreen(0xffffffffu));
    EXPECT_EQ(0xff00ff00u, Pixel(2, 2));
    texture->Release();
}

class GfxGLXRGBTargetTest : public GfxGLTest
{
protected:
    GfxFormat BackBufferFormat() const override { return GFXFMT_X8R8G8B8; }
};

TEST_F(GfxGLXRGBTargetTest, XRGBBackBufferReadsAlphaOne)
{
    ASSERT_EQ(S_OK, m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0x00102030u, 1.0f, 0));
    EXPECT_EQ(0xff102030u, Pixel(0, 0));
    m_device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_INVDESTALPHA);
    m_device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ONE);
    ASSERT_EQ(S_OK, FullScreen(0x00ffffffu));
    EXPECT_EQ(0xff102030u, Pixel(0, 0)) << "the stored alpha is one, so 1 - alpha adds nothing";
}

class GfxGLStencilTest : public GfxGLTest
{
protected:
    GfxFormat DepthFormat() const override { return GFXFMT_D24S8; }

    // Whether the stencil value under pixel (3, 3) equals value: a red quad
    // drawn only where it does.
    bool StencilIs(uint32_t value)
    {
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        m_device->SetRenderState(GFXRS_STENCILENABLE, 1);
        m_device->SetRenderState(GFXRS_STENCILFUNC, GFXCMP_EQUAL);
        m_device->SetRenderState(GFXRS_STENCILREF, value);
        m_device->SetRenderState(GFXRS_STENCILMASK, 0xff);
        m_device->SetRenderState(GFXRS_STENCILPASS, GFXSTENCILOP_KEEP);
        m_device->SetRenderState(GFXRS_STENCILFAIL, GFXSTENCILOP_KEEP);
        EXPECT_EQ(S_OK, FullScreen(0xffff0000u));
        return Pixel(3, 3) == 0xffff0000u;
    }
};

TEST_F(GfxGLStencilTest, StencilStatesDecideWhatIsDrawnAndWhatIsWritten)
{
    struct Case {
        uint32_t before;
        GfxCmpFunc func;  // against reference 9
        GfxStencilOp pass, fail;
        uint32_t after;
    } cases[] = {
        {5, GFXCMP_ALWAYS, GFXSTENCILOP_KEEP, GFXSTENCILOP_ZERO, 5},
        {5, GFXCMP_ALWAYS, GFXSTENCILOP_ZERO, GFXSTENCILOP_KEEP, 0},
        {5, GFXCMP_ALWAYS, GFXSTENCILOP_REPLACE, GFXSTENCILOP_KEEP, 9},
        {5, GFXCMP_ALWAYS, GFXSTENCILOP_INVERT, GFXSTENCILOP_KEEP, 250},
        {255, GFXCMP_ALWAYS, GFXSTENCILOP_INCRSAT, GFXSTENCILOP_KEEP, 255},
        {255, GFXCMP_ALWAYS, GFXSTENCILOP_INCR, GFXSTENCILOP_KEEP, 0},
        {0, GFXCMP_ALWAYS, GFXSTENCILOP_DECRSAT, GFXSTENCILOP_KEEP, 0},
        {0, GFXCMP_ALWAYS, GFXSTENCILOP_DECR, GFXSTENCILOP_KEEP, 255},
        {5, GFXCMP_NEVER, GFXSTENCILOP_KEEP, GFXSTENCILOP_REPLACE, 9},
        {5, GFXCMP_LESS, GFXSTENCILOP_INCR, GFXSTENCILOP_DECR, 4},  // LESS: reference < stored value
        {12, GFXCMP_LESS, GFXSTENCILOP_INCR, GFXSTENCILOP_DECR, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.before << " func " << c.func << " pass " << c.pass
                                        << " fail " << c.fail);
        ASSERT_EQ(S_OK, m_device->Clear(0, nullptr, GFXCLEAR_STENCIL, 0, 1.0f, c.before));
        m_device->SetRenderState(GFXRS_STENCILENABLE, 1);
        m_device->SetRenderState(GFXRS_STENCILFUNC, c.func);
        m_device->SetRenderState(GFXRS_STENCILREF, 9);
        m_device->SetRenderState(GFXRS_STENCILMASK, 0xff);
        m_device->SetRenderState(GFXRS_STENCILWRITEMASK, 0xff);
        m_device->SetRenderState(GFXRS_STENCILPASS, c.pass);
        m_device->SetRenderState(GFXRS_STENCILFAIL, c.fail);
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        ASSERT_EQ(S_OK, FullScreen(0xff00ff00u));
        const bool drawn = Pixel(3, 3) == 0xff00ff00u;
        const bool passes = c.func == GFXCMP_ALWAYS || (c.func == GFXCMP_LESS && 9 < c.before);
        EXPECT_EQ(passes, drawn) << "the stencil test decides what is drawn";
        EXPECT_TRUE(StencilIs(c.after));
    }
    // The write mask keeps the bits it leaves out.
    ASSERT_EQ(S_OK, m_device->Clear(0, nullptr, GFXCLEAR_STENCIL, 0, 1.0f, 0xf0));
    m_device->SetRenderState(GFXRS_STENCILFUNC, GFXCMP_ALWAYS);
    m_device->SetRenderState(GFXRS_STENCILPASS, GFXSTENCILOP_ZERO);
    m_device->SetRenderState(GFXRS_STENCILWRITEMASK, 0x0f);
    ASSERT_EQ(S_OK, FullScreen(0xff00ff00u));
    m_device->SetRenderState(GFXRS_STENCILWRITEMASK, 0xff);
    EXPECT_TRUE(StencilIs(0xf0));
    // Without STENCILENABLE nothing is tested.
    m_device->SetRenderState(GFXRS_STENCILENABLE, 0);
    m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    m_device->SetRenderState(GFXRS_STENCILFUNC, GFXCMP_NEVER);
    ASSERT_EQ(S_OK, FullScreen(0xff00ff00u));
    EXPECT_EQ(0xff00ff00u, Pixel(3, 3));
}

TEST_F(GfxGLTest, StretchRectIntoATargetKeepsOrientationAndFilters)
{
    ASSERT_EQ(S_OK, Rect(-0.5f, -0.5f, W - 0.5f, H / 2 - 0.5f, 0xffff0000u));
    ASSERT_EQ(S_OK, Rect(-0.5f, H / 2 - 0.5f, W - 0.5f, H - 0.5f, 0xff0000ffu));
    GfxTexture* target = nullptr;
    ASSERT_EQ(S_OK, m_device->CreateTexture(W / 2, H / 2, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8,
                                            GFXPOOL_DEFAULT, &target, nullptr));
    GfxSurface* level = nullptr;
    ASSERT_EQ(S_OK, target->GetSurfaceLevel(0, &level));
    GfxSurface* back = nullptr;
    ASSERT_EQ(S_OK, m_device->GetRenderTarget(0, &back));
    ASSERT_EQ(S_OK, m_device->StretchRect(back, nullptr, level, nullptr, GFXTEXF_LINEAR));
    std::vector<uint32_t> small;
    ASSERT_EQ(S_OK, m_device->ReadSurface(level, small));
    ASSERT_EQ(size_t(W / 2 * H / 2), small.size());
    EXPECT_EQ(0xffff0000u, small[0]);
    EXPECT_EQ(0xff0000ffu, small[small.size() - 1]);

    // Drawn back from the target through a stage: red stays on top.
    m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    m_device->SetTexture(0, target);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    m_device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    m_device->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_LINEAR);  // one level: must still sample
    PointSampling();
    m_device->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_LINEAR);
    ASSERT_EQ(S_OK, FullScreen(0xffffffffu));
    EXPECT_EQ(0xffff0000u, Pixel(3, 0));
    EXPECT_EQ(0xff0000ffu, Pixel(3, H - 1));

    // Drawing into the target itself, then back to the back buffer.
    ASSERT_EQ(S_OK, m_device->SetRenderTarget(0, level));
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
    ASSERT_EQ(S_OK, Rect(-0.5f, -0.5f, W / 2 - 0.5f, H / 2 - 0.5f, 0xff00ff00u));
    ASSERT_EQ(S_OK, m_device->ReadSurface(level, small));
    EXPECT_EQ(0xff00ff00u, small[small.size() - 1]);
    ASSERT_EQ(S_OK, m_device->SetRenderTarget(0, back));
    EXPECT_EQ(0xff0000ffu, Pixel(3, H - 1)) << "the back buffer was left alone";
    back->Release();
    level->Release();
    target->Release();
}

TEST_F(GfxGLTest, ProgramsJoinTheFixedFunctionStages)
{
    const char* fragment =
        "uniform vec4 tint;\n"
        "uniform sampler2D tex0;\n"
        "out vec4 colour;\n"
        "void main() { colour = d3d_finish(tint * v_diffuse * texture(tex0, v_tex0)); }\n";
    GfxProgram* program = nullptr;
    std::string errors;
    ASSERT_EQ(S_OK, m_device->CreateProgram(nullptr, fragment, &program, &errors)) << errors;
    GfxTexture* texture = SolidTexture(GFXFMT_A8R8G8B8, {0xff00ffffu}, 1);
    m_device->SetTexture(0, texture);
    program->SetVector("tint", VECTOR4(1.0f, 0.5f, 1.0f, 1.0f));
    program->SetInt("tex0", 0);
    ASSERT_EQ(S_OK, m_device->SetProgram(program));
    ASSERT_EQ(S_OK, FullScreen(0xffffffffu));
    const uint32_t p = Pixel(4, 4);
    EXPECT_EQ(0xff, Channel(p, 24));
    EXPECT_EQ(0, Channel(p, 16));
    EXPECT_NEAR(128, Channel(p, 8), 1);
    EXPECT_EQ(0xff, Channel(p, 0));

    // The same program's d3d_finish follows the alpha test as it is turned
    // on and off again: a quarter alpha fails "> 0x80", then draws.
    program->SetVector("tint", VECTOR4(1.0f, 0.5f, 1.0f, 0.25f));
    m_device->SetRenderState(GFXRS_ALPHAREF, 0x80);
    m_device->SetRenderState(GFXRS_ALPHAFUNC, GFXCMP_GREATER);
    for (bool alphaTest : {true, false, true}) {
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        m_device->SetRenderState(GFXRS_ALPHATESTENABLE, alphaTest ? 1 : 0);
        ASSERT_EQ(S_OK, FullScreen(0xffffffffu));
        EXPECT_EQ(alphaTest ? 0 : 0xff, Channel(Pixel(4, 4), 0)) << "alpha test " << alphaTest;
    }
    m_device->SetRenderState(GFXRS_ALPHATESTENABLE, 0);

    // A vertex program with the generated fragment stages.
    const char* vertex =
        "void main() {\n"
        "    gl_Position = d3d_pretransformed(a_position);\n"
        "    v_diffuse = vec4(1.0, 0.0, 0.0, 1.0); v_specular = vec4(0.0);\n"
        "    v_tex0 = a_tex0; v_tex1 = a_tex1; v_fog = 1.0;\n"
        "}\n";
    GfxProgram* second = nullptr;
    ASSERT_EQ(S_OK, m_device->CreateProgram(vertex, nullptr, &second, &errors)) << errors;
    m_device->SetProgram(second);
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
    ASSERT_EQ(S_OK, FullScreen(0xffffffffu));
    EXPECT_EQ(0xffff0000u, Pixel(4, 4));

    GfxProgram* broken = reinterpret_cast<GfxProgram*>(1);
    EXPECT_EQ(E_FAIL, m_device->CreateProgram(nullptr, "void main() { undefined_thing(); }", &broken, &errors));
    EXPECT_EQ(nullptr, broken);
    EXPECT_FALSE(errors.empty());

    second->Release();
    program->Release();
    texture->Release();
    EXPECT_EQ(nullptr, static_cast<GfxGLDevice*>(m_device)->GetState().program) << "released programs unbind";
}

TEST_F(GfxGLTest, ClipPlanesCutAVertexProgramsDrawWhereItsDistancesAreNegativeAndLeaveTheStagesAlone)
{
    // The distance runs from -0.5 at the left edge to 0.5 at the right one.
    const char* vertex =
        "void main() {\n"
        "    gl_Position = d3d_pretransformed(a_position);\n"
        "    v_diffuse = a_diffuse; v_specular = vec4(0.0);\n"
        "    v_tex0 = a_tex0; v_tex1 = a_tex1; v_fog = 1.0;\n"
        "    gl_ClipDistance[0] = a_tex0.x - 0.5;\n"
        "}\n";
    GfxProgram* program = nullptr;
    std::string errors;
    ASSERT_EQ(S_OK, m_device->CreateProgram(vertex, nullptr, &program, &errors)) << errors;
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
    // (Whether a distance the program writes clips while its plane is off
    // is the driver's: the software one clips by it all the same.)
    const struct {
        bool program;
        uint32_t planes;
        bool leftDrawn;
    } cases[] = {{true, 1, false}, {false, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "program " << c.program << " planes " << c.planes);
        m_device->SetProgram(c.program ? program : nullptr);
        m_device->SetRenderState(GFXRS_CLIPPLANEENABLE, c.planes);
        m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        ASSERT_EQ(S_OK, FullScreen(0xff00ff00u));
        EXPECT_EQ(c.leftDrawn ? 0xff00ff00u : 0xff000000u, Pixel(0, H / 2));
        EXPECT_EQ(0xff00ff00u, Pixel(W - 1, H / 2)) << "the right half is inside";
    }
    m_device->SetRenderState(GFXRS_CLIPPLANEENABLE, 0);
    m_device->SetProgram(nullptr);
    program->Release();
}

TEST_F(GfxGLTest, BuffersDrawAfterLocksAndResetResizesTheBackBuffer)
{
    GfxVertexBuffer* vb = nullptr;
    ASSERT_EQ(S_OK, m_device->CreateVertexBuffer(8 * sizeof(ScreenVertex), GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY,
                                                 GFXFVF_SCREENVERTEX, GFXPOOL_DEFAULT, &vb, nullptr));
    GfxIndexBuffer* ib = nullptr;
    ASSERT_EQ(S_OK, m_device->CreateIndexBuffer(12, GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY, GFXFMT_INDEX16,
                                                GFXPOOL_DEFAULT, &ib, nullptr));
    auto fill = [&](uint32_t color) {
        void* data;
        ASSERT_EQ(S_OK, vb->Lock(0, 0, &data, GFXLOCK_DISCARD));
        auto* v = static_cast<ScreenVertex*>(data);
        // Vertices 4..7 are the quad; the first four are never drawn.
        for (int i = 0; i < 4; ++i)
            v[i] = ScreenVertex{0, 0, 0.5f, 1, 0xffff00ffu, 0, 0};
        v[4] = {-0.5f, -0.5f, 0.5f, 1, color, 0, 0};
        v[5] = {W - 0.5f, -0.5f, 0.5f, 1, color, 0, 0};
        v[6] = {-0.5f, H - 0.5f, 0.5f, 1, color, 0, 0};
        v[7] = {W - 0.5f, H - 0.5f, 0.5f, 1, color, 0, 0};
        vb->Unlock();
    };
    void* data;
    ASSERT_EQ(S_OK, ib->Lock(0, 0, &data, 0));
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    m_device->SetFVF(GFXFVF_SCREENVERTEX);
    m_device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    m_device->SetIndices(ib);
    for (uint32_t color : {0xff00ff00u, 0xff0000ffu}) {
        fill(color);
        ASSERT_EQ(S_OK, m_device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 4, 0, 4, 0, 2));
        EXPECT_EQ(color, Pixel(W - 1, H - 1));
    }
    ASSERT_EQ(S_OK, m_device->EndScene());
    GfxPresentParameters pp;
    m_device->GetPresentParameters(&pp);
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 4;
    EXPECT_EQ(GFXERR_INVALIDCALL, m_device->Reset(&pp)) << "the default-pool buffers still live";
    vb->Release();
    ib->Release();
    ASSERT_EQ(S_OK, m_device->Reset(&pp));
    EXPECT_EQ(S_OK, m_device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff445566u, 1.0f, 0));
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(S_OK, m_device->ReadBackBuffer(px, &w, &h));
    EXPECT_EQ(8u, w);
    EXPECT_EQ(4u, h);
    ASSERT_EQ(32u, px.size());
    EXPECT_EQ(0xff445566u, px[31]);
    m_device->BeginScene();
}

}  // namespace

namespace {
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}
}  // namespace

TEST(GfxGLThreads, AHeadlessDeviceStartsNoRasterizerThreads)
{
    // Driver threads that live to the end of the process made the leak
    // checker crash at exit, so a whole test program exited 1.
    const size_t before = ThreadNames().size();
    std::vector<std::string> during;
    {
        GLTestDevice gl(nullptr, 8, 8);
        ASSERT_EQ(S_OK, gl.result);
        ASSERT_EQ(S_OK, gl.device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xff000000u, 1.0f, 0));
        during = ThreadNames();
    }
    // At most the driver's shader-cache queue, which it joins itself at exit.
    EXPECT_LE(during.size(), before + 1);
    for (const std::string& name : during)
        EXPECT_EQ(name.rfind("llvmpipe", 0), std::string::npos) << name;
}
