// The input system over SDL2. The keyboard and the mouse read what the
// window-event pump gathered (InputEvents.h); the mouse takes SDL's relative
// mode while it is acquired, so the pointer neither shows nor leaves the
// window. A controller is opened when one is attached and polled; its state
// is never needed.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/input/InputDevice.h"
#include "platform/input/InputEvents.h"
#include "platform/window/Window.h"

namespace
{
class SdlKeyboard : public IPInputDevice
{
public:
    HRESULT Acquire() override
    {
        m_acquired = true;
        return S_OK;
    }
    HRESULT Unacquire() override
    {
        m_acquired = false;
        return S_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        if (size != kKeyboardStateSize || !data)
            return E_INVALIDARG;
        if (!m_acquired)
            return DIERR_NOTACQUIRED;
        ReadKeyboardState(static_cast<uint8_t*>(data));
        return S_OK;
    }

private:
    bool m_acquired = false;
};

class SdlMouse : public IPInputDevice
{
public:
    explicit SdlMouse(SDL_Window* window) : m_window(window) {}
    ~SdlMouse() override { Unacquire(); }

    HRESULT Acquire() override
    {
        if (m_acquired)
            return S_OK;
        DiscardMouseMotion();
        if (m_window && SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
            std::fprintf(stderr, "Input: the mouse could not be captured: %s\n", SDL_GetError());
        m_acquired = true;
        return S_OK;
    }
    HRESULT Unacquire() override
    {
        if (!m_acquired)
            return S_OK;
        if (m_window && SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetRelativeMouseMode(SDL_FALSE);
        m_acquired = false;
        return S_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        if (size != sizeof(DIMOUSESTATE) || !data)
            return E_INVALIDARG;
        if (!m_acquired)
            return DIERR_NOTACQUIRED;
        DIMOUSESTATE state;
        TakeMouseState(state);
        std::memcpy(data, &state, sizeof state);
        return S_OK;
    }

private:
    SDL_Window* m_window;
    bool m_acquired = false;
};

class SdlController : public IPInputDevice
{
public:
    explicit SdlController(SDL_Joystick* joystick) : m_joystick(joystick) {}
    ~SdlController() override { SDL_JoystickClose(m_joystick); }

    HRESULT Acquire() override { return S_OK; }
    HRESULT Unacquire() override { return S_OK; }
    HRESULT Poll() override
    {
        SDL_JoystickUpdate();
        return S_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        if (!data)
            return E_INVALIDARG;
        std::memset(data, 0, size);
        return S_OK;
    }

private:
    SDL_Joystick* m_joystick;
};

class SdlInputSystem : public IPInputSystem
{
public:
    explicit SdlInputSystem(SDL_Window* window) : m_window(window) {}
    ~SdlInputSystem() override
    {
        if (m_joystickInit)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    HRESULT CreateKeyboard(std::unique_ptr<IPInputDevice>* device) override
    {
        *device = std::make_unique<SdlKeyboard>();
        return S_OK;
    }
    HRESULT CreateMouse(std::unique_ptr<IPInputDevice>* device) override
    {
        *device = std::make_unique<SdlMouse>(m_window);
        return S_OK;
    }
    HRESULT CreateController(std::unique_ptr<IPInputDevice>* device) override
    {
        device->reset();
        if (!m_joystickInit) {
            if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
                return S_FALSE;
            m_joystickInit = true;
        }
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) {
                *device = std::make_unique<SdlController>(joystick);
                return S_OK;
            }
        }
        return S_FALSE;
    }

private:
    SDL_Window* m_window;
    bool m_joystickInit = false;
};
}

HRESULT CreatePlatformInputSystem(void* mainWindow, std::unique_ptr<IPInputSystem>* system)
{
    system->reset();
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "Input: SDL events: %s\n", SDL_GetError());
        return E_FAIL;
    }
    auto* window = static_cast<PlatformWindow*>(mainWindow);
    *system = std::make_unique<SdlInputSystem>(window ? window->GetSDLWindow() : nullptr);
    return S_OK;
}
