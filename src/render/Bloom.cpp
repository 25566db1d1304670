#include "render/Bloom.h"

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/gfx/image/TextureLoader.h"
#include "render/PlayerSpeed.h"
#include "render/RenderError.h"
#include "render/Vertex.h"

namespace
{
const char kSource[] = "Render\\Bloom";
const char kBloomFile[] = "data/effects/bloom.fx";
const char kBloom2File[] = "data/effects/bloom2.fx";
const char kBlurFile[] = "data/effects/blur.fx";
const char kBlurMaskFile[] = "data/TEXTUREs/blurmask_2.tga";
const char kNoiseFile[] = "data/TEXTUREs/noise.tga";

void Report(const std::string& what, HRESULT hr)
{
    DXError(kSource, __LINE__, DeviceResultName(hr), what.c_str());
}

// The composite's blends, in one pass: the glow added squared (the frame's
// alpha, 1 after it, takes the glow's alpha squared) and the noise laid by
// its alpha over that, alpha and all.
const char kCompositeProgram[] = R"(uniform sampler2D frame;
uniform sampler2D glow;
uniform sampler2D noise;
out vec4 o_colour;
void main()
{
    vec3 g = texture(glow, v_tex0).rgb;
    vec3 lit = min(texture(frame, v_tex0).rgb + g * g, vec3(1.0));
    vec4 n = texture(noise, v_tex0);
    o_colour = vec4(mix(lit, n.rgb, n.a), mix(1.0, n.a, n.a));
}
)";
enum CompositeStage : uint32_t { kFrameStage = 0, kGlowStage = 1, kNoiseStage = 2 };
}

CPBloom::CPBloom() = default;

CPBloom::~CPBloom() { ReleaseTargets(); }

bool CPBloom::CanCapture() const
{
    return m_device && m_blurEffect.effect && m_blurMask && m_copy.surface && m_blur.surface && m_backBuffer;
}

bool CPBloom::CanGlow() const
{
    return m_device && m_bloom.effect && m_bloom2.effect && m_small[0].surface && m_small[1].surface &&
           m_backBuffer;
}

// ---------------------------------------------------------------------------
// Loading.

void CPBloom::LoadEffect(LoadedEffect& out, const char* path)
{
    CPFileReader reader(path);
    if (FAILED(reader.Load()) || reader.GetDataSize() <= 0) {
        Report(std::string("\"") + path + "\" could not be read; its step is skipped", E_FAIL);
        return;
    }
    std::string errors;
    GfxEffect* effect = nullptr;
    HRESULT hr = GfxCreateEffect(m_device, reader.GetData(), uint32_t(reader.GetDataSize()), nullptr, nullptr, 0,
                                 nullptr, &effect, &errors);
    if (FAILED(hr) || !effect) {
        Report(std::string("GfxCreateEffect of \"") + path + "\": " + errors, FAILED(hr) ? hr : E_FAIL);
        return;
    }
    GfxHandle technique = nullptr;
    if (effect->FindNextValidTechnique(nullptr, &technique) != S_OK || !technique ||
        FAILED(effect->SetTechnique(technique))) {
        Report(std::string("\"") + path + "\" has no technique that can be used", E_FAIL);
        effect->Release();
        return;
    }
    out.effect = effect;
    GfxEffectDesc desc;
    effect->GetDesc(&desc);
    for (uint32_t i = 0; i < desc.Parameters; ++i) {
        GfxHandle parameter = effect->GetParameter(nullptr, i);
        if (!parameter)
            break;
        GfxParameterDesc parameterDesc;
        if (SUCCEEDED(effect->GetParameterDesc(parameter, &parameterDesc)) && parameterDesc.Type == GFXPARAM_TEXTURE)
            out.textures.push_back(parameter);
    }
}

