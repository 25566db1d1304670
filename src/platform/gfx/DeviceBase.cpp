#include "platform/gfx/DeviceBase.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/Direct3D.h"
#include "platform/window/Window.h"

namespace {

MATRIX Identity()
{
    MATRIX m;
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

constexpr uint32_t kTrue = 1;
constexpr uint32_t kFalse = 0;

}  // namespace

std::vector<GfxLight> GfxDeviceState::ActiveLights() const
{
    std::vector<GfxLight> active;
    for (const GfxLightSlot& slot : lights) {
        if (slot.enabled && active.size() < GFX_MAX_ACTIVE_LIGHTS)
            active.push_back(slot.light);
    }
    return active;
}

const char* GfxCallName(GfxCall call)
{
    switch (call) {
    case GfxCall::TestCooperativeLevel: return "TestCooperativeLevel";
    case GfxCall::Reset: return "Reset";
    case GfxCall::Present: return "Present";
    case GfxCall::BeginScene: return "BeginScene";
    case GfxCall::EndScene: return "EndScene";
    case GfxCall::Clear: return "Clear";
    case GfxCall::SetTransform: return "SetTransform";
    case GfxCall::SetRenderState: return "SetRenderState";
    case GfxCall::SetTextureStageState: return "SetTextureStageState";
    case GfxCall::SetSamplerState: return "SetSamplerState";
    case GfxCall::SetMaterial: return "SetMaterial";
    case GfxCall::SetLight: return "SetLight";
    case GfxCall::LightEnable: return "LightEnable";
    case GfxCall::SetViewport: return "SetViewport";
    case GfxCall::SetScissorRect: return "SetScissorRect";
    case GfxCall::SetFVF: return "SetFVF";
    case GfxCall::SetStreamSource: return "SetStreamSource";
    case GfxCall::SetIndices: return "SetIndices";
    case GfxCall::SetTexture: return "SetTexture";
    case GfxCall::SetProgram: return "SetProgram";
    case GfxCall::SetRenderTarget: return "SetRenderTarget";
    case GfxCall::SetDepthStencilSurface: return "SetDepthStencilSurface";
    case GfxCall::GetRenderTarget: return "GetRenderTarget";
    case GfxCall::GetDepthStencilSurface: return "GetDepthStencilSurface";
    case GfxCall::GetBackBuffer: return "GetBackBuffer";
    case GfxCall::StretchRect: return "StretchRect";
    case GfxCall::DrawPrimitive: return "DrawPrimitive";
    case GfxCall::DrawIndexedPrimitive: return "DrawIndexedPrimitive";
    case GfxCall::DrawPrimitiveUP: return "DrawPrimitiveUP";
    case GfxCall::CreateVertexBuffer: return "CreateVertexBuffer";
    case GfxCall::CreateIndexBuffer: return "CreateIndexBuffer";
    case GfxCall::CreateTexture: return "CreateTexture";
    case GfxCall::CreateCubeTexture: return "CreateCubeTexture";
    case GfxCall::CreateRenderTarget: return "CreateRenderTarget";
    case GfxCall::CreateDepthStencilSurface: return "CreateDepthStencilSurface";
    case GfxCall::CreateProgram: return "CreateProgram";
    }
    return "?";
}

float GfxTraceEntry::VertexFloat(uint32_t vertex, uint32_t byteOffset) const
{
    const size_t at = size_t(vertex) * vertexStride + byteOffset;
    if (at + sizeof(float) > vertices.size())
        return 0.0f;
    float f;
    std::memcpy(&f, vertices.data() + at, sizeof f);
    return f;
}

// ---------------------------------------------------------------------------
GfxDeviceBase::GfxDeviceBase(GfxDirect3D* direct3d, const GfxCaps& caps) : m_caps(caps), m_direct3d(direct3d)
{
    if (m_direct3d)
        m_direct3d->AddRef();
}

GfxDeviceBase::~GfxDeviceBase()
{
    delete m_backBuffer;
    delete m_autoDepth;
    if (m_direct3d)
        m_direct3d->Release();
}

void GfxDeviceBase::ResolveParameters(GfxPresentParameters& p)
{
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        int w = 640, h = 480;
        if (p.hDeviceWindow)
            p.hDeviceWindow->GetClientSize(&w, &h);
        if (p.BackBufferWidth == 0)
            p.BackBufferWidth = uint32_t(std::max(1, w));
        if (p.BackBufferHeight == 0)
            p.BackBufferHeight = uint32_t(std::max(1, h));
    }
    if (p.BackBufferFormat == GFXFMT_UNKNOWN)
        p.BackBufferFormat = GFXFMT_A8R8G8B8;
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    if (p.EnableAutoDepthStencil && p.AutoDepthStencilFormat == GFXFMT_UNKNOWN)
        p.AutoDepthStencilFormat = GFXFMT_D16;
}

void GfxDeviceBase::InitialiseState(const GfxPresentParameters& parameters)
{
    m_parameters = parameters;
    GfxSurfaceDesc color;
    color.Format = parameters.BackBufferFormat;
    color.Usage = GFXUSAGE_RENDERTARGET;
    color.Pool = GFXPOOL_DEFAULT;
    color.Width = parameters.BackBufferWidth;
    color.Height = parameters.BackBufferHeight;
    if (!m_backBuffer)
        m_backBuffer = new GfxSurface(this, color, true);
    else
        m_backBuffer->ResetDesc(color);

    if (parameters.EnableAutoDepthStencil) {
        GfxSurfaceDesc depth = color;
        depth.Format = parameters.AutoDepthStencilFormat;
        depth.Usage = GFXUSAGE_DEPTHSTENCIL;
        if (!m_autoDepth)
            m_autoDepth = new GfxSurface(this, depth, true);
        else
            m_autoDepth->ResetDesc(depth);
    } else if (m_autoDepth) {
        delete m_autoDepth;
        m_autoDepth = nullptr;
    }
    SetDefaultStates();
}

