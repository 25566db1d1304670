#include "render/Render.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/window/EventPump.h"
#include "platform/window/Window.h"
#include "render/Bloom.h"
#include "render/DeviceResource.h"
#include "render/EffectManager.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/RenderBlock.h"
#include "render/RenderError.h"
#include "render/ScreenCapture.h"
#include "render/Skyscape.h"

namespace
{
CPRender* g_render = nullptr;
GfxDevice* g_renderDevice = nullptr;

const char* kSource = "Render\\PRender";

// The pass of the level's own scene (its model loaded with pass-key base 0).
constexpr int kLevelScenePass = 0;

MATRIX Identity()
{
    MATRIX m;
    MatrixIdentity(&m);
    return m;
}

// Sizes the mode list keeps in full screen.
bool IsListedSize(uint32_t width, uint32_t height)
{
    static const std::pair<uint32_t, uint32_t> kSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (auto [w, h] : kSizes)
        if (w == width && h == height)
            return true;
    return false;
}
}

CPRender::CPRender() : m_bloom(std::make_unique<CPBloom>()), m_screenProjection(Identity())
{
    g_render = this;
    m_postProcess = m_bloom.get();
    m_directionalLight.Type = GFXLIGHT_DIRECTIONAL;
    m_directionalLight.Direction = VECTOR3(0.0f, 0.0f, -1.0f);
}

CPRender::~CPRender()
{
    m_sky.reset();
    m_queue.Clear();
    delete m_pixelCamera;
    m_pixelCamera = nullptr;
    delete m_rootBlock;
    m_rootBlock = nullptr;
    m_shadowMaterial = nullptr;
    m_levelMainView = nullptr;
    m_levelSecondView = nullptr;
    m_namedBuffers.ReleaseAll();
    m_lineStrips.clear();
    m_debugLines.clear();
    m_blocksToFill.clear();
    m_videoModes.clear();
    m_postProcess = nullptr;
    m_bloom.reset();
    ReleaseDevice();
    if (g_render == this)
        g_render = nullptr;
}

CPRender* GetRender() { return g_render; }

GfxDevice* GetRenderDevice() { return g_renderDevice; }

void CPRender::SetPostProcess(IPPostProcess* postProcess)
{
    // The own bloom's targets would block every later reset.
    if (m_postProcess == m_bloom.get() && postProcess != m_postProcess && m_bloom)
        m_bloom->ReleaseTargets();
    m_postProcess = postProcess;
}

void CPRender::SetDirect3D(GfxDirect3D* direct3d)
{
    if (direct3d)
        direct3d->AddRef();
    if (m_direct3d)
        m_direct3d->Release();
    m_direct3d = direct3d;
}

// ---------------------------------------------------------------------------
// The task.

bool CPRender::Start()
{
    if (IsRunning())
        return false;
    CPKernel* kernel = GetKernel();
    if (!kernel || !kernel->GetMainWindow()) {
        GetMessageLog()->Print(0, "Render: no main window to draw into\n");
        return false;
    }
    // Lets whole-program tests take the device-failure path.
    if (const char* fail = std::getenv("KOVRANT_TEST_FAIL_DEVICE"); fail && *fail == '1') {
        GetMessageLog()->Print(0, "Render: the graphics device could not be created\n");
        return false;
    }

    GetMessageLog()->Print(0, "Render: initialising\n");
    if (!m_direct3d)
        m_direct3d = GfxDirect3D::Create(GFX_SDK_VERSION);
    if (!m_direct3d)
        return false;
    HRESULT hr = CreateDevice();
    if (FAILED(hr)) {
        // CreateDevice has reported it.
        ReleaseDevice();
        return false;
    }
    // Effects and textures are made on this device from now on.
    if (CPMaterialManager* materials = GetMaterialManager())
        materials->SetDevice(m_device);

    if (!m_rootBlock)
        m_rootBlock = new CPRenderBlock();
    m_rootBlock->CreateBuffers(false, static_ != 0 ? 2 : 4, 0, 0);

    GfxCaps caps;
    m_maxAnisotropy = SUCCEEDED(m_direct3d->GetDeviceCaps(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, &caps))
                          ? int(caps.MaxAnisotropy)
                          : 1;

    SetDefaultRenderStates();
    if (CPMaterialManager* materials = GetMaterialManager())
        m_shadowMaterial = materials->GetMaterial(16, "shad2.fx", {});

    m_device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
    m_device->BeginScene();
    m_device->EndScene();
    m_device->Present(nullptr, nullptr, nullptr, nullptr);

    if (blur != 0)
        m_blurGrid.Fill(screenWidth, screenHeight);

    g_renderDevice = m_device;
    if (m_postProcess)
        m_postProcess->Restore(m_device);
    return IPTask::Start();
}

void CPRender::Stop()
{
    m_shadowMaterial = nullptr;
    // Submissions of a frame that was never drawn hold their nodes; let go
    // of them now, while the nodes' owners still live. The ring's buffers
    // hold the device.
    if (m_rootBlock) {
        m_rootBlock->Reset();
        m_rootBlock->ReleaseBuffers();
    }
    if (m_postProcess)
        m_postProcess->ReleaseResources();
    ReleaseDevice();
    IPTask::Stop();
}

