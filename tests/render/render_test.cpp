// The renderer task: device creation, default states, filtering, lights,
// device recovery and stop, on the recording device.
#include "render/render_fixture.h"

#include "platform/offscreen_display.h"
#include "render/DeviceResource.h"

using render_test::LogLines;
using render_test::RenderTest;

namespace
{
struct OrderedHolder : IPDeviceResource {
    std::vector<std::string>* calls;
    std::string name;
    OrderedHolder(std::vector<std::string>* c, std::string n) : calls(c), name(std::move(n)) {}
    void OnDeviceLost() override { calls->push_back(name + " lost"); }
    void OnDeviceReset() override { calls->push_back(name + " reset"); }
};

struct FakePostProcess : IPPostProcess {
    std::vector<std::string> calls;
    HRESULT Restore(GfxDevice* device) override
    {
        calls.push_back(device ? "restore" : "restore null");
        return S_OK;
    }
    void ReleaseTargets() override { calls.push_back("release targets"); }
    void ReleaseResources() override { calls.push_back("release resources"); }
    HRESULT BeginFrame() override { return S_OK; }
    HRESULT Capture() override { return S_OK; }
    HRESULT Composite() override { return S_OK; }
};
}

TEST_F(RenderTest, StartMakesAWindowedDeviceWithTheDefaultStates)
{
    distance = 200;
    ASSERT_TRUE(Start());
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(GetRenderDevice(), Device());
    EXPECT_EQ(GetRender(), m_render);

    const GfxPresentParameters& pp = m_render->GetPresentParameters();
    EXPECT_TRUE(pp.Windowed);
    EXPECT_EQ(pp.BackBufferFormat, GFXFMT_A8R8G8B8);
    EXPECT_EQ(pp.BackBufferWidth, 640u);
    EXPECT_EQ(pp.BackBufferHeight, 480u);
    EXPECT_TRUE(pp.EnableAutoDepthStencil);
    EXPECT_EQ(pp.AutoDepthStencilFormat, GFXFMT_D16);
    EXPECT_EQ(pp.PresentationInterval, GFXPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(pp.MultiSampleType, GFXMULTISAMPLE_NONE);
    EXPECT_FALSE(m_render->IsMultisampling());

    const GfxDeviceState& s = Device()->GetState();
    EXPECT_EQ(s.RS(GFXRS_CULLMODE), GFXCULL_CCW);
    EXPECT_EQ(s.RS(GFXRS_ZFUNC), GFXCMP_LESSEQUAL);
    EXPECT_EQ(s.RS(GFXRS_LIGHTING), 1u);
    EXPECT_FLOAT_EQ(s.RSFloat(GFXRS_FOGSTART), 10.0f);
    EXPECT_FLOAT_EQ(s.RSFloat(GFXRS_FOGEND), 180.0f);
    EXPECT_EQ(s.SS(1, GFXSAMP_ADDRESSU), GFXTADDRESS_CLAMP);
    EXPECT_EQ(s.SS(0, GFXSAMP_ADDRESSU), GFXTADDRESS_WRAP);
    EXPECT_EQ(s.TSS(0, GFXTSS_ALPHAOP), GFXTOP_DISABLE);
    EXPECT_FLOAT_EQ(s.material.Specular.r, 0.3f);
    EXPECT_FLOAT_EQ(s.material.Power, 10.0f);
    EXPECT_EQ(s.fvf, GFXFVF_SCENEVERTEX);

    // One empty frame is shown at start.
    EXPECT_EQ(Device()->GetPresentCount(), 1u);
    // Pass 195 gets the pixel camera: (screenWidth, screenHeight) maps to (1, -1).
    const CPRenderQueue::PassNode* pixels = m_render->GetQueue().FindPass(195);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->camera.Get(), m_render->GetPixelCamera());
    VECTOR3 corner(640.0f, 480.0f, 0.0f), clip;
    Vec3TransformCoord(&clip, &corner, &m_render->GetPixelCamera()->GetView());
    EXPECT_NEAR(clip.x, 1.0f, 1e-6f);
    EXPECT_NEAR(clip.y, -1.0f, 1e-6f);

    CPSmartPtr<CPMaterial> shadow = m_render->GetShadowMaterial();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->GetPassKey(), 16);
    EXPECT_EQ(shadow->GetEffect()->GetName(), "shad2.fx");
    EXPECT_EQ(m_render->GetRootBlock()->GetRingSize(), 4);
}