void GfxDeviceBase::SetDefaultStates()
{
    GfxDeviceState& s = m_state;
    std::fill(std::begin(s.renderStates), std::end(s.renderStates), 0u);
    uint32_t* rs = s.renderStates;
    rs[GFXRS_ZENABLE] = m_autoDepth ? kTrue : kFalse;
    rs[GFXRS_FILLMODE] = GFXFILL_SOLID;
    rs[GFXRS_SHADEMODE] = GFXSHADE_GOURAUD;
    rs[GFXRS_ZWRITEENABLE] = kTrue;
    rs[GFXRS_ALPHATESTENABLE] = kFalse;
    rs[GFXRS_LASTPIXEL] = kTrue;
    rs[GFXRS_SRCBLEND] = GFXBLEND_ONE;
    rs[GFXRS_DESTBLEND] = GFXBLEND_ZERO;
    rs[GFXRS_CULLMODE] = GFXCULL_CCW;
    rs[GFXRS_ZFUNC] = GFXCMP_LESSEQUAL;
    rs[GFXRS_ALPHAREF] = 0;
    rs[GFXRS_ALPHAFUNC] = GFXCMP_ALWAYS;
    rs[GFXRS_DITHERENABLE] = kFalse;
    rs[GFXRS_ALPHABLENDENABLE] = kFalse;
    rs[GFXRS_FOGENABLE] = kFalse;
    rs[GFXRS_SPECULARENABLE] = kFalse;
    rs[GFXRS_FOGCOLOR] = 0;
    rs[GFXRS_FOGTABLEMODE] = GFXFOG_NONE;
    rs[GFXRS_FOGSTART] = GfxFloatBits(0.0f);
    rs[GFXRS_FOGEND] = GfxFloatBits(1.0f);
    rs[GFXRS_FOGDENSITY] = GfxFloatBits(1.0f);
    rs[GFXRS_RANGEFOGENABLE] = kFalse;
    rs[GFXRS_STENCILENABLE] = kFalse;
    rs[GFXRS_STENCILFAIL] = GFXSTENCILOP_KEEP;
    rs[GFXRS_STENCILZFAIL] = GFXSTENCILOP_KEEP;
    rs[GFXRS_STENCILPASS] = GFXSTENCILOP_KEEP;
    rs[GFXRS_STENCILFUNC] = GFXCMP_ALWAYS;
    rs[GFXRS_STENCILREF] = 0;
    rs[GFXRS_STENCILMASK] = 0xFFFFFFFFu;
    rs[GFXRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[GFXRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[GFXRS_CLIPPING] = kTrue;
    rs[GFXRS_LIGHTING] = kTrue;
    rs[GFXRS_AMBIENT] = 0;
    rs[GFXRS_FOGVERTEXMODE] = GFXFOG_NONE;
    rs[GFXRS_COLORVERTEX] = kTrue;
    rs[GFXRS_LOCALVIEWER] = kTrue;
    rs[GFXRS_NORMALIZENORMALS] = kFalse;
    rs[GFXRS_DIFFUSEMATERIALSOURCE] = GFXMCS_COLOR1;
    rs[GFXRS_SPECULARMATERIALSOURCE] = GFXMCS_COLOR2;
    rs[GFXRS_AMBIENTMATERIALSOURCE] = GFXMCS_MATERIAL;
    rs[GFXRS_EMISSIVEMATERIALSOURCE] = GFXMCS_MATERIAL;
    rs[GFXRS_POINTSIZE] = GfxFloatBits(1.0f);
    rs[GFXRS_POINTSIZE_MIN] = GfxFloatBits(1.0f);
    rs[GFXRS_POINTSIZE_MAX] = GfxFloatBits(64.0f);
    rs[GFXRS_MULTISAMPLEANTIALIAS] = kTrue;
    rs[GFXRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[GFXRS_COLORWRITEENABLE] = 0xF;
    rs[GFXRS_BLENDOP] = GFXBLENDOP_ADD;
    rs[GFXRS_BLENDFACTOR] = 0xFFFFFFFFu;
    rs[GFXRS_SRCBLENDALPHA] = GFXBLEND_ONE;
    rs[GFXRS_DESTBLENDALPHA] = GFXBLEND_ZERO;
    rs[GFXRS_BLENDOPALPHA] = GFXBLENDOP_ADD;

    for (uint32_t stage = 0; stage < GFX_STAGE_COUNT; ++stage) {
        uint32_t* t = s.stageStates[stage];
        std::fill(t, t + GFX_STAGESTATE_COUNT, 0u);
        t[GFXTSS_COLOROP] = stage == 0 ? GFXTOP_MODULATE : GFXTOP_DISABLE;
        t[GFXTSS_COLORARG1] = GFXTA_TEXTURE;
        t[GFXTSS_COLORARG2] = GFXTA_CURRENT;
        t[GFXTSS_ALPHAOP] = stage == 0 ? GFXTOP_SELECTARG1 : GFXTOP_DISABLE;
        t[GFXTSS_ALPHAARG1] = GFXTA_TEXTURE;
        t[GFXTSS_ALPHAARG2] = GFXTA_CURRENT;
        t[GFXTSS_TEXCOORDINDEX] = stage;
        t[GFXTSS_TEXTURETRANSFORMFLAGS] = GFXTTFF_DISABLE;
        t[GFXTSS_COLORARG0] = GFXTA_CURRENT;
        t[GFXTSS_ALPHAARG0] = GFXTA_CURRENT;
        t[GFXTSS_RESULTARG] = GFXTA_CURRENT;

        uint32_t* sm = s.samplerStates[stage];
        std::fill(sm, sm + GFX_SAMPLERSTATE_COUNT, 0u);
        sm[GFXSAMP_ADDRESSU] = GFXTADDRESS_WRAP;
        sm[GFXSAMP_ADDRESSV] = GFXTADDRESS_WRAP;
        sm[GFXSAMP_ADDRESSW] = GFXTADDRESS_WRAP;
        sm[GFXSAMP_MAGFILTER] = GFXTEXF_POINT;
        sm[GFXSAMP_MINFILTER] = GFXTEXF_POINT;
        sm[GFXSAMP_MIPFILTER] = GFXTEXF_NONE;
        sm[GFXSAMP_MAXANISOTROPY] = 1;
        s.textures[stage] = nullptr;
    }
    s.world = s.view = s.projection = Identity();
    for (MATRIX& m : s.textureTransforms)
        m = Identity();
    s.material = GfxMaterial();
    s.lights.clear();
    s.fvf = 0;
    s.streamSource = nullptr;
    s.streamOffset = 0;
    s.streamStride = 0;
    s.indices = nullptr;
    s.program = nullptr;
    s.renderTarget = m_backBuffer;
    s.depthStencil = m_autoDepth;
    s.viewport = GfxViewport();
    s.viewport.Width = m_parameters.BackBufferWidth;
    s.viewport.Height = m_parameters.BackBufferHeight;
    s.scissor = GfxRect{0, 0, int32_t(m_parameters.BackBufferWidth), int32_t(m_parameters.BackBufferHeight)};
}

// ---------------------------------------------------------------------------
void GfxDeviceBase::Trace(GfxTraceEntry&& entry)
{
    entry.deviceLost = m_lost;
    if (m_trace.size() >= m_traceLimit)
        m_trace.erase(m_trace.begin(), m_trace.begin() + std::ptrdiff_t(m_trace.size() / 2));
    m_trace.push_back(std::move(entry));
}

void GfxDeviceBase::TraceSimple(GfxCall call, HRESULT result, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
                                const void* o0, const void* o1)
{
    if (!m_traceEnabled)
        return;
    GfxTraceEntry e;
    e.call = call;
    e.result = result;
    e.args[0] = a0;
    e.args[1] = a1;
    e.args[2] = a2;
    e.args[3] = a3;
    e.objects[0] = o0;
    e.objects[1] = o1;
    Trace(std::move(e));
}

std::vector<const GfxTraceEntry*> GfxDeviceBase::FindCalls(GfxCall call) const
{
    std::vector<const GfxTraceEntry*> found;
    for (const GfxTraceEntry& e : m_trace)
        if (e.call == call)
            found.push_back(&e);
    return found;
}

std::vector<const GfxTraceEntry*> GfxDeviceBase::FindDraws() const
{
    std::vector<const GfxTraceEntry*> found;
    for (const GfxTraceEntry& e : m_trace)
        if (e.IsDraw())
            found.push_back(&e);
    return found;
}

// ---------------------------------------------------------------------------
HRESULT GfxDeviceBase::TestCooperativeLevel()
{
    HRESULT hr = S_OK;
    if (m_lost)
        hr = m_resettable ? GFXERR_DEVICENOTRESET : GFXERR_DEVICELOST;
    TraceSimple(GfxCall::TestCooperativeLevel, hr);
    return hr;
}

void GfxDeviceBase::SimulateDeviceLoss(bool resettable)
{
    m_lost = true;
    m_resettable = resettable;
}

void GfxDeviceBase::AllowReset()
{
    if (m_lost)
        m_resettable = true;
}

HRESULT GfxDeviceBase::Reset(GfxPresentParameters* parameters)
{
    HRESULT hr = S_OK;
    if (!parameters) {
        hr = GFXERR_INVALIDCALL;
    } else if (m_lost && !m_resettable) {
        hr = GFXERR_DEVICELOST;
    } else {
        bool blocked = (m_backBuffer && m_backBuffer->GetHeldCount() > 0) ||
                       (m_autoDepth && m_autoDepth->GetHeldCount() > 0);
        for (GfxResource* r : m_resources)
            if (r->GetPool() == GFXPOOL_DEFAULT && r->GetType() != GFXRTYPE_PROGRAM)
                blocked = true;
        if (blocked) {
            // A refused Reset leaves the device waiting for a good one.
            m_lost = true;
            m_resettable = true;
            hr = GFXERR_INVALIDCALL;
        } else {
            GfxPresentParameters resolved = *parameters;
            if (!resolved.hDeviceWindow)
                resolved.hDeviceWindow = m_parameters.hDeviceWindow;
            ResolveParameters(resolved);
            m_inScene = false;
            InitialiseState(resolved);
            if (!OnBackBufferChanged()) {
                m_lost = true;
                m_resettable = true;
                hr = E_FAIL;
            } else {
                *parameters = resolved;
                m_lost = false;
                m_resettable = false;
                ++m_resetCount;
            }
        }
    }
    TraceSimple(GfxCall::Reset, hr, parameters ? parameters->BackBufferWidth : 0,
                parameters ? parameters->BackBufferHeight : 0);
    return hr;
}

HRESULT GfxDeviceBase::Present(const GfxRect*, const GfxRect*, PlatformWindow*, const void*)
{
    HRESULT hr = S_OK;
    if (m_inScene)
        hr = GFXERR_INVALIDCALL;
    else if (m_lost)
        hr = GFXERR_DEVICELOST;
    else {
        hr = OnPresent();
        ++m_presentCount;
    }
    TraceSimple(GfxCall::Present, hr);
    return hr;
}

HRESULT GfxDeviceBase::BeginScene()
{
    HRESULT hr = m_inScene ? GFXERR_INVALIDCALL : S_OK;
    if (SUCCEEDED(hr))
        m_inScene = true;
    TraceSimple(GfxCall::BeginScene, hr);
    return hr;
}

HRESULT GfxDeviceBase::EndScene()
{
    HRESULT hr = m_inScene ? S_OK : GFXERR_INVALIDCALL;
    m_inScene = false;
    TraceSimple(GfxCall::EndScene, hr);
    return hr;
}

HRESULT GfxDeviceBase::Clear(uint32_t rectCount, const GfxClearRect* rects, uint32_t flags, GfxColor color, float z,
                             uint32_t stencil)
{
    HRESULT hr = S_OK;
    std::vector<GfxRect>& areas = m_clearAreas;
    areas.clear();
    const GfxViewport& vp = m_state.viewport;
    const GfxRect view{int32_t(vp.X), int32_t(vp.Y), int32_t(vp.X + vp.Width), int32_t(vp.Y + vp.Height)};
    if ((rectCount > 0 && !rects) || (flags & ~(GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER | GFXCLEAR_STENCIL)) ||
        flags == 0 || z < 0.0f || z > 1.0f)
        hr = GFXERR_INVALIDCALL;
    else if ((flags & (GFXCLEAR_ZBUFFER | GFXCLEAR_STENCIL)) && !m_state.depthStencil)
        hr = GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr)) {
        if (rectCount == 0 || !rects) {
            areas.push_back(view);
        } else {
            for (uint32_t i = 0; i < rectCount; ++i) {
                GfxRect r{std::max(rects[i].x1, view.left), std::max(rects[i].y1, view.top),
                          std::min(rects[i].x2, view.right), std::min(rects[i].y2, view.bottom)};
                if (r.left < r.right && r.top < r.bottom)
                    areas.push_back(r);
            }
        }
        if (!m_lost && !areas.empty())
            hr = OnClear(uint32_t(areas.size()), areas.data(), flags, color, z, stencil);
    }
    if (m_traceEnabled) {
        GfxTraceEntry e;
        e.call = GfxCall::Clear;
        e.result = hr;
        e.args[0] = rectCount;
        e.args[1] = flags;
        e.args[2] = color;
        e.args[3] = stencil;
        e.values[0] = z;
        e.state = std::make_shared<GfxDeviceState>(m_state);
        Trace(std::move(e));
    }
    return hr;
}

HRESULT GfxDeviceBase::GetDeviceCaps(GfxCaps* caps)
{
    if (!caps)
        return GFXERR_INVALIDCALL;
    *caps = m_caps;
    return S_OK;
}

HRESULT GfxDeviceBase::GetDirect3D(GfxDirect3D** direct3d)
{
    if (!direct3d)
        return GFXERR_INVALIDCALL;
    *direct3d = m_direct3d;
    if (m_direct3d)
        m_direct3d->AddRef();
    return m_direct3d ? S_OK : GFXERR_INVALIDCALL;
}

HRESULT GfxDeviceBase::GetPresentParameters(GfxPresentParameters* parameters)
{
    if (!parameters)
        return GFXERR_INVALIDCALL;
    *parameters = m_parameters;
    return S_OK;
}

// ---------------------------------------------------------------------------
static MATRIX* TransformSlot(GfxDeviceState& s, GfxTransformStateType state)
{
    switch (state) {
    case GFXTS_WORLD: return &s.world;
    case GFXTS_VIEW: return &s.view;
    case GFXTS_PROJECTION: return &s.projection;
    default:
        if (state >= GFXTS_TEXTURE0 && state <= GFXTS_TEXTURE7)
            return &s.textureTransforms[state - GFXTS_TEXTURE0];
        return nullptr;
    }
}

HRESULT GfxDeviceBase::SetTransform(GfxTransformStateType state, const MATRIX* matrix)
{
    MATRIX* slot = TransformSlot(m_state, state);
    HRESULT hr = (slot && matrix) ? S_OK : GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr))
        *slot = *matrix;
    TraceSimple(GfxCall::SetTransform, hr, state);
    return hr;
}