GfxTexture* CPBloom::LoadTexture(const char* path)
{
    CPFileReader reader(path);
    if (FAILED(reader.Load()) || reader.GetDataSize() <= 0) {
        Report(std::string("\"") + path + "\" could not be read; its step is skipped", E_FAIL);
        return nullptr;
    }
    GfxTexture* texture = nullptr;
    GfxImageInfo info;
    HRESULT hr = GfxCreateTextureFromFileInMemoryEx(
        m_device, reader.GetData(), uint32_t(reader.GetDataSize()), GFX_DEFAULT, GFX_DEFAULT, GFX_DEFAULT, 0,
        GFXFMT_UNKNOWN, GFXPOOL_MANAGED, GFX_DEFAULT, GFX_FILTER_TRIANGLE | GFX_FILTER_DITHER, 0, &info, nullptr,
        &texture);
    if (FAILED(hr) || !texture) {
        Report(std::string("GfxCreateTextureFromFileInMemoryEx of \"") + path + "\"", FAILED(hr) ? hr : E_FAIL);
        return nullptr;
    }
    return texture;
}

bool CPBloom::MakeTarget(Target& out, uint32_t width, uint32_t height, GfxFormat format)
{
    GfxTexture* texture = nullptr;
    HRESULT hr =
        m_device->CreateTexture(width, height, 1, GFXUSAGE_RENDERTARGET, format, GFXPOOL_DEFAULT, &texture, nullptr);
    if (FAILED(hr) || !texture) {
        Report("CreateTexture of a " + std::to_string(width) + " x " + std::to_string(height) + " target",
               FAILED(hr) ? hr : E_FAIL);
        return false;
    }
    GfxSurface* surface = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &surface)) || !surface) {
        texture->Release();
        return false;
    }
    out.texture = texture;
    out.surface = surface;
    return true;
}

HRESULT CPBloom::Restore(GfxDevice* device)
{
    ReleaseTargets();
    if (!device)
        return E_FAIL;
    m_device = device;
    m_device->AddRef();

    LoadEffect(m_bloom, kBloomFile);
    LoadEffect(m_bloom2, kBloom2File);
    if (blur != 0) {
        m_blurMask = LoadTexture(kBlurMaskFile);
        LoadEffect(m_blurEffect, kBlurFile);
    }
    m_noise = LoadTexture(kNoiseFile);

    // Targets only for the steps that can run.
    const bool glow = m_bloom.effect && m_bloom2.effect;
    const bool capture = m_blurEffect.effect && m_blurMask;
    if (!glow && !capture && !m_noise)
        return S_OK;
    if (FAILED(m_device->GetRenderTarget(0, &m_backBuffer)) || !m_backBuffer) {
        Report("GetRenderTarget", E_FAIL);
        return S_OK;
    }
    if (FAILED(m_device->GetDepthStencilSurface(&m_depth)))
        m_depth = nullptr;
    GfxSurfaceDesc desc;
    m_backBuffer->GetDesc(&desc);
    m_screenRight = float(desc.Width) - 0.5f;
    m_screenBottom = float(desc.Height) - 0.5f;
    if (glow && !(MakeTarget(m_small[0], kSmallWidth, kSmallHeight, desc.Format) &&
                  MakeTarget(m_small[1], kSmallWidth, kSmallHeight, desc.Format))) {
        ReleaseTarget(m_small[0]);
        ReleaseTarget(m_small[1]);
    }
    if (capture && !(MakeTarget(m_blur, desc.Width, desc.Height, desc.Format) &&
                     MakeTarget(m_copy, desc.Width, desc.Height, desc.Format))) {
        ReleaseTarget(m_blur);
        ReleaseTarget(m_copy);
    }
    // The stretched noise keeps its alpha whatever the screen's format; without
    // the target the noise is laid straight from its texture.
    m_screenNoiseDrawn = false;
    if (m_noise)
        MakeTarget(m_screenNoise, desc.Width, desc.Height, GFXFMT_A8R8G8B8);
    // The one-pass composite reads the frame from the copy target; without
    // the program the two blended quads do it.
    if (glow && m_screenNoise.surface) {
        if (!m_copy.surface)
            MakeTarget(m_copy, desc.Width, desc.Height, desc.Format);
        std::string errors;
        if (m_copy.surface && FAILED(m_device->CreateProgram(nullptr, kCompositeProgram, &m_composite, &errors))) {
            Report("the one-pass composite program: " + errors + "; the glow and the noise are laid one by one",
                   E_FAIL);
            m_composite = nullptr;
        }
        if (m_composite) {
            m_composite->SetInt("frame", kFrameStage);
            m_composite->SetInt("glow", kGlowStage);
            m_composite->SetInt("noise", kNoiseStage);
        }
    }
    return S_OK;
}

