#include "platform/gfx/Direct3D.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/gfx/GLDevice.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Window.h"
#include "platform/gfx/image/GfxReport.h"

namespace {

GfxBackend InitialBackend()
{
    const char* choice = std::getenv("KOVRANT_GFX");
    return (choice && std::strcmp(choice, "recording") == 0) ? GfxBackend::Recording : GfxBackend::GL;
}

GfxBackend& DefaultBackend()
{
    static GfxBackend backend = InitialBackend();
    return backend;
}

}  // namespace

void GfxDirect3D::SetDefaultBackend(GfxBackend backend) { DefaultBackend() = backend; }

GfxBackend GfxDirect3D::GetDefaultBackend() { return DefaultBackend(); }

GfxDirect3D* GfxDirect3D::Create(uint32_t sdkVersion) { return Create(sdkVersion, DefaultBackend()); }

GfxDirect3D* GfxDirect3D::Create(uint32_t sdkVersion, GfxBackend backend)
{
    if (sdkVersion != GFX_SDK_VERSION)
        return nullptr;
    return new GfxDirect3D(backend);
}

GfxDirect3D::GfxDirect3D(GfxBackend backend) : m_backend(backend) {}

bool GfxDirect3D::IsDisplayFormat(GfxFormat format)
{
    return format == GFXFMT_A8R8G8B8 || format == GFXFMT_X8R8G8B8 || format == GFXFMT_R5G6B5 ||
           format == GFXFMT_A1R5G5B5 || format == GFXFMT_X1R5G5B5;
}

void GfxDirect3D::SetModes(const std::vector<GfxDisplayMode>& modes)
{
    m_modes = modes;
    m_modesSet = true;
}

const std::vector<GfxDisplayMode>& GfxDirect3D::Modes()
{
    if (m_modesSet)
        return m_modes;
    m_modesSet = true;
    std::set<std::pair<uint32_t, uint32_t>> sizes;
    if (m_backend == GfxBackend::GL && SDL_WasInit(SDL_INIT_VIDEO)) {
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
                sizes.insert({uint32_t(mode.w), uint32_t(mode.h)});
        }
    }
    if (sizes.empty()) {
        // No display to ask: the common sizes.
        for (auto size : {std::pair<uint32_t, uint32_t>{640, 480}, {800, 600}, {1024, 768}, {1280, 1024},
                          {1920, 1080}})
            sizes.insert(size);
    }
    for (GfxFormat format : {GFXFMT_R5G6B5, GFXFMT_X8R8G8B8})
        for (auto [w, h] : sizes)
            m_modes.push_back(GfxDisplayMode{w, h, 60, format});
    return m_modes;
}

// 16-bit formats list the 16-bit modes, 32-bit formats the 32-bit ones.
static bool SameDepth(GfxFormat a, GfxFormat b) { return GfxFormatBytesPerPixel(a) == GfxFormatBytesPerPixel(b); }

HRESULT GfxDirect3D::GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode)
{
    if (adapter != 0 || !mode)
        return GFXERR_INVALIDCALL;
    *mode = GfxDisplayMode{1024, 768, 60, GFXFMT_X8R8G8B8};
    if (m_backend == GfxBackend::GL && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            mode->Width = uint32_t(desktop.w);
            mode->Height = uint32_t(desktop.h);
            mode->RefreshRate = uint32_t(desktop.refresh_rate);
        }
    }
    return S_OK;
}

uint32_t GfxDirect3D::GetAdapterModeCount(uint32_t adapter, GfxFormat format)
{
    if (adapter != 0 || !IsDisplayFormat(format))
        return 0;
    uint32_t count = 0;
    for (const GfxDisplayMode& m : Modes())
        if (SameDepth(m.Format, format))
            ++count;
    return count;
}

HRESULT GfxDirect3D::EnumAdapterModes(uint32_t adapter, GfxFormat format, uint32_t mode, GfxDisplayMode* out)
{
    if (adapter != 0 || !out || !IsDisplayFormat(format))
        return GFXERR_INVALIDCALL;
    uint32_t index = 0;
    for (const GfxDisplayMode& m : Modes()) {
        if (!SameDepth(m.Format, format))
            continue;
        if (index++ == mode) {
            *out = m;
            out->Format = format;
            return S_OK;
        }
    }
    return GFXERR_INVALIDCALL;
}