void CPRender::ReleaseDevice()
{
    if (m_loadingBackground)
        m_loadingBackground->Release();
    if (m_loadingBar)
        m_loadingBar->Release();
    m_loadingBackground = m_loadingBar = nullptr;
    if (m_device) {
        if (CPMaterialManager* materials = GetMaterialManager())
            materials->SetDevice(nullptr);
        if (g_renderDevice == m_device)
            g_renderDevice = nullptr;
        m_device->Release();
        m_device = nullptr;
    }
    if (m_direct3d) {
        m_direct3d->Release();
        m_direct3d = nullptr;
    }
    m_boundVertices = nullptr;
    m_boundIndices = nullptr;
}

// ---------------------------------------------------------------------------
// The device.

HRESULT CPRender::CreateDevice()
{
    if (!m_direct3d)
        return E_FAIL;
    CPKernel* kernel = GetKernel();
    auto* window = static_cast<PlatformWindow*>(kernel ? kernel->GetMainWindow() : nullptr);

    m_presentParameters = GfxPresentParameters();
    m_presentParameters.EnableAutoDepthStencil = true;
    m_presentParameters.AutoDepthStencilFormat = GFXFMT_D16;
    m_presentParameters.BackBufferCount = 1;
    m_multisampling = false;

    // With a display, presents wait for it (vertical sync, held to its rate
    // where the driver does not sync); headless runs go as fast as they can.
    const uint32_t interval =
        window && !window->IsVirtual() ? GFXPRESENT_INTERVAL_ONE : GFXPRESENT_INTERVAL_IMMEDIATE;
    const bool windowed = fullScreen == 0;
    if (windowed) {
        m_presentParameters.Windowed = true;
        m_presentParameters.SwapEffect = GFXSWAPEFFECT_DISCARD;
        m_presentParameters.BackBufferFormat = GFXFMT_A8R8G8B8;
        m_presentParameters.BackBufferWidth = uint32_t(screenWidth);
        m_presentParameters.BackBufferHeight = uint32_t(screenHeight);
        m_presentParameters.PresentationInterval = interval;
        m_presentParameters.hDeviceWindow = window;
        EnumerateVideoModes();
    } else {
        m_format16 = SUCCEEDED(m_direct3d->CheckDeviceType(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, GFXFMT_A1R5G5B5,
                                                           GFXFMT_A1R5G5B5, false))
                         ? GFXFMT_A1R5G5B5
                         : GFXFMT_UNKNOWN;
        // The 32-bit format is taken whatever the check says.
        m_direct3d->CheckDeviceType(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, GFXFMT_A8R8G8B8, GFXFMT_A8R8G8B8, false);
        m_format32 = GFXFMT_A8R8G8B8;
        EnumerateVideoModes();
        const GfxFormat chosen = screenBPP == 16 ? m_format16 : m_format32;
        uint32_t quality = 0;
        if (contrast != 0 &&
            SUCCEEDED(m_direct3d->CheckDeviceMultiSampleType(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, chosen, false,
                                                             GFXMULTISAMPLE_NONMASKABLE, &quality))) {
            m_presentParameters.MultiSampleType = GFXMULTISAMPLE_NONMASKABLE;
            m_presentParameters.MultiSampleQuality = quality > 0 ? quality - 1 : 0;
            m_multisampling = true;
        } else {
            m_presentParameters.MultiSampleType = GFXMULTISAMPLE_NONE;
        }
        m_presentParameters.PresentationInterval = interval;
        m_presentParameters.Windowed = false;
        m_presentParameters.SwapEffect = GFXSWAPEFFECT_DISCARD;
        m_presentParameters.BackBufferWidth = uint32_t(screenWidth);
        m_presentParameters.BackBufferHeight = uint32_t(screenHeight);
        m_presentParameters.BackBufferFormat = chosen;
        m_presentParameters.Flags = GFXPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        m_presentParameters.FullScreen_RefreshRateInHz = 0;
        m_presentParameters.hDeviceWindow = window;
    }

    HRESULT hr = m_direct3d->CreateDevice(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, window, m_behaviourFlags,
                                          &m_presentParameters, &m_device);
    if (FAILED(hr)) {
        ReportDeviceError(kSource, __LINE__, "CreateDevice", hr);
        m_device = nullptr;
        m_multisampling = false;
        return hr;
    }
    if (!windowed)
        m_device->SetRenderState(GFXRS_MULTISAMPLEANTIALIAS, 0);
    return hr;
}

void CPRender::EnumerateVideoModes()
{
    if (fullScreen == 0) {
        m_videoModes.push_back(VideoMode{uint32_t(screenWidth), uint32_t(screenHeight), GFXFMT_A8R8G8B8});
        return;
    }
    m_videoModes.clear();
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
    for (GfxFormat format : {m_format16, m_format32}) {
        if (format == GFXFMT_UNKNOWN || !m_direct3d)
            continue;
        const uint32_t count = m_direct3d->GetAdapterModeCount(GFXADAPTER_DEFAULT, format);
        for (uint32_t i = 0; i < count; ++i) {
            GfxDisplayMode mode;
            if (FAILED(m_direct3d->EnumAdapterModes(GFXADAPTER_DEFAULT, format, i, &mode)))
                continue;
            if (!IsListedSize(mode.Width, mode.Height) || !seen.insert({mode.Width, mode.Height, format}).second)
                continue;
            m_videoModes.push_back(VideoMode{mode.Width, mode.Height, format});
        }
    }
    GetMessageLog()->Print(0, "\nRender: available video modes\n");
    for (const VideoMode& mode : m_videoModes)
        GetMessageLog()->Print(0, "%ux%ux%d\n", mode.width, mode.height, mode.format == m_format16 ? 16 : 32);
    GetMessageLog()->Print(0, "\n");
}

