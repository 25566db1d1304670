#pragma once
// An OpenGL 3.3 core context: on an SDL window, or headless on EGL with no
// surface at all (EGL_MESA_platform_surfaceless), where drawing goes to
// framebuffer objects only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/FramePacer.h"

struct SDL_Window;

class GfxGLContext
{
public:
    static std::unique_ptr<GfxGLContext> CreateHeadless(std::string* error);
    static std::unique_ptr<GfxGLContext> CreateForWindow(SDL_Window* window, std::string* error);
    ~GfxGLContext();

    GfxGLContext(const GfxGLContext&) = delete;
    GfxGLContext& operator=(const GfxGLContext&) = delete;

    // Cheap when this context is already current.
    bool MakeCurrent();
    bool IsHeadless() const { return m_window == nullptr; }
    SDL_Window* GetWindow() const { return m_window; }
    void GetDrawableSize(int* width, int* height) const;
    // The presentation interval of the device parameters: IMMEDIATE swaps at
    // once; any other value waits for the display (vsync, and the frame pacer
    // where vsync does not hold). Headless contexts are never paced.
    void SetPresentInterval(uint32_t interval);
    // Whether presents are kept to the display's rate.
    bool IsPaced() const { return m_pacer.has_value(); }
    void SwapWindow();

private:
    GfxGLContext() = default;

    SDL_Window* m_window = nullptr;
    void* m_sdlContext = nullptr;  // SDL_GLContext
    void* m_eglContext = nullptr;  // EGLContext
    std::optional<GfxFramePacer> m_pacer;
};