HRESULT GfxDeviceBase::GetTransform(GfxTransformStateType state, MATRIX* matrix)
{
    MATRIX* slot = TransformSlot(m_state, state);
    if (!slot || !matrix)
        return GFXERR_INVALIDCALL;
    *matrix = *slot;
    return S_OK;
}

HRESULT GfxDeviceBase::SetRenderState(GfxRenderStateType state, uint32_t value)
{
    HRESULT hr = state < GFX_RENDERSTATE_COUNT ? S_OK : GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr))
        m_state.renderStates[state] = value;
    TraceSimple(GfxCall::SetRenderState, hr, state, value);
    return hr;
}

HRESULT GfxDeviceBase::GetRenderState(GfxRenderStateType state, uint32_t* value)
{
    if (state >= GFX_RENDERSTATE_COUNT || !value)
        return GFXERR_INVALIDCALL;
    *value = m_state.renderStates[state];
    return S_OK;
}

HRESULT GfxDeviceBase::SetTextureStageState(uint32_t stage, GfxTextureStageStateType type, uint32_t value)
{
    HRESULT hr = (stage < GFX_STAGE_COUNT && type < GFX_STAGESTATE_COUNT) ? S_OK : GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr))
        m_state.stageStates[stage][type] = value;
    TraceSimple(GfxCall::SetTextureStageState, hr, stage, type, value);
    return hr;
}