void CPRender::SetDefaultRenderStates()
{
    if (!m_device)
        return;
    GfxDevice* d = m_device;
    const VECTOR3 eye(0.0f, 0.0f, 14.5f), at(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    MATRIX view, projection;
    MatrixLookAtLH(&view, &eye, &at, &up);
    MatrixPerspectiveFovLH(&projection, 1.09956f, 4.0f / 3.0f, 0.1f, 1000.0f);
    d->SetTransform(GFXTS_VIEW, &view);
    d->SetTransform(GFXTS_PROJECTION, &projection);

    d->SetRenderState(GFXRS_SPECULARENABLE, 0);
    d->SetRenderState(GFXRS_LIGHTING, 1);
    d->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(GFXRS_ZENABLE, GFXZB_TRUE);
    d->SetRenderState(GFXRS_ZWRITEENABLE, 1);
    d->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
    d->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);

    SetTextureFiltering();

    d->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
    d->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    d->SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_DIFFUSE);
    d->SetSamplerState(0, GFXSAMP_ADDRESSU, GFXTADDRESS_WRAP);
    d->SetSamplerState(0, GFXSAMP_ADDRESSV, GFXTADDRESS_WRAP);
    d->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_DISABLE);
    d->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
    d->SetTextureStageState(0, GFXTSS_ALPHAARG2, GFXTA_DIFFUSE);

    d->SetRenderState(GFXRS_ZFUNC, GFXCMP_LESSEQUAL);
    d->SetRenderState(GFXRS_DITHERENABLE, 1);
    d->SetRenderState(GFXRS_CLIPPING, 1);
    d->SetRenderState(GFXRS_CULLMODE, GFXCULL_CCW);
    d->SetRenderState(GFXRS_AMBIENT, m_ambientColour);
    d->SetFVF(GFXFVF_SCENEVERTEX);

    d->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_DISABLE);
    d->SetTextureStageState(1, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    d->SetTextureStageState(1, GFXTSS_COLORARG2, GFXTA_CURRENT);
    d->SetTextureStageState(1, GFXTSS_ALPHAOP, GFXTOP_DISABLE);
    d->SetTextureStageState(1, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
    d->SetTextureStageState(1, GFXTSS_ALPHAARG2, GFXTA_CURRENT);
    d->SetSamplerState(1, GFXSAMP_ADDRESSU, GFXTADDRESS_CLAMP);
    d->SetSamplerState(1, GFXSAMP_ADDRESSV, GFXTADDRESS_CLAMP);
    d->SetTextureStageState(2, GFXTSS_COLOROP, GFXTOP_DISABLE);
    d->SetTextureStageState(2, GFXTSS_ALPHAOP, GFXTOP_DISABLE);

    GfxMaterial material;
    material.Diffuse = COLORVALUE(1.0f, 1.0f, 1.0f, 1.0f);
    material.Ambient = COLORVALUE(1.0f, 1.0f, 1.0f, 1.0f);
    material.Specular = COLORVALUE(0.3f, 0.3f, 0.3f, 1.0f);
    material.Emissive = COLORVALUE(0.0f, 0.0f, 0.0f, 0.0f);
    material.Power = 10.0f;
    d->SetMaterial(&material);
    d->SetRenderState(GFXRS_DIFFUSEMATERIALSOURCE, GFXMCS_MATERIAL);
    d->SetRenderState(GFXRS_SPECULARMATERIALSOURCE, GFXMCS_MATERIAL);
    d->SetRenderState(GFXRS_AMBIENTMATERIALSOURCE, GFXMCS_MATERIAL);

    d->SetRenderState(GFXRS_FOGENABLE, 1);
    d->SetRenderState(GFXRS_FOGVERTEXMODE, GFXFOG_LINEAR);
    d->SetRenderState(GFXRS_FOGDENSITY, GfxFloatBits(0.0f));
    d->SetRenderState(GFXRS_FOGSTART, GfxFloatBits(10.0f));
    d->SetRenderState(GFXRS_FOGEND, GfxFloatBits(0.9f * float(distance)));
    d->SetRenderState(GFXRS_FOGCOLOR, m_fogColour);

    // The pixel camera of the 2D passes: pixel coordinates, y down.
    auto* pixelCamera = new CPBaseCamera();
    MATRIX ortho;
    MatrixOrthoOffCenterLH(&ortho, 0.0f, float(screenWidth), float(screenHeight), 0.0f, 0.0f, 1.0f);
    pixelCamera->SetView(ortho);
    SetPassCamera(kPixelCameraPass, pixelCamera);
    delete m_pixelCamera;
    m_pixelCamera = pixelCamera;
}

void CPRender::SetTextureFiltering()
{
    if (!m_device)
        return;
    GfxDevice* d = m_device;
    if (aniso > 0.0f) {
        d->SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_ANISOTROPIC);
        d->SetSamplerState(0, GFXSAMP_MINFILTER, GFXTEXF_ANISOTROPIC);
        d->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_LINEAR);
        // Computed wide, so a huge setting cannot overflow the conversion.
        const double maximum = double(m_maxAnisotropy);
        double wanted = std::ceil(maximum * double(aniso));
        if (wanted > maximum)
            wanted = maximum;
        if (wanted < 1.0)
            wanted = 1.0;
        d->SetSamplerState(0, GFXSAMP_MAXANISOTROPY, uint32_t(wanted));
        d->SetSamplerState(1, GFXSAMP_MAGFILTER, GFXTEXF_LINEAR);
        d->SetSamplerState(1, GFXSAMP_MINFILTER, GFXTEXF_LINEAR);
        d->SetSamplerState(1, GFXSAMP_MIPFILTER, GFXTEXF_LINEAR);
    } else {
        for (uint32_t s = 0; s < 2; ++s) {
            d->SetSamplerState(s, GFXSAMP_MAGFILTER, GFXTEXF_LINEAR);
            d->SetSamplerState(s, GFXSAMP_MINFILTER, GFXTEXF_LINEAR);
            d->SetSamplerState(s, GFXSAMP_MIPFILTER, GFXTEXF_LINEAR);
        }
    }
}

