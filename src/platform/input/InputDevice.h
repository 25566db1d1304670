#pragma once
// The input devices as the input task expects them: an input system that
// makes a keyboard, a mouse and the first attached game controller; devices
// that are acquired while the application is active and read as immediate
// state. The states keep the classic layouts: the keyboard is 256 bytes by
// key code (bit 7 set while down), the mouse a 16-byte record of movement
// since the last read and four buttons. Over SDL2 the window-event pump
// gathers the input events; tests give a fake system of their own.
#include <cstdint>
#include <memory>

#include "platform/system/Result.h"

// The device was lost (another program took it, the window lost focus):
// acquire it again.
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
// The device is not acquired, so it has no state to give.
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);

struct DIMOUSESTATE
{
    int32_t lX = 0;  // movement since the last read, in mouse counts
    int32_t lY = 0;
    int32_t lZ = 0;  // wheel movement: positive away from the user, 120 a notch
    uint8_t rgbButtons[4] = {};  // bit 7 while down: left, right, middle, fourth
};
static_assert(sizeof(DIMOUSESTATE) == 16);

constexpr int kKeyboardStateSize = 256;
// One wheel notch in the wheel's units.
constexpr int32_t WHEEL_DELTA = 120;

class IPInputDevice
{
public:
    virtual ~IPInputDevice() = default;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Asks a controller to read its hardware; the others have nothing to do.
    virtual HRESULT Poll() { return S_OK; }
    // Copies the device's state (size bytes: 256 for the keyboard, 16 for the
    // mouse). On failure nothing is written.
    virtual HRESULT GetDeviceState(uint32_t size, void* data) = 0;
};

class IPInputSystem
{
public:
    virtual ~IPInputSystem() = default;
    virtual HRESULT CreateKeyboard(std::unique_ptr<IPInputDevice>* device) = 0;
    virtual HRESULT CreateMouse(std::unique_ptr<IPInputDevice>* device) = 0;
    // The first attached controller. S_FALSE with no device when none is
    // attached: the game runs without one.
    virtual HRESULT CreateController(std::unique_ptr<IPInputDevice>* device) = 0;
};

// The system over SDL2 for the main window (the handle OpenMainWindow gave;
// null or a virtual window: the devices read only the events the pump
// replays).
HRESULT CreatePlatformInputSystem(void* mainWindow, std::unique_ptr<IPInputSystem>* system);