HRESULT GfxDirect3D::CheckDeviceType(uint32_t adapter, GfxDevType type, GfxFormat adapterFormat,
                                     GfxFormat backBufferFormat, bool)
{
    if (adapter != 0 || type != GFXDEVTYPE_HAL)
        return GFXERR_INVALIDCALL;
    if (!IsDisplayFormat(adapterFormat) || !IsDisplayFormat(backBufferFormat))
        return GFXERR_NOTAVAILABLE;
    auto it = m_formatAvailable.find(backBufferFormat);
    if (it != m_formatAvailable.end() && !it->second)
        return GFXERR_NOTAVAILABLE;
    return S_OK;
}

HRESULT GfxDirect3D::CheckDeviceFormat(uint32_t adapter, GfxDevType type, GfxFormat, uint32_t usage,
                                       GfxResourceType resourceType, GfxFormat checkFormat)
{
    if (adapter != 0 || type != GFXDEVTYPE_HAL)
        return GFXERR_INVALIDCALL;
    if (resourceType == GFXRTYPE_VERTEXBUFFER || resourceType == GFXRTYPE_INDEXBUFFER)
        return S_OK;
    const uint32_t kind = usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DEPTHSTENCIL);
    return GfxDeviceBase::DefaultFormatSupport(checkFormat, kind) ? S_OK : GFXERR_NOTAVAILABLE;
}

HRESULT GfxDirect3D::CheckDeviceMultiSampleType(uint32_t adapter, GfxDevType type, GfxFormat, bool,
                                                GfxMultiSampleType multiSample, uint32_t* qualityLevels)
{
    if (qualityLevels)
        *qualityLevels = 0;
    if (adapter != 0 || type != GFXDEVTYPE_HAL)
        return GFXERR_INVALIDCALL;
    if (multiSample == GFXMULTISAMPLE_NONE) {
        if (qualityLevels)
            *qualityLevels = 1;
        return S_OK;
    }
    if (multiSample == GFXMULTISAMPLE_NONMASKABLE && m_multiSampleLevels > 0) {
        if (qualityLevels)
            *qualityLevels = m_multiSampleLevels;
        return S_OK;
    }
    return GFXERR_NOTAVAILABLE;
}

HRESULT GfxDirect3D::GetDeviceCaps(uint32_t adapter, GfxDevType type, GfxCaps* caps)
{
    if (adapter != 0 || type != GFXDEVTYPE_HAL || !caps)
        return GFXERR_INVALIDCALL;
    *caps = m_caps;
    return S_OK;
}

void GfxDirect3D::SetFormatAvailable(GfxFormat format, bool available) { m_formatAvailable[format] = available; }

HRESULT GfxDirect3D::CreateDevice(uint32_t adapter, GfxDevType type, PlatformWindow* focusWindow, uint32_t,
                                  GfxPresentParameters* parameters, GfxDevice** device)
{
    if (!device)
        return GFXERR_INVALIDCALL;
    *device = nullptr;
    if (!parameters || adapter != 0 || type != GFXDEVTYPE_HAL)
        return GFXERR_INVALIDCALL;
    GfxPresentParameters resolved = *parameters;
    if (!resolved.hDeviceWindow)
        resolved.hDeviceWindow = focusWindow;
    if (!resolved.Windowed && resolved.BackBufferFormat == GFXFMT_UNKNOWN)
        return GFXERR_INVALIDCALL;
    if (resolved.BackBufferFormat != GFXFMT_UNKNOWN &&
        FAILED(CheckDeviceType(adapter, type, resolved.BackBufferFormat, resolved.BackBufferFormat,
                               resolved.Windowed)))
        return GFXERR_NOTAVAILABLE;
    if (resolved.MultiSampleType != GFXMULTISAMPLE_NONE) {
        uint32_t levels = 0;
        if (FAILED(CheckDeviceMultiSampleType(adapter, type, resolved.BackBufferFormat, resolved.Windowed,
                                              resolved.MultiSampleType, &levels)) ||
            resolved.MultiSampleQuality >= levels)
            return GFXERR_INVALIDCALL;
    }
    if (resolved.EnableAutoDepthStencil && resolved.AutoDepthStencilFormat != GFXFMT_UNKNOWN &&
        !GfxFormatIsDepth(resolved.AutoDepthStencilFormat))
        return GFXERR_INVALIDCALL;

    if (m_backend == GfxBackend::Recording) {
        GfxRecordingDevice* made = GfxRecordingDevice::Create(this, resolved, m_caps);
        made->GetPresentParameters(parameters);
        *device = made;
        return S_OK;
    }
    std::string error;
    GfxGLDevice* made = GfxGLDevice::Create(this, m_caps, resolved, &error);
    if (!made) {
        GfxReport(0, "Graphics device: %s\n", error.c_str());
        return GFXERR_NOTAVAILABLE;
    }
    made->GetPresentParameters(parameters);
    *device = made;
    return S_OK;
}