void CPBloom::ReleaseTarget(Target& target)
{
    if (target.surface)
        target.surface->Release();
    if (target.texture)
        target.texture->Release();
    target = Target();
}

void CPBloom::ReleaseEffect(LoadedEffect& effect)
{
    if (effect.effect)
        effect.effect->Release();
    effect = LoadedEffect();
}

void CPBloom::ReleaseTargets()
{
    ReleaseTarget(m_small[0]);
    ReleaseTarget(m_small[1]);
    ReleaseTarget(m_blur);
    ReleaseTarget(m_copy);
    ReleaseTarget(m_screenNoise);
    m_screenNoiseDrawn = false;
    if (m_backBuffer)
        m_backBuffer->Release();
    m_backBuffer = nullptr;
    if (m_depth)
        m_depth->Release();
    m_depth = nullptr;
    ReleaseResources();
}

void CPBloom::ReleaseResources()
{
    if (m_blurMask)
        m_blurMask->Release();
    m_blurMask = nullptr;
    if (m_noise)
        m_noise->Release();
    m_noise = nullptr;
    ReleaseEffect(m_bloom);
    ReleaseEffect(m_bloom2);
    ReleaseEffect(m_blurEffect);
    if (m_composite)
        m_composite->Release();
    m_composite = nullptr;
    if (m_device)
        m_device->Release();
    m_device = nullptr;
}

// ---------------------------------------------------------------------------
// Drawing.

void CPBloom::SetPostStates()
{
    GfxDevice* d = m_device;
    d->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
    d->SetRenderState(GFXRS_ZENABLE, 0);
    d->SetRenderState(GFXRS_FOGENABLE, 0);
    d->SetRenderState(GFXRS_LIGHTING, 0);
    d->SetRenderState(GFXRS_ZWRITEENABLE, 0);
    d->SetRenderState(GFXRS_BLENDOP, GFXBLENDOP_ADD);
    // The targets have one level each: without a mip filter the software
    // rasteriser filters them at half the cost, to the same texels.
    for (uint32_t s = 0; s < 2; ++s) {
        d->SetSamplerState(s, GFXSAMP_MAGFILTER, GFXTEXF_LINEAR);
        d->SetSamplerState(s, GFXSAMP_MINFILTER, GFXTEXF_LINEAR);
        d->SetSamplerState(s, GFXSAMP_MIPFILTER, GFXTEXF_NONE);
    }
    d->SetFVF(GFXFVF_SCREENVERTEX);
    d->SetSamplerState(0, GFXSAMP_ADDRESSU, GFXTADDRESS_CLAMP);
    d->SetSamplerState(0, GFXSAMP_ADDRESSV, GFXTADDRESS_CLAMP);
}

void CPBloom::RestoreStates()
{
    GfxDevice* d = m_device;
    d->SetSamplerState(0, GFXSAMP_ADDRESSU, GFXTADDRESS_WRAP);
    d->SetSamplerState(0, GFXSAMP_ADDRESSV, GFXTADDRESS_WRAP);
    d->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(GFXRS_ZENABLE, 1);
    d->SetRenderState(GFXRS_FOGENABLE, 1);
    d->SetRenderState(GFXRS_LIGHTING, 1);
    d->SetRenderState(GFXRS_ZWRITEENABLE, 1);
    d->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_DISABLE);
    d->SetFVF(GFXFVF_SCENEVERTEX);
    // A target left bound would be drawn from, and would block the next reset.
    d->SetTexture(0, nullptr);
    if (CPRender* render = GetRender())
        render->SetTextureFiltering();
}