HRESULT GfxDeviceBase::GetTextureStageState(uint32_t stage, GfxTextureStageStateType type, uint32_t* value)
{
    if (stage >= GFX_STAGE_COUNT || type >= GFX_STAGESTATE_COUNT || !value)
        return GFXERR_INVALIDCALL;
    *value = m_state.stageStates[stage][type];
    return S_OK;
}

HRESULT GfxDeviceBase::SetSamplerState(uint32_t sampler, GfxSamplerStateType type, uint32_t value)
{
    HRESULT hr = (sampler < GFX_STAGE_COUNT && type < GFX_SAMPLERSTATE_COUNT) ? S_OK : GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr))
        m_state.samplerStates[sampler][type] = value;
    TraceSimple(GfxCall::SetSamplerState, hr, sampler, type, value);
    return hr;
}

HRESULT GfxDeviceBase::GetSamplerState(uint32_t sampler, GfxSamplerStateType type, uint32_t* value)
{
    if (sampler >= GFX_STAGE_COUNT || type >= GFX_SAMPLERSTATE_COUNT || !value)
        return GFXERR_INVALIDCALL;
    *value = m_state.samplerStates[sampler][type];
    return S_OK;
}

HRESULT GfxDeviceBase::SetMaterial(const GfxMaterial* material)
{
    HRESULT hr = material ? S_OK : GFXERR_INVALIDCALL;
    if (material)
        m_state.material = *material;
    TraceSimple(GfxCall::SetMaterial, hr);
    return hr;
}

HRESULT GfxDeviceBase::GetMaterial(GfxMaterial* material)
{
    if (!material)
        return GFXERR_INVALIDCALL;
    *material = m_state.material;
    return S_OK;
}

HRESULT GfxDeviceBase::SetLight(uint32_t index, const GfxLight* light)
{
    HRESULT hr = S_OK;
    if (!light || index > GFX_MAX_LIGHT_INDEX ||
        (light->Type != GFXLIGHT_POINT && light->Type != GFXLIGHT_SPOT && light->Type != GFXLIGHT_DIRECTIONAL) ||
        light->Range < 0.0f)
        hr = GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr)) {
        if (m_state.lights.size() <= index)
            m_state.lights.resize(index + 1);
        m_state.lights[index].light = *light;
        m_state.lights[index].set = true;
    }
    TraceSimple(GfxCall::SetLight, hr, index, light ? uint32_t(light->Type) : 0u);
    return hr;
}

HRESULT GfxDeviceBase::GetLight(uint32_t index, GfxLight* light)
{
    if (!light || index >= m_state.lights.size() || !m_state.lights[index].set)
        return GFXERR_INVALIDCALL;
    *light = m_state.lights[index].light;
    return S_OK;
}

HRESULT GfxDeviceBase::LightEnable(uint32_t index, bool enable)
{
    HRESULT hr = index <= GFX_MAX_LIGHT_INDEX ? S_OK : GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr)) {
        if (m_state.lights.size() <= index)
            m_state.lights.resize(index + 1);
        GfxLightSlot& slot = m_state.lights[index];
        if (!slot.set) {
            // A light enabled before it was set: white, directional along +z.
            slot.light = GfxLight();
            slot.light.Type = GFXLIGHT_DIRECTIONAL;
            slot.light.Diffuse = COLORVALUE(1.0f, 1.0f, 1.0f, 0.0f);
            slot.light.Direction = VECTOR3(0.0f, 0.0f, 1.0f);
            slot.set = true;
        }
        slot.enabled = enable;
    }
    TraceSimple(GfxCall::LightEnable, hr, index, enable ? 1u : 0u);
    return hr;
}

HRESULT GfxDeviceBase::GetLightEnable(uint32_t index, bool* enabled)
{
    if (!enabled || index >= m_state.lights.size() || !m_state.lights[index].set)
        return GFXERR_INVALIDCALL;
    *enabled = m_state.lights[index].enabled;
    return S_OK;
}