void CPRender::RestoreDevice()
{
    BroadcastDeviceLost();
    if (m_postProcess)
        m_postProcess->ReleaseTargets();
    if (!m_device)
        return;
    m_boundVertices = nullptr;
    m_boundIndices = nullptr;
    HRESULT hr = m_device->Reset(&m_presentParameters);
    if (FAILED(hr)) {
        ReportDeviceError(kSource, __LINE__, "Reset", hr);
        if (m_rootBlock)
            m_rootBlock->Reset();
        m_lightCount = 0;
        return;
    }
    BroadcastDeviceReset();
    SetDefaultRenderStates();
    if (m_postProcess)
        m_postProcess->Restore(m_device);
}

CPSmartPtr<CPMaterial> CPRender::GetShadowMaterial() const { return m_shadowMaterial; }

// ---------------------------------------------------------------------------
// Lights.

bool CPRender::SubmitLight(const GfxLight& light)
{
    if (m_lightCount >= kMaxLights)
        return false;
    m_lights[m_lightCount++] = light;
    return true;
}

void CPRender::ApplyLights()
{
    for (int i = 0; i < m_lightCount; ++i) {
        if (m_device)
            m_device->SetLight(uint32_t(i), &m_lights[i]);
        if (m_lights[i].Type == GFXLIGHT_DIRECTIONAL)
            m_directionalLight = m_lights[i];
        if (m_device)
            m_device->LightEnable(uint32_t(i), true);
    }
    if (m_device)
        for (int j = m_lightCount; j < kMaxLights; ++j)
            m_device->LightEnable(uint32_t(j), false);
    m_lightCount = 0;
}

void CPRender::SetAmbientLight(GfxColor colour, float r, float g, float b)
{
    m_ambientColour = colour;
    m_ambient[0] = r;
    m_ambient[1] = g;
    m_ambient[2] = b;
    m_ambient[3] = 1.0f;
    if (m_device)
        m_device->SetRenderState(GFXRS_AMBIENT, colour);
}

void CPRender::SetSkyFog(GfxColor colour, float start, float end)
{
    m_fogColour = colour;
    if (!m_device)
        return;
    m_device->SetRenderState(GFXRS_FOGCOLOR, colour);
    m_device->SetRenderState(GFXRS_FOGSTART, GfxFloatBits(start));
    m_device->SetRenderState(GFXRS_FOGEND, GfxFloatBits(end));
}

// ---------------------------------------------------------------------------
// The queue and the frame.

void CPRender::QueueMaterial(CPMaterial* material) { m_queue.QueueMaterial(material); }

void CPRender::SetPassCamera(int key, CPBaseCamera* camera) { m_queue.SetPassCamera(key, camera); }

void CPRender::SetPassTransform(const MATRIX& world, int key) { m_queue.SetPassTransform(world, key); }

void CPRender::AddBlockToFill(CPRenderBlock* block)
{
    if (!block)
        return;
    for (CPRenderBlock* b : m_blocksToFill)
        if (b == block)
            return;
    m_blocksToFill.push_back(block);
}

void CPRender::SetLevelViews(CPPerspectiveCamera* mainView, CPPerspectiveCamera* secondView)
{
    m_levelMainView = mainView;
    m_levelSecondView = secondView ? secondView : mainView;
}

void CPRender::AddLineStrip(const std::vector<CPVertex>& vertices)
{
    if (vertices.size() >= 2)
        m_lineStrips.push_back(vertices);
}

void CPRender::BindBuffers(GfxVertexBuffer* vertices, GfxIndexBuffer* indices)
{
    // Either buffer differing means a new binding: a half-cached pair would
    // draw with a stale buffer.
    if (vertices == m_boundVertices && indices == m_boundIndices)
        return;
    m_device->SetStreamSource(0, vertices, 0, sizeof(CPVertex));
    m_device->SetIndices(indices);
    m_boundVertices = vertices;
    m_boundIndices = indices;
}

