#pragma once
// For the length of a test: SDL's offscreen video driver instead of no
// display at all, so real windows (with GL) can be made without a screen.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/gl_test_device.h"

class OffscreenDisplay
{
public:
    OffscreenDisplay() : m_headless(Get("KOVRANT_HEADLESS")), m_driver(Get("SDL_VIDEODRIVER"))
    {
        KeepDriverLoaded();
        unsetenv("KOVRANT_HEADLESS");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ~OffscreenDisplay()
    {
        Restore("KOVRANT_HEADLESS", m_headless);
        Restore("SDL_VIDEODRIVER", m_driver);
    }
    OffscreenDisplay(const OffscreenDisplay&) = delete;
    OffscreenDisplay& operator=(const OffscreenDisplay&) = delete;

private:
    // SDL unloads the GL driver when its windows go; the leak checker then
    // loses sight of what the driver keeps for the whole process and reports
    // it. A headless device first keeps the driver loaded to the end.
    static void KeepDriverLoaded()
    {
        static const bool loaded = GLTestDevice(nullptr, 1, 1).result == S_OK;
        (void)loaded;
    }

    static std::optional<std::string> Get(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> m_headless;
    std::optional<std::string> m_driver;
};