HRESULT GfxDeviceBase::SetViewport(const GfxViewport* viewport)
{
    HRESULT hr = S_OK;
    if (!viewport || !m_state.renderTarget)
        hr = GFXERR_INVALIDCALL;
    else {
        const GfxSurfaceDesc& d = m_state.renderTarget->Desc();
        if (viewport->Width == 0 || viewport->Height == 0 || uint64_t(viewport->X) + viewport->Width > d.Width ||
            uint64_t(viewport->Y) + viewport->Height > d.Height || !(viewport->MinZ >= 0.0f) ||
            !(viewport->MaxZ <= 1.0f) || viewport->MinZ > viewport->MaxZ)
            hr = GFXERR_INVALIDCALL;
    }
    if (SUCCEEDED(hr))
        m_state.viewport = *viewport;
    TraceSimple(GfxCall::SetViewport, hr, viewport ? viewport->X : 0, viewport ? viewport->Y : 0,
                viewport ? viewport->Width : 0, viewport ? viewport->Height : 0);
    return hr;
}

HRESULT GfxDeviceBase::GetViewport(GfxViewport* viewport)
{
    if (!viewport)
        return GFXERR_INVALIDCALL;
    *viewport = m_state.viewport;
    return S_OK;
}

HRESULT GfxDeviceBase::SetScissorRect(const GfxRect* rect)
{
    HRESULT hr = (rect && rect->left <= rect->right && rect->top <= rect->bottom) ? S_OK : GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr))
        m_state.scissor = *rect;
    TraceSimple(GfxCall::SetScissorRect, hr);
    return hr;
}

HRESULT GfxDeviceBase::GetScissorRect(GfxRect* rect)
{
    if (!rect)
        return GFXERR_INVALIDCALL;
    *rect = m_state.scissor;
    return S_OK;
}

// ---------------------------------------------------------------------------
HRESULT GfxDeviceBase::SetFVF(uint32_t fvf)
{
    m_state.fvf = fvf;
    TraceSimple(GfxCall::SetFVF, S_OK, fvf);
    return S_OK;
}

HRESULT GfxDeviceBase::GetFVF(uint32_t* fvf)
{
    if (!fvf)
        return GFXERR_INVALIDCALL;
    *fvf = m_state.fvf;
    return S_OK;
}

HRESULT GfxDeviceBase::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offsetBytes,
                                       uint32_t stride)
{
    HRESULT hr = S_OK;
    if (stream != 0 || (buffer && (buffer->GetOwner() != this || offsetBytes > buffer->GetLength())) ||
        stride > m_caps.MaxStreamStride)
        hr = GFXERR_INVALIDCALL;
    if (SUCCEEDED(hr)) {
        m_state.streamSource = buffer;
        m_state.streamOffset = buffer ? offsetBytes : 0;
        m_state.streamStride = stride;
    }
    TraceSimple(GfxCall::SetStreamSource, hr, stream, offsetBytes, stride, 0, buffer);
    return hr;
}

HRESULT GfxDeviceBase::GetStreamSource(uint32_t stream, GfxVertexBuffer** buffer, uint32_t* offsetBytes,
                                       uint32_t* stride)
{
    if (stream != 0 || !buffer || !offsetBytes || !stride)
        return GFXERR_INVALIDCALL;
    *buffer = m_state.streamSource;
    if (*buffer)
        (*buffer)->AddRef();
    *offsetBytes = m_state.streamOffset;
    *stride = m_state.streamStride;
    return S_OK;
}

HRESULT GfxDeviceBase::SetIndices(GfxIndexBuffer* buffer)
{
    HRESULT hr = (buffer && buffer->GetOwner() != this) ? GFXERR_INVALIDCALL : S_OK;
    if (SUCCEEDED(hr))
        m_state.indices = buffer;
    TraceSimple(GfxCall::SetIndices, hr, 0, 0, 0, 0, buffer);
    return hr;
}

HRESULT GfxDeviceBase::GetIndices(GfxIndexBuffer** buffer)
{
    if (!buffer)
        return GFXERR_INVALIDCALL;
    *buffer = m_state.indices;
    if (*buffer)
        (*buffer)->AddRef();
    return S_OK;
}

HRESULT GfxDeviceBase::SetTexture(uint32_t stage, GfxBaseTexture* texture)
{
    HRESULT hr = (stage >= GFX_STAGE_COUNT || (texture && texture->GetOwner() != this)) ? GFXERR_INVALIDCALL : S_OK;
    if (SUCCEEDED(hr))
        m_state.textures[stage] = texture;
    TraceSimple(GfxCall::SetTexture, hr, stage, 0, 0, 0, texture);
    return hr;
}

HRESULT GfxDeviceBase::GetTexture(uint32_t stage, GfxBaseTexture** texture)
{
    if (stage >= GFX_STAGE_COUNT || !texture)
        return GFXERR_INVALIDCALL;
    *texture = m_state.textures[stage];
    if (*texture)
        (*texture)->AddRef();
    return S_OK;
}

// ---------------------------------------------------------------------------
HRESULT GfxDeviceBase::CheckDraw(GfxDrawCall& draw)
{
    if (!m_inScene)
        return GFXERR_INVALIDCALL;
    if (draw.primitiveCount == 0 || draw.primitiveCount > m_caps.MaxPrimitiveCount)
        return GFXERR_INVALIDCALL;
    draw.elementCount = GfxPrimitiveVertexCount(draw.type, draw.primitiveCount);
    if (draw.elementCount == 0)
        return GFXERR_INVALIDCALL;
    const uint32_t position = m_state.fvf & GFXFVF_POSITION_MASK;
    if (position != GFXFVF_XYZ && position != GFXFVF_XYZRHW)
        return GFXERR_INVALIDCALL;
    const uint32_t vertexSize = GfxFVFVertexSize(m_state.fvf);

    if (draw.user) {
        if (!draw.userVertices || draw.userStride < vertexSize)
            return GFXERR_INVALIDCALL;
        return S_OK;
    }

    const GfxVertexBuffer* vb = m_state.streamSource;
    const uint32_t stride = m_state.streamStride;
    if (!vb || stride < vertexSize)
        return GFXERR_INVALIDCALL;
    // Vertex v is readable when offset + v * stride + vertexSize <= length.
    const uint64_t length = vb->GetLength();
    auto vertexFits = [&](int64_t v) {
        return v >= 0 && uint64_t(m_state.streamOffset) + uint64_t(v) * stride + vertexSize <= length;
    };
    if (!draw.indexed)
        return vertexFits(int64_t(draw.startVertex) + draw.elementCount - 1) ? S_OK : GFXERR_INVALIDCALL;

    const GfxIndexBuffer* ib = m_state.indices;
    if (!ib)
        return GFXERR_INVALIDCALL;
    // The indices must lie in the buffer, in its defined part, and every
    // vertex they name in the vertex buffer. The buffer keeps the index range
    // of its runs up to date at each Unlock, so this does not scan them all.
    uint32_t lowest = 0, highest = 0;
    if (!ib->FindIndexRange(draw.startIndex, draw.elementCount, lowest, highest))
        return GFXERR_INVALIDCALL;
    if (!vertexFits(int64_t(draw.baseVertex) + lowest) || !vertexFits(int64_t(draw.baseVertex) + highest))
        return GFXERR_INVALIDCALL;
    return S_OK;
}