void CPRender::Update()
{
    m_lastFrameDrawn = false;
    if (m_rootBlock)
        m_rootBlock->QueueMaterials();
    for (CPRenderBlock* block : m_blocksToFill)
        block->FillBuffers();
    m_blocksToFill.clear();

    HRESULT cooperative = m_device ? m_device->TestCooperativeLevel() : E_FAIL;
    if (FAILED(cooperative)) {
        // A device that can be reset is restored here, windowed or not; the
        // frame itself draws nothing and drops what was submitted for it.
        if (cooperative == GFXERR_DEVICENOTRESET)
            RestoreDevice();
        for (auto& [key, pass] : m_queue.Passes())
            for (auto& effect : pass.effectNodes)
                CPRenderQueue::StampUsedAndDropItems(*effect, g_FrameCount);
        if (m_rootBlock)
            m_rootBlock->Reset();
        m_lightCount = 0;
        return;
    }
    DrawFrame();
    m_lastFrameDrawn = true;
}

void CPRender::DrawFrame()
{
    GfxDevice* d = m_device;
    m_boundVertices = nullptr;
    m_boundIndices = nullptr;
    d->BeginScene();
    if (m_postProcess)
        m_postProcess->BeginFrame();

    d->Clear(0, nullptr, GFXCLEAR_ZBUFFER, 0, 1.0f, 0);
    d->SetRenderState(GFXRS_CULLMODE, GFXCULL_CCW);

    // Without a current camera the frame keeps identity transforms.
    MATRIX view = Identity(), projection = Identity(), viewProjection = Identity();
    if (CPPerspectiveCamera* camera = GetCurrentCamera()) {
        view = camera->GetView();
        projection = camera->GetProjection();
        viewProjection = view * projection;

        VECTOR3 direction = camera->GetTarget() - camera->GetEye();
        Vec3Normalize(&direction, &direction);
        const VECTOR3 origin(0.0f, 0.0f, 0.0f);
        MATRIX skyView, lens;
        MatrixLookAtLH(&skyView, &origin, &direction, &camera->GetUp());
        MatrixPerspectiveFovLH(&lens, ToRadian(60.0f), 4.0f / 3.0f, 1.0f, 2000.0f);
        m_screenProjection = skyView * lens;

        CPEffectManager* effects = GetEffectManager();
        if (GfxEffect* shared = effects ? effects->GetSharedEffect() : nullptr) {
            const CPSharedEffectHandles& h = effects->GetSharedHandles();
            const float k = m_lightCoefficient;
            const VECTOR3& dir = m_directionalLight.Direction;
            const COLORVALUE& c = m_directionalLight.Diffuse;
            const VECTOR4 light(dir.x, dir.y, dir.z, 1.0f);
            const VECTOR4 lightColour(c.r * k, c.g * k, c.b * k, k);
            const VECTOR4 ambient(m_ambient[0] * k, m_ambient[1] * k, m_ambient[2] * k, m_ambient[3] * k);
            const VECTOR3& eye = camera->GetEye();
            const VECTOR4 cameraPos(eye.x, eye.y, eye.z, 1.0f);
            shared->SetMatrix(h.ViewInv, &camera->GetInverseView());
            shared->SetVector(h.Light, &light);
            shared->SetVector(h.LightColor, &lightColour);
            shared->SetVector(h.Ambient, &ambient);
            shared->SetVector(h.CameraPos, &cameraPos);
        }
    }

    if (m_multisampling)
        d->SetRenderState(GFXRS_MULTISAMPLEANTIALIAS, 1);

    // The sky sets the frame's lights, ambient light and fog before the
    // scene; it is drawn behind the scene's opaque passes (WalkQueue), so
    // the pixels they cover are not filled twice.
    m_skyPending = false;
    if (m_levelMainView) {
        const MATRIX identity = Identity();
        d->SetTransform(GFXTS_WORLD, &identity);
        d->SetTransform(GFXTS_VIEW, &m_levelSecondView->GetSkyView());
        d->SetTransform(GFXTS_PROJECTION, &m_levelSecondView->GetSkyProjection());
        if (m_sky) {
            m_sky->Render(g_DeltaTime);
            m_skyPending = true;
        }
        m_screenProjection = m_levelMainView->GetSkyViewProjection();
    }

    d->SetFVF(GFXFVF_SCENEVERTEX);
    const MATRIX identity = Identity();
    d->SetTransform(GFXTS_WORLD, &identity);
    d->SetTransform(GFXTS_VIEW, &view);
    d->SetTransform(GFXTS_PROJECTION, &projection);

    DrawLineStrips();
    WalkQueue(view, viewProjection);

    m_boundVertices = nullptr;
    m_boundIndices = nullptr;
    m_submittedObjects = 0;
    m_lightCount = 0;

    if (m_fadeLevel < float(kFadeMaximum))
        DrawFadeQuad();

    d->EndScene();
    std::string capture;
    if (FindScreenCaptureRequest("KOVRANT_TEST_SAVE_FRAME", GetPumpPassCount(), capture))
        SaveBackBuffer(d, capture, "the frame");
    d->Present(nullptr, nullptr, nullptr, nullptr);
    if (m_rootBlock)
        m_rootBlock->Reset();
}