void CPBloom::DrawQuad(float right, float bottom)
{
    const GfxColor white = 0xffffffffu;
    const CPScreenVertex quad[4] = {
        {right, -0.5f, 1.0f, 1.0f, white, 1.0f, 0.0f},
        {right, bottom, 1.0f, 1.0f, white, 1.0f, 1.0f},
        {-0.5f, -0.5f, 1.0f, 1.0f, white, 0.0f, 0.0f},
        {-0.5f, bottom, 1.0f, 1.0f, white, 0.0f, 1.0f},
    };
    m_device->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, sizeof(CPScreenVertex));
}

void CPBloom::RunEffect(GfxEffect* effect, float right, float bottom)
{
    uint32_t passes = 0;
    if (FAILED(effect->Begin(&passes, 0)))
        return;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        if (FAILED(effect->BeginPass(pass)))
            continue;
        DrawQuad(right, bottom);
        effect->EndPass();
    }
    effect->End();
}

void CPBloom::BackToTheFrame()
{
    m_device->SetDepthStencilSurface(m_depth);
    m_device->SetRenderTarget(0, m_backBuffer);
}

GfxTexture* CPBloom::NoiseForTheScreen()
{
    if (!m_screenNoise.surface || !m_backBuffer)
        return m_noise;
    if (!m_screenNoiseDrawn) {
        // Drawn as the frame would draw it, but replacing what is there.
        m_device->SetDepthStencilSurface(nullptr);
        m_device->SetRenderTarget(0, m_screenNoise.surface);
        m_device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
        m_device->SetTexture(0, m_noise);
        DrawQuad(m_screenRight, m_screenBottom);
        BackToTheFrame();
        m_screenNoiseDrawn = true;
    }
    return m_screenNoise.texture;
}

void CPBloom::ComposeInOnePass()
{
    GfxDevice* d = m_device;
    GfxTexture* noise = NoiseForTheScreen();
    d->StretchRect(m_backBuffer, nullptr, m_copy.surface, nullptr, GFXTEXF_POINT);
    d->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    // The frame and the noise texel for pixel, the glow filtered.
    const struct {
        uint32_t stage;
        GfxTexture* texture;
        uint32_t filter;
    } stages[] = {{kFrameStage, m_copy.texture, GFXTEXF_POINT},
                  {kGlowStage, m_small[0].texture, GFXTEXF_LINEAR},
                  {kNoiseStage, noise, GFXTEXF_POINT}};
    uint32_t saved[3][5] = {};
    const GfxSamplerStateType kept[5] = {GFXSAMP_MAGFILTER, GFXSAMP_MINFILTER, GFXSAMP_MIPFILTER, GFXSAMP_ADDRESSU,
                                         GFXSAMP_ADDRESSV};
    for (const auto& s : stages) {
        for (int k = 0; k < 5; ++k)
            d->GetSamplerState(s.stage, kept[k], &saved[s.stage][k]);
        d->SetTexture(s.stage, s.texture);
        d->SetSamplerState(s.stage, GFXSAMP_MAGFILTER, s.filter);
        d->SetSamplerState(s.stage, GFXSAMP_MINFILTER, s.filter);
        d->SetSamplerState(s.stage, GFXSAMP_MIPFILTER, GFXTEXF_NONE);
        d->SetSamplerState(s.stage, GFXSAMP_ADDRESSU, GFXTADDRESS_CLAMP);
        d->SetSamplerState(s.stage, GFXSAMP_ADDRESSV, GFXTADDRESS_CLAMP);
    }
    d->SetProgram(m_composite);
    DrawQuad(m_screenRight, m_screenBottom);
    d->SetProgram(nullptr);
    // Nothing of the composite stays bound: the targets would block a reset.
    for (const auto& s : stages) {
        d->SetTexture(s.stage, nullptr);
        for (int k = 0; k < 5; ++k)
            d->SetSamplerState(s.stage, kept[k], saved[s.stage][k]);
    }
}