void GfxDeviceBase::TraceDraw(GfxCall call, HRESULT result, const GfxDrawCall& draw)
{
    if (!m_traceEnabled)
        return;
    GfxTraceEntry e;
    e.call = call;
    e.result = result;
    e.args[0] = draw.type;
    e.args[1] = draw.primitiveCount;
    if (call == GfxCall::DrawPrimitive) {
        e.args[2] = draw.startVertex;
    } else if (call == GfxCall::DrawIndexedPrimitive) {
        e.args[2] = uint32_t(draw.baseVertex);
        e.args[3] = draw.minIndex;
        e.args[4] = draw.numVertices;
        e.args[5] = draw.startIndex;
    } else {
        e.args[2] = draw.userStride;
    }
    e.state = std::make_shared<GfxDeviceState>(m_state);
    if (SUCCEEDED(result)) {
        if (draw.user) {
            e.vertexStride = draw.userStride;
            const uint8_t* p = static_cast<const uint8_t*>(draw.userVertices);
            e.vertices.assign(p, p + size_t(draw.elementCount) * draw.userStride);
        } else if (const GfxVertexBuffer* vb = m_state.streamSource) {
            e.vertexStride = m_state.streamStride;
            int64_t first = draw.indexed ? int64_t(draw.baseVertex) + draw.minIndex : draw.startVertex;
            int64_t count = draw.indexed ? draw.numVertices : draw.elementCount;
            const int64_t begin = int64_t(m_state.streamOffset) + std::max<int64_t>(0, first) * e.vertexStride;
            const int64_t end = std::min<int64_t>(vb->GetLength(), begin + count * e.vertexStride);
            if (begin < end)
                e.vertices.assign(vb->GetData() + begin, vb->GetData() + end);
            if (draw.indexed && m_state.indices) {
                const GfxIndexBuffer* ib = m_state.indices;
                const uint32_t size = ib->GetIndexSize();
                for (uint32_t i = 0; i < draw.elementCount; ++i) {
                    const uint8_t* at = ib->GetData() + size_t(draw.startIndex + i) * size;
                    uint32_t index = 0;
                    std::memcpy(&index, at, size);
                    e.indices.push_back(index);
                }
            }
        }
    }
    Trace(std::move(e));
}

HRESULT GfxDeviceBase::DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    GfxDrawCall draw;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.startVertex = startVertex;
    HRESULT hr = CheckDraw(draw);
    if (SUCCEEDED(hr) && !m_lost)
        hr = OnDraw(draw);
    TraceDraw(GfxCall::DrawPrimitive, hr, draw);
    return hr;
}

HRESULT GfxDeviceBase::DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                            uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount)
{
    GfxDrawCall draw;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.indexed = true;
    draw.baseVertex = baseVertexIndex;
    draw.minIndex = minIndex;
    draw.numVertices = numVertices;
    draw.startIndex = startIndex;
    HRESULT hr = CheckDraw(draw);
    if (SUCCEEDED(hr) && !m_lost)
        hr = OnDraw(draw);
    TraceDraw(GfxCall::DrawIndexedPrimitive, hr, draw);
    return hr;
}

HRESULT GfxDeviceBase::DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                       uint32_t stride)
{
    GfxDrawCall draw;
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    draw.user = true;
    draw.userVertices = vertices;
    draw.userStride = stride;
    HRESULT hr = CheckDraw(draw);
    if (SUCCEEDED(hr) && !m_lost)
        hr = OnDraw(draw);
    TraceDraw(GfxCall::DrawPrimitiveUP, hr, draw);
    return hr;
}

// ---------------------------------------------------------------------------
bool GfxDeviceBase::IsFormatSupported(GfxFormat format, uint32_t usage) const
{
    return DefaultFormatSupport(format, usage);
}

bool GfxDeviceBase::DefaultFormatSupport(GfxFormat format, uint32_t usage)
{
    if (usage & GFXUSAGE_DEPTHSTENCIL)
        return GfxFormatIsDepth(format);
    if (GfxFormatIsDepth(format))
        return false;
    if (usage & GFXUSAGE_RENDERTARGET)
        return format == GFXFMT_A8R8G8B8 || format == GFXFMT_X8R8G8B8 || format == GFXFMT_R5G6B5 ||
               format == GFXFMT_A1R5G5B5 || format == GFXFMT_X1R5G5B5;
    switch (format) {
    case GFXFMT_A8R8G8B8:
    case GFXFMT_X8R8G8B8:
    case GFXFMT_R5G6B5:
    case GFXFMT_X1R5G5B5:
    case GFXFMT_A1R5G5B5:
    case GFXFMT_A4R4G4B4:
    case GFXFMT_X4R4G4B4:
    case GFXFMT_A8:
    case GFXFMT_L8:
    case GFXFMT_A8L8:
    case GFXFMT_A8B8G8R8:
    case GFXFMT_X8B8G8R8:
    case GFXFMT_DXT1:
    case GFXFMT_DXT3:
    case GFXFMT_DXT5:
        return true;
    default:
        return false;
    }
}

template <class T> HRESULT GfxDeviceBase::FinishCreate(T* object, T** out)
{
    *out = object;
    return S_OK;
}

static bool PoolAllowsUsage(GfxPool pool, uint32_t usage)
{
    if (pool != GFXPOOL_DEFAULT && pool != GFXPOOL_MANAGED && pool != GFXPOOL_SYSTEMMEM)
        return false;
    if (pool == GFXPOOL_MANAGED && (usage & GFXUSAGE_DYNAMIC))
        return false;
    if ((usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DEPTHSTENCIL)) && pool != GFXPOOL_DEFAULT)
        return false;
    return true;
}

HRESULT GfxDeviceBase::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                          GfxVertexBuffer** buffer, void* sharedHandle)
{
    HRESULT hr = S_OK;
    if (!buffer)
        hr = GFXERR_INVALIDCALL;
    else {
        *buffer = nullptr;
        if (length == 0 || sharedHandle || !PoolAllowsUsage(pool, usage) ||
            (usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DEPTHSTENCIL)) || (fvf && length < GfxFVFVertexSize(fvf)))
            hr = GFXERR_INVALIDCALL;
        else
            hr = FinishCreate(new GfxVertexBuffer(this, this, length, usage, fvf, pool), buffer);
    }
    TraceSimple(GfxCall::CreateVertexBuffer, hr, length, usage, fvf, pool, buffer ? *buffer : nullptr);
    return hr;
}