void CPRender::DrawLineStrips()
{
    GfxDevice* d = m_device;
    d->SetRenderState(GFXRS_LIGHTING, 0);
    d->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
    for (const auto& strip : m_lineStrips)
        if (strip.size() >= 2)
            d->DrawPrimitiveUP(GFXPT_LINESTRIP, uint32_t(strip.size() - 1), strip.data(), sizeof(CPVertex));
    d->SetRenderState(GFXRS_LIGHTING, 1);
    d->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
}

void CPRender::WalkQueue(const MATRIX& view, const MATRIX& viewProjection)
{
    m_cameraPassCount = 0;
    m_bloomCaptured = false;
    m_bloomComposited = false;
    m_worldDirty = false;
    auto& passes = m_queue.Passes();
    for (auto it = passes.begin(); it != passes.end(); ++it) {
        const int key = it->first;
        CPRenderQueue::PassNode& pass = it->second;
        if (DrawsInAnyOrder(pass)) {
            // A run of such passes goes from its last to its first: what the
            // later passes place (models, cars) stands on what the earlier
            // ones draw (the level), so the depth test passes over the
            // level's pixels they hide instead of shading them twice. The
            // picture is the same: every one of them writes depth and blends
            // nothing.
            auto last = it;
            for (auto next = std::next(it); next != passes.end(); ++next) {
                if (next->second.childCount <= 0)
                    continue;
                if (!DrawsInAnyOrder(next->second))
                    break;
                last = next;
            }
            for (auto run = last;; --run) {
                if (run->second.childCount > 0)
                    DrawPass(run->second, view, viewProjection);
                EndDebugLinesAfter(run->first);
                if (run == it)
                    break;
            }
            it = last;
            continue;
        }
        // The sky comes before anything drawn over what lies behind it, and
        // before the post-processing reads the frame.
        if (m_skyPending && (key >= 120 || (pass.childCount > 0 && key >= 0 && !DrawsOpaque(pass))))
            DrawSkyBehind();
        // At most one post-processing point per pass.
        bool* hook = nullptr;
        if (!m_bloomCaptured && key >= 120)
            hook = &m_bloomCaptured;
        else if (m_bloomCaptured && !m_bloomComposited && key >= 195)
            hook = &m_bloomComposited;
        if (hook) {
            *hook = true;
            if (m_multisampling)
                m_device->SetRenderState(GFXRS_MULTISAMPLEANTIALIAS, 0);
            if (bloom != 0 && m_postProcess) {
                if (hook == &m_bloomCaptured)
                    m_postProcess->Capture();
                else
                    m_postProcess->Composite();
            }
            m_boundVertices = nullptr;
            m_boundIndices = nullptr;
            if (m_multisampling)
                m_device->SetRenderState(GFXRS_MULTISAMPLEANTIALIAS, 1);
        }

        if (pass.childCount > 0 && key >= 0)
            DrawPass(pass, view, viewProjection);

        EndDebugLinesAfter(key);
    }
    if (m_skyPending)
        DrawSkyBehind();
}

void CPRender::EndDebugLinesAfter(int key)
{
    if (key == 20 && m_cameraPassCount == 1) {
        m_debugLines.clear();
        m_debugLineFlag = false;
    }
}

bool CPRender::DrawsInAnyOrder(const CPRenderQueue::PassNode& pass) const
{
    // Before the blur's capture point, without a camera or a world of its
    // own (those set state the passes after them draw with), and opaque.
    return pass.childCount > 0 && pass.key >= 0 && pass.key < 120 && !pass.camera && !pass.hasWorld &&
           DrawsOpaque(pass);
}

bool CPRender::DrawsOpaque(const CPRenderQueue::PassNode& pass)
{
    for (const auto& effectNode : pass.effectNodes) {
        if (effectNode->childCount < 1)
            continue;
        const CPEffect* effect = effectNode->effect.Get();
        const GfxEffect* fx = effect ? effect->GetEffect() : nullptr;
        if (fx && !fx->DrawsOpaque())
            return false;
    }
    return true;
}

void CPRender::DrawSkyBehind()
{
    m_skyPending = false;
    if (!m_sky || !m_levelSecondView)
        return;
    GfxDevice* d = m_device;
    MATRIX world, view, projection;
    d->GetTransform(GFXTS_WORLD, &world);
    d->GetTransform(GFXTS_VIEW, &view);
    d->GetTransform(GFXTS_PROJECTION, &projection);
    const MATRIX identity = Identity();
    d->SetTransform(GFXTS_WORLD, &identity);
    d->SetTransform(GFXTS_VIEW, &m_levelSecondView->GetSkyView());
    d->SetTransform(GFXTS_PROJECTION, &m_levelSecondView->GetSkyProjection());
    m_sky->DrawBehindScene();
    d->SetTransform(GFXTS_WORLD, &world);
    d->SetTransform(GFXTS_VIEW, &view);
    d->SetTransform(GFXTS_PROJECTION, &projection);
    d->SetFVF(GFXFVF_SCENEVERTEX);
    m_boundVertices = nullptr;
    m_boundIndices = nullptr;
}

