#pragma once
// The main window over SDL2. When there is no display (no DISPLAY and no
// WAYLAND_DISPLAY) or KOVRANT_HEADLESS=1, the window is virtual: it keeps its
// title, size and flags but owns no SDL window, and the graphics device then
// renders headless. A real window is made with OpenGL support, for the GL
// device's context.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

struct PlatformWindowDesc {
    std::string title;  // in the game's code page
    int width = 640;
    int height = 480;
    bool fullScreen = false;
    bool centred = true;
};

class PlatformWindow
{
public:
    // True when windows are virtual in this environment.
    static bool IsHeadlessEnvironment();

    // A real window, or a virtual one when headless (or forceVirtual). Null
    // with a message in error when SDL cannot make the window.
    static std::unique_ptr<PlatformWindow> Create(const PlatformWindowDesc& desc, std::string* error = nullptr,
                                                  bool forceVirtual = false);
    ~PlatformWindow();

    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    bool IsVirtual() const { return m_window == nullptr; }
    SDL_Window* GetSDLWindow() const { return m_window; }
    // The SDL window id (0 when virtual), to match events to this window.
    uint32_t GetWindowID() const;

    void Show();
    bool IsShown() const { return m_shown; }
    // text in the game's code page.
    void SetTitle(const std::string& text);
    const std::string& GetTitle() const { return m_title; }
    void SetCursorVisible(bool visible);
    bool IsCursorVisible() const { return m_cursorVisible; }
    // Size of the drawing area in pixels.
    void GetClientSize(int* width, int* height) const;
    void SetClientSize(int width, int height);
    bool IsFullScreen() const { return m_fullScreen; }
    // True for a real window that fills the desktop at the desktop's own video
    // mode (the only full screen made here: the mode is never changed).
    bool IsDesktopFullScreen() const;

private:
    PlatformWindow() = default;

    SDL_Window* m_window = nullptr;
    std::string m_title;
    int m_width = 0;
    int m_height = 0;
    bool m_fullScreen = false;
    bool m_shown = false;
    bool m_cursorVisible = true;
    bool m_ownsVideo = false;
};