HRESULT GfxDeviceBase::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                         GfxIndexBuffer** buffer, void* sharedHandle)
{
    HRESULT hr = S_OK;
    if (!buffer)
        hr = GFXERR_INVALIDCALL;
    else {
        *buffer = nullptr;
        if (length == 0 || sharedHandle || !PoolAllowsUsage(pool, usage) ||
            (usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DEPTHSTENCIL)) ||
            (format != GFXFMT_INDEX16 && format != GFXFMT_INDEX32))
            hr = GFXERR_INVALIDCALL;
        else
            hr = FinishCreate(new GfxIndexBuffer(this, this, length, usage, format, pool), buffer);
    }
    TraceSimple(GfxCall::CreateIndexBuffer, hr, length, usage, format, pool, buffer ? *buffer : nullptr);
    return hr;
}

HRESULT GfxDeviceBase::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                     GfxFormat format, GfxPool pool, GfxTexture** texture, void* sharedHandle)
{
    HRESULT hr = S_OK;
    if (!texture)
        hr = GFXERR_INVALIDCALL;
    else {
        *texture = nullptr;
        const bool target = (usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DEPTHSTENCIL)) != 0;
        if (width == 0 || height == 0 || width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight ||
            sharedHandle || !PoolAllowsUsage(pool, usage) ||
            levels > GfxBaseTexture::FullChainLength(width, height) || (target && levels != 1 && levels != 0))
            hr = GFXERR_INVALIDCALL;
        else if (!IsFormatSupported(format, usage))
            hr = GFXERR_NOTAVAILABLE;
        else
            hr = FinishCreate(new GfxTexture(this, this, width, height, target ? 1 : levels, usage, format, pool),
                              texture);
    }
    TraceSimple(GfxCall::CreateTexture, hr, width, height, levels, usage, texture ? *texture : nullptr);
    return hr;
}

HRESULT GfxDeviceBase::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format,
                                         GfxPool pool, GfxCubeTexture** texture, void* sharedHandle)
{
    HRESULT hr = S_OK;
    if (!texture)
        hr = GFXERR_INVALIDCALL;
    else {
        *texture = nullptr;
        const bool target = (usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DEPTHSTENCIL)) != 0;
        if (edgeLength == 0 || edgeLength > m_caps.MaxTextureWidth || sharedHandle ||
            !PoolAllowsUsage(pool, usage) || (usage & GFXUSAGE_DEPTHSTENCIL) ||
            levels > GfxBaseTexture::FullChainLength(edgeLength, edgeLength) ||
            (target && levels != 1 && levels != 0))
            hr = GFXERR_INVALIDCALL;
        else if (!IsFormatSupported(format, usage))
            hr = GFXERR_NOTAVAILABLE;
        else
            hr = FinishCreate(new GfxCubeTexture(this, this, edgeLength, target ? 1 : levels, usage, format, pool),
                              texture);
    }
    TraceSimple(GfxCall::CreateCubeTexture, hr, edgeLength, levels, usage, format, texture ? *texture : nullptr);
    return hr;
}

HRESULT GfxDeviceBase::CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format,
                                          GfxMultiSampleType multiSample, uint32_t multiSampleQuality, bool,
                                          GfxSurface** surface, void* sharedHandle)
{
    return CreateDefaultSurface(GfxCall::CreateRenderTarget, GFXUSAGE_RENDERTARGET, width, height, format,
                                multiSample, multiSampleQuality, surface, sharedHandle);
}

HRESULT GfxDeviceBase::CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                 GfxMultiSampleType multiSample, uint32_t multiSampleQuality, bool,
                                                 GfxSurface** surface, void* sharedHandle)
{
    return CreateDefaultSurface(GfxCall::CreateDepthStencilSurface, GFXUSAGE_DEPTHSTENCIL, width, height, format,
                                multiSample, multiSampleQuality, surface, sharedHandle);
}

// Render targets and depth surfaces differ only in their usage; both live in
// the default pool and take no multisampling.
HRESULT GfxDeviceBase::CreateDefaultSurface(GfxCall call, uint32_t usage, uint32_t width, uint32_t height,
                                            GfxFormat format, GfxMultiSampleType multiSample,
                                            uint32_t multiSampleQuality, GfxSurface** surface, void* sharedHandle)
{
    HRESULT hr = S_OK;
    if (!surface)
        hr = GFXERR_INVALIDCALL;
    else {
        *surface = nullptr;
        if (width == 0 || height == 0 || width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight ||
            sharedHandle || multiSampleQuality != 0)
            hr = GFXERR_INVALIDCALL;
        else if (multiSample != GFXMULTISAMPLE_NONE || !IsFormatSupported(format, usage))
            hr = GFXERR_NOTAVAILABLE;
        else {
            GfxSurfaceDesc desc;
            desc.Format = format;
            desc.Usage = usage;
            desc.Pool = GFXPOOL_DEFAULT;
            desc.Width = width;
            desc.Height = height;
            hr = FinishCreate(new GfxSurface(this, this, desc), surface);
        }
    }
    TraceSimple(call, hr, width, height, format, 0, surface ? *surface : nullptr);
    return hr;
}

// ---------------------------------------------------------------------------
bool GfxDeviceBase::OwnsSurface(const GfxSurface* surface) const
{
    if (!surface)
        return false;
    if (surface->GetKind() == GfxSurface::Kind::TextureLevel)
        return surface->GetContainer() && surface->GetContainer()->GetOwner() == this;
    return surface->GetOwner() == this;
}

bool GfxDeviceBase::IsColorTarget(const GfxSurface* surface)
{
    return surface && (surface->Desc().Usage & GFXUSAGE_RENDERTARGET) && !GfxFormatIsDepth(surface->Desc().Format);
}

HRESULT GfxDeviceBase::GetRenderTarget(uint32_t index, GfxSurface** surface)
{
    HRESULT hr = S_OK;
    if (!surface)
        hr = GFXERR_INVALIDCALL;
    else {
        *surface = index == 0 ? m_state.renderTarget : nullptr;
        if (*surface)
            (*surface)->AddRef();
        else
            hr = GFXERR_NOTFOUND;
    }
    TraceSimple(GfxCall::GetRenderTarget, hr, index, 0, 0, 0, surface ? *surface : nullptr);
    return hr;
}

HRESULT GfxDeviceBase::SetRenderTarget(uint32_t index, GfxSurface* surface)
{
    HRESULT hr = S_OK;
    if (index >= m_caps.NumSimultaneousRTs)
        hr = surface ? GFXERR_INVALIDCALL : S_OK;
    else if (!surface || !OwnsSurface(surface) || !IsColorTarget(surface))
        hr = GFXERR_INVALIDCALL;
    else {
        m_state.renderTarget = surface;
        m_state.viewport = GfxViewport();
        m_state.viewport.Width = surface->Desc().Width;
        m_state.viewport.Height = surface->Desc().Height;
        m_state.scissor = GfxRect{0, 0, int32_t(surface->Desc().Width), int32_t(surface->Desc().Height)};
    }
    TraceSimple(GfxCall::SetRenderTarget, hr, index, 0, 0, 0, surface);
    return hr;
}