void CPRender::DrawPass(CPRenderQueue::PassNode& pass, const MATRIX& view, const MATRIX& viewProjection)
{
    GfxDevice* d = m_device;
    const int frame = g_FrameCount;
    if (pass.camera) {
        ++m_cameraPassCount;
        d->SetTransform(GFXTS_VIEW, &pass.camera->GetView());
        d->SetTransform(GFXTS_PROJECTION, &pass.camera->GetProjection());
    }
    if (pass.hasWorld)
        d->SetTransform(GFXTS_WORLD, &pass.world);
    pass.frameStamp = frame;
    // Large meshes are cut to what the frame's camera sees; a pass with a
    // camera of its own draws them whole.
    const CPPerspectiveCamera* sight = pass.camera ? nullptr : GetCurrentCamera();

    auto& effects = pass.effectNodes;
    for (auto eit = effects.begin(); eit != effects.end();) {
        CPRenderQueue::EffectNode& effectNode = **eit;
        if (effectNode.childCount < 1) {
            if (frame - effectNode.frameStamp > kExpiryFrames) {
                m_queue.Recycle(std::move(*eit));
                eit = effects.erase(eit);
                continue;
            }
            ++eit;
            continue;
        }
        CPEffect* effect = effectNode.effect.Get();
        GfxEffect* fx = effect ? effect->GetEffect() : nullptr;
        uint32_t passCount = 0;
        if (!fx || FAILED(effect->Begin(&passCount, 0))) {
            // Skipped this frame: what was queued for it must not pile up.
            CPRenderQueue::StampUsedAndDropItems(effectNode, frame);
            ++eit;
            continue;
        }
        effectNode.frameStamp = frame;

        // The level's scene goes last queued first: it queues its ground
        // before the road, kerbs and line that lie above it (and cover it
        // whatever the order), so the ground under them is not shaded.
        // Models keep their order: their parts can touch at equal depths.
        auto& textures = effectNode.textureNodes;
        const bool lastFirst = pass.key == kLevelScenePass && fx->DrawsOpaque();
        for (size_t i = 0; i < textures.size();) {
            const size_t at = lastFirst ? textures.size() - 1 - i : i;
            CPRenderQueue::TextureNode& textureNode = *textures[at];
            CPMaterial* material = textureNode.material.Get();
            if (!material || material->GetItems().empty()) {
                if (frame - textureNode.frameStamp > kExpiryFrames) {
                    if (material)
                        material->SetQueued(false);
                    m_queue.Recycle(std::move(textures[at]));
                    textures.erase(textures.begin() + std::ptrdiff_t(at));
                    --effectNode.childCount;
                    --pass.childCount;
                    // From the end, the next node is at the same count of
                    // steps; from the front, at the same index.
                    continue;
                }
                ++i;
                continue;
            }
            effect->SetTextures(textureNode.textures.Get());
            textureNode.frameStamp = frame;

            for (CPIVBlock* block : material->GetItems())
                if (block && block->IsWritten())
                    DrawBlock(*block, pass, fx, passCount, view, viewProjection, sight);
            material->ClearItems();
            ++i;
        }
        fx->End();
        ++eit;
    }
}

void CPRender::DrawBlock(const CPIVBlock& block, const CPRenderQueue::PassNode& pass, GfxEffect* fx,
                         uint32_t passCount, const MATRIX& view, const MATRIX& viewProjection,
                         const CPPerspectiveCamera* sight)
{
    GfxDevice* d = m_device;
    // Ring geometry: one draw per run of the block, each from its own pair.
    for (const CPRingRange& range : block.GetRanges()) {
        if (range.vertexCount <= 0 || range.indexCount < 3 || !range.vertexBuffer || !range.indexBuffer)
            continue;
        if (m_worldDirty) {
            const MATRIX world = pass.hasWorld ? pass.world : Identity();
            d->SetTransform(GFXTS_WORLD, &world);
            m_worldDirty = false;
        }
        BindBuffers(range.vertexBuffer, range.indexBuffer);
        fx->SetMatrix("g_mViewProjection", &viewProjection);
        fx->SetMatrix("g_mView", &view);
        for (uint32_t i = 0; i < passCount; ++i) {
            if (FAILED(fx->BeginPass(i)))
                continue;
            HRESULT hr = d->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, uint32_t(range.firstVertex),
                                                 uint32_t(range.vertexCount), uint32_t(range.firstIndex),
                                                 uint32_t(range.indexCount / 3));
            if (FAILED(hr))
                ReportDeviceError(kSource, __LINE__, "DrawIndexedPrimitive", hr);
            fx->EndPass();
        }
    }
    if (block.GetOwnBufferNodes().empty())
        return;
    const MATRIX identity = Identity();
    for (uint32_t i = 0; i < passCount; ++i) {
        if (FAILED(fx->BeginPass(i)))
            continue;
        for (const CPSmartPtr<IPRenderNode>& node : block.GetOwnBufferNodes()) {
            m_worldDirty = true;
            const MATRIX* world = node->GetWorldMatrix();
            const MATRIX& w = world ? *world : identity;
            const MATRIX wvp = w * viewProjection;
            const MATRIX wv = w * view;
            fx->SetMatrix("g_mWorldViewProjection", &wvp);
            fx->SetMatrix("g_mWorldView", &wv);
            fx->SetMatrix("g_mWorld", &w);
            fx->CommitChanges();
            d->SetTransform(GFXTS_WORLD, &w);
            // Released named buffers draw nothing.
            const CPNamedBuffers* buffers = node->GetNamedBuffers();
            if (!buffers || !buffers->vertexBuffer || !buffers->indexBuffer || buffers->primitiveCount <= 0)
                continue;
            BindBuffers(buffers->vertexBuffer, buffers->indexBuffer);
            DrawInSight(*buffers, w, sight);
        }
        fx->EndPass();
    }
}

