#include "platform/gfx/GLContext.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/gfx/GfxTypes.h"

namespace {

GfxGLContext* g_current = nullptr;

// One EGL display for the process, initialised on first use.
EGLDisplay HeadlessDisplay(std::string* error)
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    static std::string failure;
    if (!tried) {
        tried = true;
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        } else {
            // The software driver would start two threads per core that live
            // as long as the process; at exit the leak checker's scan of every
            // thread's storage trips over them. Headless drawing is small
            // (tests, runs without a display), so it rasterises on the calling
            // thread unless the user asked otherwise.
            setenv("LP_NUM_THREADS", "0", 0);
            EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
                failure = "EGL surfaceless display did not initialise";
            else
                display = d;
        }
    }
    if (display == EGL_NO_DISPLAY && error)
        *error = failure;
    return display;
}

}  // namespace

std::unique_ptr<GfxGLContext> GfxGLContext::CreateHeadless(std::string* error)
{
    EGLDisplay display = HeadlessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context")) {
        if (error)
            *error = "EGL display lacks EGL_KHR_surfaceless_context";
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error)
            *error = "EGL cannot bind the OpenGL API";
        return nullptr;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!std::strstr(extensions, "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1) {
            if (error)
                *error = "EGL has no OpenGL configuration";
            return nullptr;
        }
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        if (error)
            *error = "EGL could not make an OpenGL 3.3 core context";
        return nullptr;
    }
    std::unique_ptr<GfxGLContext> made(new GfxGLContext);
    made->m_eglContext = context;
    if (!made->MakeCurrent()) {
        if (error)
            *error = "EGL could not make the context current";
        return nullptr;
    }
    return made;
}

std::unique_ptr<GfxGLContext> GfxGLContext::CreateForWindow(SDL_Window* window, std::string* error)
{
    if (!window) {
        if (error)
            *error = "no window";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        if (error)
            *error = std::string("SDL could not make an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<GfxGLContext> made(new GfxGLContext);
    made->m_window = window;
    made->m_sdlContext = context;
    g_current = nullptr;
    if (!made->MakeCurrent()) {
        if (error)
            *error = std::string("SDL could not make the context current: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);
    return made;
}

GfxGLContext::~GfxGLContext()
{
    if (g_current == this)
        g_current = nullptr;
    if (m_sdlContext) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_sdlContext));
    } else if (m_eglContext) {
        EGLDisplay display = HeadlessDisplay(nullptr);
        if (eglGetCurrentContext() == static_cast<EGLContext>(m_eglContext))
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(m_eglContext));
    }
}

bool GfxGLContext::MakeCurrent()
{
    if (g_current == this)
        return true;
    bool ok;
    if (m_sdlContext)
        ok = SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_sdlContext)) == 0;
    else
        ok = eglMakeCurrent(HeadlessDisplay(nullptr), EGL_NO_SURFACE, EGL_NO_SURFACE,
                            static_cast<EGLContext>(m_eglContext)) == EGL_TRUE;
    if (ok)
        g_current = this;
    return ok;
}

void GfxGLContext::GetDrawableSize(int* width, int* height) const
{
    int w = 0, h = 0;
    if (m_window)
        SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void GfxGLContext::SetPresentInterval(uint32_t interval)
{
    m_pacer.reset();
    if (!m_window)
        return;  // headless runs (tests) go as fast as they can
    if (interval == GFXPRESENT_INTERVAL_IMMEDIATE) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    const bool vsync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
    SDL_DisplayMode mode;
    int refresh = 0;
    if (SDL_GetWindowDisplayMode(m_window, &mode) == 0)
        refresh = mode.refresh_rate;
    m_pacer.emplace(1.0 / (refresh > 0 ? refresh : 60), vsync);
}

void GfxGLContext::SwapWindow()
{
    if (!m_window)
        return;
    if (!m_pacer) {
        SDL_GL_SwapWindow(m_window);
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto seconds = [] { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); };
    const double delay = m_pacer->DelayBefore(seconds());
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    SDL_GL_SwapWindow(m_window);
    m_pacer->Presented(seconds());
}