HRESULT GfxDeviceBase::GetDepthStencilSurface(GfxSurface** surface)
{
    HRESULT hr = S_OK;
    if (!surface)
        hr = GFXERR_INVALIDCALL;
    else {
        *surface = m_state.depthStencil;
        if (*surface)
            (*surface)->AddRef();
        else
            hr = GFXERR_NOTFOUND;
    }
    TraceSimple(GfxCall::GetDepthStencilSurface, hr, 0, 0, 0, 0, surface ? *surface : nullptr);
    return hr;
}

HRESULT GfxDeviceBase::SetDepthStencilSurface(GfxSurface* surface)
{
    HRESULT hr = S_OK;
    if (surface && (!OwnsSurface(surface) || !surface->IsDepth()))
        hr = GFXERR_INVALIDCALL;
    else
        m_state.depthStencil = surface;
    TraceSimple(GfxCall::SetDepthStencilSurface, hr, 0, 0, 0, 0, surface);
    return hr;
}

HRESULT GfxDeviceBase::GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type,
                                     GfxSurface** surface)
{
    HRESULT hr = S_OK;
    if (!surface)
        hr = GFXERR_INVALIDCALL;
    else if (swapChain != 0 || index != 0 || type != GFXBACKBUFFER_TYPE_MONO || !m_backBuffer) {
        *surface = nullptr;
        hr = GFXERR_INVALIDCALL;
    } else {
        *surface = m_backBuffer;
        m_backBuffer->AddRef();
    }
    TraceSimple(GfxCall::GetBackBuffer, hr, swapChain, index, 0, 0, surface ? *surface : nullptr);
    return hr;
}

HRESULT GfxDeviceBase::StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* dest,
                                   const GfxRect* destRect, GfxTextureFilterType filter)
{
    HRESULT hr = S_OK;
    GfxRect from, to;
    auto within = [](const GfxRect& r, const GfxSurfaceDesc& d) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= d.Width &&
               uint32_t(r.bottom) <= d.Height;
    };
    if (!source || !dest || source == dest || !OwnsSurface(source) || !OwnsSurface(dest) ||
        GfxFormatIsDepth(source->Desc().Format) || !IsColorTarget(dest) ||
        (filter != GFXTEXF_NONE && filter != GFXTEXF_POINT && filter != GFXTEXF_LINEAR)) {
        hr = GFXERR_INVALIDCALL;
    } else {
        from = sourceRect ? *sourceRect
                          : GfxRect{0, 0, int32_t(source->Desc().Width), int32_t(source->Desc().Height)};
        to = destRect ? *destRect : GfxRect{0, 0, int32_t(dest->Desc().Width), int32_t(dest->Desc().Height)};
        if (!within(from, source->Desc()) || !within(to, dest->Desc()))
            hr = GFXERR_INVALIDCALL;
        else if (!m_lost)
            hr = OnStretchRect(source, from, dest, to, filter);
    }
    TraceSimple(GfxCall::StretchRect, hr, filter, 0, 0, 0, source, dest);
    return hr;
}

// ---------------------------------------------------------------------------
HRESULT GfxDeviceBase::CreateProgram(const char* vertexGlsl, const char* fragmentGlsl, GfxProgram** program,
                                     std::string* errors)
{
    HRESULT hr = S_OK;
    if (errors)
        errors->clear();
    if (!program)
        hr = GFXERR_INVALIDCALL;
    else {
        *program = nullptr;
        auto* made = new GfxProgram(this, this, vertexGlsl ? vertexGlsl : "", fragmentGlsl ? fragmentGlsl : "");
        hr = OnCreateProgram(made, errors);
        if (SUCCEEDED(hr))
            *program = made;
        else
            made->Release();
    }
    TraceSimple(GfxCall::CreateProgram, hr, 0, 0, 0, 0, program ? *program : nullptr);
    return hr;
}

HRESULT GfxDeviceBase::SetProgram(GfxProgram* program)
{
    HRESULT hr = (program && program->GetOwner() != this) ? GFXERR_INVALIDCALL : S_OK;
    if (SUCCEEDED(hr))
        m_state.program = program;
    TraceSimple(GfxCall::SetProgram, hr, 0, 0, 0, 0, program);
    return hr;
}

HRESULT GfxDeviceBase::GetProgram(GfxProgram** program)
{
    if (!program)
        return GFXERR_INVALIDCALL;
    *program = m_state.program;
    if (*program)
        (*program)->AddRef();
    return S_OK;
}

// ---------------------------------------------------------------------------
HRESULT GfxDeviceBase::ReadBackBuffer(std::vector<uint32_t>&, uint32_t*, uint32_t*) { return E_FAIL; }

HRESULT GfxDeviceBase::ReadSurface(GfxSurface*, std::vector<uint32_t>&) { return E_FAIL; }

uint32_t GfxDeviceBase::GetLiveResourceCount(GfxPool pool) const
{
    uint32_t count = 0;
    for (const GfxResource* r : m_resources)
        if (r->GetPool() == pool && r->GetType() != GFXRTYPE_PROGRAM)
            ++count;
    return count;
}

uint64_t GfxDeviceBase::GetLiveResourceBytes(GfxPool pool) const
{
    uint64_t bytes = 0;
    for (const GfxResource* r : m_resources)
        if (r->GetPool() == pool && r->GetType() != GFXRTYPE_PROGRAM)
            bytes += r->GetByteSize();
    return bytes;
}

void GfxDeviceBase::OnResourceCreated(GfxResource* resource) { m_resources.insert(resource); }

void GfxDeviceBase::OnResourceDestroyed(GfxResource* resource)
{
    m_resources.erase(resource);
    GfxDeviceState& s = m_state;
    if (s.streamSource == resource)
        s.streamSource = nullptr;
    if (s.indices == resource)
        s.indices = nullptr;
    for (GfxBaseTexture*& t : s.textures)
        if (t == resource)
            t = nullptr;
    if (s.program == resource)
        s.program = nullptr;
    auto partOf = [resource](const GfxSurface* surface) {
        return surface && (surface == resource || surface->GetContainer() == resource);
    };
    if (partOf(s.renderTarget)) {
        // Target 0 never goes empty: drawing falls back to the back buffer.
        s.renderTarget = m_backBuffer;
        s.viewport = GfxViewport();
        s.viewport.Width = m_parameters.BackBufferWidth;
        s.viewport.Height = m_parameters.BackBufferHeight;
    }
    if (partOf(s.depthStencil))
        s.depthStencil = nullptr;
    OnResourceGone(resource);
}