TEST_F(RenderTest, WithADisplayPresentsWaitForItWindowedAndFullScreen)
{
    // The virtual window of the fixture stands for a run without a display:
    // presents are immediate (the test above). A real window asks for one
    // present per refresh in either mode.
    OffscreenDisplay display;
    for (int full : {0, 1}) {
        SCOPED_TRACE(full ? "full screen" : "windowed");
        fullScreen = full;
        PlatformWindowDesc desc;
        desc.width = screenWidth;
        desc.height = screenHeight;
        desc.fullScreen = full != 0;
        m_window = PlatformWindow::Create(desc);
        ASSERT_NE(m_window, nullptr);
        ASSERT_FALSE(m_window->IsVirtual());
        m_kernel->SetMainWindow(m_window.get());
        ASSERT_TRUE(Start());
        EXPECT_EQ(m_render->GetPresentParameters().PresentationInterval, GFXPRESENT_INTERVAL_ONE);
        m_render->Stop();
        delete m_render;
        m_render = nullptr;
    }
    fullScreen = 0;
}

TEST_F(RenderTest, FullScreenFormatsAndMultisampling)
{
    struct Case {
        const char* name;
        int bpp;
        bool a1r5g5b5Available;
        int contrastSetting;
        uint32_t qualityLevels;
        bool started;
        GfxFormat format;
        bool multisampled;
    } cases[] = {
        {"16-bit where A1R5G5B5 is refused", 16, false, 0, 0, false, GFXFMT_UNKNOWN, false},
        {"16-bit", 16, true, 0, 0, true, GFXFMT_A1R5G5B5, false},
        {"32-bit", 32, false, 0, 0, true, GFXFMT_A8R8G8B8, false},
        {"any other depth is 32-bit", 24, true, 0, 0, true, GFXFMT_A8R8G8B8, false},
        {"contrast 0 never multisamples", 32, true, 0, 4, true, GFXFMT_A8R8G8B8, false},
        {"contrast with 4 quality levels", 32, true, 1, 4, true, GFXFMT_A8R8G8B8, true},
        {"contrast without the capability", 32, true, 1, 0, true, GFXFMT_A8R8G8B8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        fullScreen = 1;
        screenBPP = c.bpp;
        contrast = c.contrastSetting;
        m_direct3d->SetFormatAvailable(GFXFMT_A1R5G5B5, c.a1r5g5b5Available);
        m_direct3d->SetMultiSampleQualityLevels(c.qualityLevels);
        ASSERT_EQ(Start(), c.started);
        EXPECT_EQ(m_render->GetPresentParameters().BackBufferFormat, c.format);
        EXPECT_FALSE(m_render->GetPresentParameters().Windowed);
        EXPECT_EQ(m_render->IsMultisampling(), c.multisampled);
        if (c.multisampled) {
            EXPECT_EQ(m_render->GetPresentParameters().MultiSampleQuality, 3u);
        }
        if (c.started)
            EXPECT_EQ(Device()->GetState().RS(GFXRS_MULTISAMPLEANTIALIAS), 0u);
        else
            EXPECT_EQ(log.Count("DXError"), 1u);
        // Only the listed sizes, once each.
        for (const CPRender::VideoMode& mode : m_render->GetVideoModes())
            EXPECT_TRUE((mode.width == 640 && mode.height == 480) || (mode.width == 800 && mode.height == 600) ||
                        (mode.width == 1024 && mode.height == 768) || (mode.width == 1280 && mode.height == 1024))
                << mode.width << "x" << mode.height;
        if (m_render->IsRunning())
            m_render->Stop();
        delete m_render;
        m_render = nullptr;
        m_direct3d->Release();
        m_direct3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::Recording);
    }
}

