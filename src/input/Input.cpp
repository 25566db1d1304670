#include "input/Input.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "core/AppState.h"
#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "input/InterfaceInput.h"
#include "input/KeyNames.h"
#include "platform/input/KeyCodes.h"
#include "platform/window/EventPump.h"
#include "script/ScriptManager.h"

namespace
{
CNInput* g_input = nullptr;

const char* kSource = "Input\\NInput";

void ReportFailure(int line, const char* call, HRESULT hr)
{
    char name[32];
    std::snprintf(name, sizeof name, "0x%08X", static_cast<unsigned>(hr));
    DXError(kSource, line, name, call);
}

void PostToListeners(const char* subscription, const char* command, const std::string& params)
{
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToSubscribers(subscription, command, params);
}

void PostAction(const std::string& params) { PostToListeners("action_listener", "key_action", params); }
void PostStandardAction(const std::string& params) { PostToListeners("action_listener", "standart_action", params); }

// Toward zero; a screen size from "config.cfg" can put the cursor past the
// int range, which a plain conversion does not survive.
int32_t TruncateToInt32(float value)
{
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool IsDown(uint8_t state) { return (state & 0x80) != 0; }

// One cursor coordinate moved by delta and kept inside 0 .. limit - 1.
void MoveCursor(float& position, float delta, int limit)
{
    if (delta > 0) {
        float last = static_cast<float>(limit) - 1.0f;
        position = position + delta < last ? position + delta : last;
    } else {
        position = position + delta > 0 ? position + delta : 0;
    }
}
}

CNInput::CNInput(IPInputSystem* system) : m_system(system)
{
    g_input = this;
    // Whole-program tests type keys by the names "Actions.cfg" uses.
    SetKeyNameLookup(FindKeyCode);
}

CNInput::~CNInput()
{
    ReleaseDevices();
    if (g_input == this)
        g_input = nullptr;
}

bool CNInput::Start()
{
    if (FAILED(LoadActionBindings("Actions.cfg")))
        GetMessageLog()->Print(0, "Input: \"Actions.cfg\" could not be read; no keys are bound\n");

    if (!m_system) {
        CPKernel* kernel = GetKernel();
        HRESULT hr = CreatePlatformInputSystem(kernel ? kernel->GetMainWindow() : nullptr, &m_ownedSystem);
        if (FAILED(hr)) {
            ReportFailure(__LINE__, "CreatePlatformInputSystem", hr);
            return false;
        }
        m_system = m_ownedSystem.get();
    }
    HRESULT hr = m_system->CreateKeyboard(&m_keyboard);
    if (FAILED(hr) || !m_keyboard) {
        ReportFailure(__LINE__, "CreateKeyboard", hr);
        return false;
    }
    if (FAILED(hr = m_keyboard->Acquire())) {
        ReportFailure(__LINE__, "m_keyboard->Acquire()", hr);
        return false;
    }
    hr = m_system->CreateMouse(&m_mouse);
    if (FAILED(hr) || !m_mouse) {
        ReportFailure(__LINE__, "CreateMouse", hr);
        return false;
    }
    if (FAILED(hr = m_mouse->Acquire())) {
        ReportFailure(__LINE__, "m_mouse->Acquire()", hr);
        return false;
    }
    // No controller, or none that opens: the game runs without one.
    if (FAILED(m_system->CreateController(&m_controller)))
        m_controller.reset();
    return IPTask::Start();
}

void CNInput::ReleaseDevices()
{
    for (auto* device : {&m_keyboard, &m_mouse, &m_controller}) {
        if (*device) {
            (*device)->Unacquire();
            device->reset();
        }
    }
    if (m_ownedSystem) {
        m_ownedSystem.reset();
        m_system = nullptr;
    }
}

void CNInput::GetMousePos(int32_t* x, int32_t* y) const
{
    if (x)
        *x = TruncateToInt32(m_cursorX);
    if (y)
        *y = TruncateToInt32(m_cursorY);
}

void CNInput::AcquireDevices()
{
    if (g_AppActive) {
        if (m_mouse)
            m_mouse->Acquire();
        if (m_keyboard)
            m_keyboard->Acquire();
        // One try a frame: a controller that stays lost never holds the frame up.
        if (m_controller) {
            m_controller->Poll();
            m_controller->Acquire();
        }
    } else {
        for (auto* device : {&m_mouse, &m_keyboard, &m_controller})
            if (*device)
                (*device)->Unacquire();
    }
}

void CNInput::Update()
{
    AcquireDevices();

    DIMOUSESTATE mouseState;
    HRESULT hr = m_mouse ? m_mouse->GetDeviceState(sizeof mouseState, &mouseState) : E_FAIL;
    if (hr == DIERR_INPUTLOST)
        AcquireDevices();
    // Without a state this frame the mouse has nothing to say.
    if (SUCCEEDED(hr))
        UpdateMouse(mouseState);

    UpdateKeyboard();
}

void CNInput::UpdateMouse(const DIMOUSESTATE& state)
{
    if (state.lZ > 0)
        PostAction("prev_weapon,0");
    else if (state.lZ < 0)
        PostAction("next_weapon,0");

    const float startX = m_cursorX, startY = m_cursorY;
    const float factor = mouse + 1.0f;
    MoveCursor(m_cursorX, factor * static_cast<float>(state.lX), screenWidth);
    MoveCursor(m_cursorY, factor * static_cast<float>(state.lY), screenHeight);

    IPInterfaceInput& interfaces = GetInterfaceInput();
    for (int button = 0; button < 3; ++button) {
        bool down = IsDown(state.rgbButtons[button]);
        // The mouse digits run the other way from the keys': ",0" on press.
        if (down && !m_buttonDown[button]) {
            interfaces.InterfacesMouseDown(button, m_cursorX, m_cursorY);
            if (button > 0)
                PostAction("mouse" + std::to_string(button) + ",0");
            m_buttonDown[button] = 1;
        } else if (!down && m_buttonDown[button]) {
            interfaces.InterfacesMouseUp(button, m_cursorX, m_cursorY);
            if (button > 0)
                PostAction("mouse" + std::to_string(button) + ",1");
            m_buttonDown[button] = 0;
        }
    }
    if (m_cursorX != startX || m_cursorY != startY)
        interfaces.InterfacesMouseMove(m_cursorX, m_cursorY);
}

void CNInput::UpdateKeyboard()
{
    std::memcpy(m_previousKeyState, m_keyState, sizeof m_keyState);
    HRESULT hr = m_keyboard ? m_keyboard->GetDeviceState(sizeof m_keyState, m_keyState) : E_FAIL;
    if (hr == DIERR_INPUTLOST)
        m_keyboard->Acquire();
    // Without a state this frame no key changes.
    if (FAILED(hr))
        std::memcpy(m_keyState, m_previousKeyState, sizeof m_keyState);

    bool released = false;
    for (int code = 0; code < 256; ++code) {
        bool was = IsDown(m_previousKeyState[code]);
        bool now = IsDown(m_keyState[code]);
        if (was && !now) {
            OnKeyReleased(code);
            released = true;
        } else if (!was && now) {
            OnKeyPressed(code);
        }
    }
    if (released)
        if (CPScriptManager* scripts = GetScriptManager())
            scripts->PostToScript("main", "any_key", "");
}

void CNInput::OnKeyReleased(int code)
{
    if (m_keyAssignment) {
        m_keyAssignment = false;
        PostToListeners("interface", "key_assign", GetKeyName(code) + ",false");
    }
    if (m_actionsEnabled && m_keys[code].bound)
        PostAction(m_keys[code].nameText + ",0");

    IPInterfaceInput& interfaces = GetInterfaceInput();
    switch (code) {
    case DIK_ESCAPE:
        PostStandardAction("escape,0");
        break;
    case DIK_BACK:
        PostStandardAction("backspace,0");
        break;
    case DIK_RETURN:
    case DIK_NUMPADENTER:
        PostStandardAction("enter,0");
        interfaces.InterfacesReleaseFocused();
        break;
    case DIK_NUMPAD4:
    case DIK_LEFT:
        PostStandardAction("left,0");
        break;
    case DIK_NUMPAD6:
    case DIK_RIGHT:
        PostStandardAction("right,0");
        break;
    default:
        break;
    }
}

void CNInput::OnKeyPressed(int code)
{
    if (m_actionsEnabled && m_keys[code].bound)
        PostAction(m_keys[code].nameText + ",1");

    IPInterfaceInput& interfaces = GetInterfaceInput();
    switch (code) {
    case DIK_ESCAPE:
        PostStandardAction("escape,1");
        break;
    case DIK_BACK:
        PostStandardAction("backspace,1");
        break;
    case DIK_RETURN:
    case DIK_NUMPADENTER:
        PostStandardAction("enter,1");
        interfaces.InterfacesPressFocused();
        break;
    // Up asks the menus for their Down step and Down for their Up step: the
    // menu scripts are written for this swap.
    case DIK_NUMPAD8:
    case DIK_UP:
        interfaces.InterfacesMenuDown();
        break;
    case DIK_NUMPAD4:
    case DIK_LEFT:
        PostStandardAction("left,1");
        interfaces.InterfacesMenuLeft();
        break;
    case DIK_NUMPAD6:
    case DIK_RIGHT:
        PostStandardAction("right,1");
        interfaces.InterfacesMenuRight();
        break;
    case DIK_NUMPAD2:
    case DIK_DOWN:
        interfaces.InterfacesMenuUp();
        break;
    default:
        break;
    }
}

CNInput* GetInput() { return g_input; }