void CPRender::DrawInSight(const CPNamedBuffers& buffers, const MATRIX& world, const CPPerspectiveCamera* sight)
{
    GfxDevice* d = m_device;
    const uint32_t vertices = uint32_t(buffers.vertexCount);
    // A matrix that is not a move, turn and scale is not culled against.
    const bool affine = world._14 == 0.0f && world._24 == 0.0f && world._34 == 0.0f && world._44 == 1.0f;
    if (!sight || buffers.runs.empty() || !affine) {
        d->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 0, vertices, 0, uint32_t(buffers.primitiveCount));
        return;
    }
    // The view's planes carried into the mesh's own space, so the runs' own
    // boxes are asked as they are (tighter than their placed boxes): a plane
    // meets the placed point p M as the plane of normal M n and of offset
    // d + t.n meets p, t being the matrix's move.
    PLANE planes[CPPerspectiveCamera::PlaneCount];
    for (int p = 0; p < CPPerspectiveCamera::PlaneCount; ++p) {
        const PLANE& view = sight->GetPlane(p);
        planes[p].a = world._11 * view.a + world._12 * view.b + world._13 * view.c;
        planes[p].b = world._21 * view.a + world._22 * view.b + world._23 * view.c;
        planes[p].c = world._31 * view.a + world._32 * view.b + world._33 * view.c;
        planes[p].d = world._41 * view.a + world._42 * view.b + world._43 * view.c + view.d;
    }
    // Neighbouring runs in view go in one draw.
    int first = 0, count = 0;
    auto flush = [&] {
        if (count > 0)
            d->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 0, vertices, uint32_t(first), uint32_t(count / 3));
        count = 0;
    };
    auto take = [&](const CPNamedBuffers::Run& run) {
        if (count == 0)
            first = run.firstIndex;
        count += run.indexCount;
    };
    for (const CPNamedBuffers::RunGroup& group : buffers.groups) {
        if (!IsBoxInsidePlanes(planes, CPPerspectiveCamera::PlaneCount, group.min, group.max)) {
            flush();
            continue;
        }
        for (int r = group.firstRun; r < group.firstRun + group.runCount; ++r) {
            const CPNamedBuffers::Run& run = buffers.runs[size_t(r)];
            if (IsBoxInsidePlanes(planes, CPPerspectiveCamera::PlaneCount, run.min, run.max))
                take(run);
            else
                flush();
        }
    }
    flush();
}

void CPRender::DrawFadeQuad()
{
    GfxDevice* d = m_device;
    d->SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_DIFFUSE);
    d->SetTextureStageState(0, GFXTSS_ALPHAARG2, GFXTA_DIFFUSE);
    d->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG2);
    d->SetRenderState(GFXRS_ZENABLE, GFXZB_FALSE);
    d->SetRenderState(GFXRS_FOGENABLE, 0);
    d->SetRenderState(GFXRS_LIGHTING, 0);
    d->SetRenderState(GFXRS_ZWRITEENABLE, 0);
    d->SetFVF(GFXFVF_SCREENVERTEX);
    d->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
    d->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    d->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
    d->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);

    const GfxColor colour = GfxColor(int(255.0f - m_fadeLevel)) << 24;
    const float w = float(screenWidth), h = float(screenHeight);
    const CPScreenVertex quad[4] = {
        {w - 0.5f, -0.5f, 1.0f, 1.0f, colour, 1.0f, 0.0f},
        {w - 0.5f, h - 0.5f, 1.0f, 1.0f, colour, 1.0f, 1.0f},
        {-0.5f, -0.5f, 1.0f, 1.0f, colour, 0.0f, 0.0f},
        {-0.5f, h - 0.5f, 1.0f, 1.0f, colour, 0.0f, 1.0f},
    };
    d->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, sizeof(CPScreenVertex));

    d->SetRenderState(GFXRS_ZENABLE, GFXZB_TRUE);
    d->SetRenderState(GFXRS_FOGENABLE, 1);
    d->SetRenderState(GFXRS_LIGHTING, 1);
    d->SetRenderState(GFXRS_ZWRITEENABLE, 1);
    d->SetFVF(GFXFVF_SCENEVERTEX);
    d->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_DISABLE);
    d->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
    d->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(GFXRS_CULLMODE, GFXCULL_CCW);
}

// ---------------------------------------------------------------------------
// Settings kept for the scripts.

void CPRender::SetMotionBlur(int enable, float amount)
{
    if (enable == 0 || amount == 0.0f) {
        m_motionBlurEnable = 0;
        m_motionBlurAmount = 0.0f;
        return;
    }
    m_motionBlurEnable = 1;
    m_motionBlurAmount = amount;
}