TEST_F(RenderTest, StartRefusesWithoutAWindowOrWhenTheDeviceIsRefused)
{
    LogLines log;
    m_kernel->SetMainWindow(nullptr);
    EXPECT_FALSE(Start());
    EXPECT_EQ(GetRenderDevice(), nullptr);
    m_kernel->SetMainWindow(m_window.get());
    setenv("KOVRANT_TEST_FAIL_DEVICE", "1", 1);
    EXPECT_FALSE(m_render->Start());
    unsetenv("KOVRANT_TEST_FAIL_DEVICE");
    EXPECT_EQ(m_render->GetDevice(), nullptr);
    EXPECT_TRUE(m_render->Start());
}

TEST_F(RenderTest, AnisotropicFilteringFollowsTheSetting)
{
    struct Case {
        float setting;
        uint32_t caps;
        uint32_t filter;
        uint32_t maximum;  // 0: not set
    } cases[] = {
        {0.0f, 16, GFXTEXF_LINEAR, 0},
        {0.5f, 16, GFXTEXF_ANISOTROPIC, 8},
        {2.0f, 16, GFXTEXF_ANISOTROPIC, 16},
        {0.3f, 4, GFXTEXF_ANISOTROPIC, 2},
        {1e30f, 8, GFXTEXF_ANISOTROPIC, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        aniso = c.setting;
        GfxCaps caps;
        caps.MaxAnisotropy = c.caps;
        m_direct3d->SetCaps(caps);
        ASSERT_TRUE(Start());
        const GfxDeviceState& s = Device()->GetState();
        EXPECT_EQ(s.SS(0, GFXSAMP_MINFILTER), c.filter);
        EXPECT_EQ(s.SS(0, GFXSAMP_MAGFILTER), c.filter);
        EXPECT_EQ(s.SS(0, GFXSAMP_MIPFILTER), uint32_t(GFXTEXF_LINEAR));
        EXPECT_EQ(s.SS(1, GFXSAMP_MINFILTER), uint32_t(GFXTEXF_LINEAR));
        if (c.maximum) {
            EXPECT_EQ(s.SS(0, GFXSAMP_MAXANISOTROPY), c.maximum);
        }
        m_render->Stop();
        delete m_render;
        m_render = nullptr;
    }
}

TEST_F(RenderTest, TheLightQueueHoldsThirtyAndKeepsTheLastDirectionalLight)
{
    ASSERT_TRUE(Start());
    GfxLight directional[2];
    directional[0].Type = directional[1].Type = GFXLIGHT_DIRECTIONAL;
    directional[0].Direction = VECTOR3(1, 0, 0);
    directional[1].Direction = VECTOR3(0, 1, 0);
    for (int i = 0; i < 31; ++i) {
        GfxLight light;
        light.Type = GFXLIGHT_POINT;
        light.Range = float(i);
        if (i == 3)
            light = directional[0];
        if (i == 20)
            light = directional[1];
        EXPECT_EQ(m_render->SubmitLight(light), i < 30) << i;
    }
    EXPECT_EQ(m_render->GetLightCount(), 30);
    m_render->ApplyLights();
    EXPECT_EQ(m_render->GetLightCount(), 0);
    EXPECT_EQ(m_render->GetDirectionalLight().Direction, directional[1].Direction);
    const GfxDeviceState& s = Device()->GetState();
    ASSERT_GE(s.lights.size(), 30u);
    EXPECT_FLOAT_EQ(s.lights[29].light.Range, 29.0f);
    EXPECT_TRUE(s.lights[29].enabled);

    // Fewer lights next time: the rest up to index 29 go dark.
    GfxLight one;
    m_render->SubmitLight(one);
    m_render->ApplyLights();
    const GfxDeviceState& after = Device()->GetState();
    EXPECT_TRUE(after.lights[0].enabled);
    for (int i = 1; i < 30; ++i)
        EXPECT_FALSE(after.lights[i].enabled) << i;
    EXPECT_EQ(m_render->GetDirectionalLight().Direction, directional[1].Direction);
}

TEST_F(RenderTest, RestoreDeviceSucceedsFailsAndWorksWithoutADevice)
{
    std::vector<std::string> calls;
    FakePostProcess post;
    OrderedHolder first(&calls, "first"), second(&calls, "second");

    // Without a device: only the release broadcast.
    Make();
    m_render->SetPostProcess(&post);
    m_render->RestoreDevice();
    EXPECT_EQ(calls, (std::vector<std::string>{"first lost", "second lost"}));
    EXPECT_EQ(post.calls, std::vector<std::string>{"release targets"});

    // Success: released, reset, rebuilt, default states again.
    ASSERT_TRUE(m_render->Start());
    calls.clear();
    post.calls.clear();
    CPBaseCamera* oldPixelCamera = m_render->GetPixelCamera();
    Device()->SimulateDeviceLoss(true);
    m_render->RestoreDevice();
    EXPECT_EQ(calls, (std::vector<std::string>{"first lost", "second lost", "first reset", "second reset"}));
    EXPECT_EQ(post.calls, (std::vector<std::string>{"release targets", "restore"}));
    EXPECT_EQ(Device()->GetResetCount(), 1u);
    EXPECT_EQ(Device()->TestCooperativeLevel(), S_OK);
    EXPECT_FLOAT_EQ(Device()->GetState().RSFloat(GFXRS_FOGEND), 0.9f * float(distance));
    EXPECT_NE(m_render->GetPixelCamera(), oldPixelCamera);

    // Failure: a default-pool buffer still alive blocks the reset.
    LogLines log;
    calls.clear();
    post.calls.clear();
    GfxVertexBuffer* pinned = nullptr;
    ASSERT_EQ(Device()->CreateVertexBuffer(480, 0, GFXFVF_SCENEVERTEX, GFXPOOL_DEFAULT, &pinned, nullptr), S_OK);
    m_render->SubmitLight(GfxLight());
    Device()->SimulateDeviceLoss(true);
    m_render->RestoreDevice();
    EXPECT_EQ(calls, (std::vector<std::string>{"first lost", "second lost"}));
    EXPECT_EQ(post.calls, std::vector<std::string>{"release targets"});
    EXPECT_EQ(log.Count("Reset"), 1u);
    EXPECT_EQ(m_render->GetLightCount(), 0);
    EXPECT_TRUE(m_render->GetRootBlock()->IsDirty());
    EXPECT_NE(Device()->TestCooperativeLevel(), S_OK);

    // Once the buffer is gone a later call succeeds.
    pinned->Release();
    m_render->RestoreDevice();
    EXPECT_EQ(Device()->TestCooperativeLevel(), S_OK);
    m_render->SetPostProcess(nullptr);
}

TEST_F(RenderTest, StopLetsTheDeviceGo)
{
    FakePostProcess post;
    Make();
    m_render->SetPostProcess(&post);
    ASSERT_TRUE(m_render->Start());
    EXPECT_EQ(post.calls, std::vector<std::string>{"restore"});
    m_render->Stop();
    EXPECT_EQ(m_render->GetDevice(), nullptr);
    EXPECT_EQ(GetRenderDevice(), nullptr);
    EXPECT_FALSE(m_render->GetShadowMaterial());
    EXPECT_EQ(post.calls.back(), "release resources");
    EXPECT_TRUE(m_render->IsFinished());
    // A frame without a device draws nothing and does not fail.
    m_render->Update();
    EXPECT_FALSE(m_render->WasLastFrameDrawn());
    m_render->SetPostProcess(nullptr);
}