HRESULT CPBloom::Capture()
{
    if (blur == 0 || !CanCapture())
        return S_OK;
    GfxDevice* d = m_device;
    SetPostStates();
    d->StretchRect(m_backBuffer, nullptr, m_copy.surface, nullptr, GFXTEXF_LINEAR);
    // The targets have no depth of their own.
    d->SetDepthStencilSurface(nullptr);
    d->SetRenderTarget(0, m_blur.surface);

    m_lastSpeedRatio = GetPlayerSpeedRatio();
    GfxEffect* fx = m_blurEffect.effect;
    fx->SetTexture("tex0", m_copy.texture);
    fx->SetTexture("tex1", m_blurMask);
    fx->SetFloat("SpeedRatio", m_lastSpeedRatio);
    fx->SetInt("Forward", 1);
    RunEffect(fx, m_screenRight, m_screenBottom);
    // The sampled copy is no longer needed by the effect.
    fx->SetTexture("tex0", nullptr);

    BackToTheFrame();
    // The blurred frame replaces the frame where its alpha says so.
    d->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
    d->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
    d->SetTexture(0, m_blur.texture);
    DrawQuad(m_screenRight, m_screenBottom);
    RestoreStates();
    return S_OK;
}

HRESULT CPBloom::Composite()
{
    const bool glow = CanGlow();
    if (!glow && !m_noise)
        return S_OK;
    GfxDevice* d = m_device;
    SetPostStates();
    if (glow) {
        const float smallRight = float(kSmallWidth) - 0.5f, smallBottom = float(kSmallHeight) - 0.5f;
        d->StretchRect(m_backBuffer, nullptr, m_small[0].surface, nullptr, GFXTEXF_LINEAR);
        d->SetDepthStencilSurface(nullptr);
        // Ping-pong: the first step reads target 0 and draws into 1, the
        // second reads 1 and draws into 0.
        d->SetRenderTarget(0, m_small[1].surface);
        for (GfxHandle h : m_bloom.textures)
            m_bloom.effect->SetTexture(h, m_small[0].texture);
        RunEffect(m_bloom.effect, smallRight, smallBottom);
        d->SetRenderTarget(0, m_small[0].surface);
        for (GfxHandle h : m_bloom2.textures)
            m_bloom2.effect->SetTexture(h, m_small[1].texture);
        RunEffect(m_bloom2.effect, smallRight, smallBottom);
        // The effects keep no target referenced between frames.
        for (GfxHandle h : m_bloom.textures)
            m_bloom.effect->SetTexture(h, nullptr);
        for (GfxHandle h : m_bloom2.textures)
            m_bloom2.effect->SetTexture(h, nullptr);

        BackToTheFrame();
        if (m_noise && ComposesInOnePass()) {
            ComposeInOnePass();
            RestoreStates();
            return S_OK;
        }
        // The glow adds itself, squared: frame + glow x glow.
        d->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        d->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCCOLOR);
        d->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ONE);
        d->SetTexture(0, m_small[0].texture);
        DrawQuad(m_screenRight, m_screenBottom);
    }
    if (m_noise) {
        d->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
        d->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        d->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        GfxTexture* noise = NoiseForTheScreen();
        if (noise != m_noise) {
            // Each pixel's centre lies on its texel's.
            d->SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_POINT);
            d->SetSamplerState(0, GFXSAMP_MINFILTER, GFXTEXF_POINT);
            d->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_NONE);
        }
        d->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        d->SetTexture(0, noise);
        DrawQuad(m_screenRight, m_screenBottom);
    }
    RestoreStates();
    return S_OK;
}
