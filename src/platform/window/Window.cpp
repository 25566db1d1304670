#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/system/CodePage.h"

bool PlatformWindow::IsHeadlessEnvironment()
{
    const char* headless = std::getenv("KOVRANT_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return true;
    // SDL's offscreen driver makes real windows (with GL) without a display:
    // the tests use it for the windowed paths.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::strcmp(driver, "offscreen") == 0)
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

std::unique_ptr<PlatformWindow> PlatformWindow::Create(const PlatformWindowDesc& desc, std::string* error,
                                                       bool forceVirtual)
{
    std::unique_ptr<PlatformWindow> window(new PlatformWindow);
    window->m_title = desc.title;
    window->m_width = desc.width > 0 ? desc.width : 640;
    window->m_height = desc.height > 0 ? desc.height : 480;
    window->m_fullScreen = desc.fullScreen;
    if (forceVirtual || IsHeadlessEnvironment())
        return window;

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    window->m_ownsVideo = true;
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    // Full screen on the desktop, at the desktop's own mode: the game's
    // resolution is scaled into it, so the video mode is never changed.
    if (desc.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int position = desc.centred ? int(SDL_WINDOWPOS_CENTERED) : int(SDL_WINDOWPOS_UNDEFINED);
    window->m_window = SDL_CreateWindow(GameTextToUtf8(desc.title).c_str(), position, position, window->m_width,
                                        window->m_height, flags);
    if (!window->m_window) {
        if (error)
            *error = std::string("SDL window: ") + SDL_GetError();
        return nullptr;  // the destructor gives the video subsystem back
    }
    return window;
}

PlatformWindow::~PlatformWindow()
{
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_ownsVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With nothing of SDL left, let it release what it holds for the process (its D-Bus link).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
}

uint32_t PlatformWindow::GetWindowID() const { return m_window ? SDL_GetWindowID(m_window) : 0; }

bool PlatformWindow::IsDesktopFullScreen() const
{
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void PlatformWindow::Show()
{
    m_shown = true;
    if (m_window)
        SDL_ShowWindow(m_window);
}

void PlatformWindow::SetTitle(const std::string& text)
{
    m_title = text;
    if (m_window)
        SDL_SetWindowTitle(m_window, GameTextToUtf8(text).c_str());
}

void PlatformWindow::SetCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    if (m_window)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void PlatformWindow::GetClientSize(int* width, int* height) const
{
    int w = m_width, h = m_height;
    if (m_window)
        SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void PlatformWindow::SetClientSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    if (m_window)
        SDL_SetWindowSize(m_window, width, height);
}
