#pragma once
// The device on OpenGL 3.3 core: in an SDL2 window, or headless on an EGL
// surfaceless context with the back buffer in a framebuffer object.
//
// Conventions kept inside: matrices are uploaded as stored and applied as
// M * v in GLSL (which is v * M); every surface, the back buffer included,
// is stored top row first, so the vertex stage negates clip y, Present flips
// into the window, and uploads, sampling, StretchRect and readback keep the
// caller's row order; clip z 0..w becomes -w..w; clip x and y move half a
// pixel so that pixel centres fall where callers expect them.
#include <memory>
#include <string>

#include "platform/gfx/DeviceBase.h"

class GfxGLContext;
struct GfxGLState;

class GfxGLDevice : public GfxDeviceBase
{
public:
    // Headless when the window is null or virtual. Null on failure, with the
    // reason in error.
    static GfxGLDevice* Create(GfxDirect3D* direct3d, const GfxCaps& caps, const GfxPresentParameters& parameters,
                               std::string* error = nullptr);

    HRESULT ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t* width, uint32_t* height) override;
    HRESULT ReadSurface(GfxSurface* surface, std::vector<uint32_t>& argb) override;

    bool IsHeadless() const;
    // Whether presents are held to the display's rate (see GfxGLContext).
    bool IsPresentPaced() const;
    // The renderer string of the GL driver (for logs).
    std::string GetRendererName() const;
    // Distinct generated or linked programs made so far (cache size).
    size_t GetProgramCacheSize() const;

protected:
    bool OnBackBufferChanged() override;
    HRESULT OnClear(uint32_t rectCount, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                    uint32_t stencil) override;
    HRESULT OnDraw(const GfxDrawCall& draw) override;
    HRESULT OnPresent() override;
    HRESULT OnStretchRect(GfxSurface* source, const GfxRect& sourceRect, GfxSurface* dest, const GfxRect& destRect,
                          GfxTextureFilterType filter) override;
    HRESULT OnCreateProgram(GfxProgram* program, std::string* errors) override;
    void OnResourceGone(GfxResource* resource) override;
    bool IsFormatSupported(GfxFormat format, uint32_t usage) const override;

private:
    friend class GfxGLDeviceImpl;
    GfxGLDevice(GfxDirect3D* direct3d, const GfxCaps& caps);
    ~GfxGLDevice() override;

    std::unique_ptr<GfxGLContext> m_context;
    std::unique_ptr<GfxGLState> m_gl;
};
