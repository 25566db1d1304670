#pragma once
// The input task: once per frame it reads the keyboard, the mouse and a game
// controller and turns what changed since the last frame into commands for
// the scripts ("key_action", "standart_action", "key_assign", "any_key") and
// calls on the open interfaces. It also owns the action bindings of
// "Actions.cfg" (ActionBindings.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Task.h"
#include "platform/input/InputDevice.h"
#include "platform/system/Result.h"

struct KeyBinding
{
    uint8_t code = 0;      // key code, or the mouse-button number
    std::string keyText;   // the line's third field: a key name or a button number
    std::string nameText;  // in the binding tables the action name; in the action map the label
    uint8_t bound = 0;     // the record holds a binding
    uint8_t fromButton = 0;
};

class CNInput : public IPTask
{
public:
    static constexpr int kButtonBindingCount = 128;

    // system: the devices' maker, not owned; null means the platform's (SDL),
    // made by Start for the kernel's main window.
    explicit CNInput(IPInputSystem* system = nullptr);
    ~CNInput() override;

    // Reads the bindings (a missing or unreadable "Actions.cfg" is reported
    // and the task starts without bindings), then opens the keyboard, the
    // mouse and, when one is attached, a controller. False when a device
    // cannot be opened (reported) or the task already runs.
    bool Start() override;
    void Update() override;
    int32_t GetKind() const override { return 3; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CNInput"; }

    // The cursor, each coordinate truncated toward zero.
    void GetMousePos(int32_t* x, int32_t* y) const;
    float GetCursorX() const { return m_cursorX; }
    float GetCursorY() const { return m_cursorY; }
    // Unacquires and lets go of the keyboard, the mouse, the controller and
    // then the input system the task made.
    void ReleaseDevices();

    // The two switches the scripts set.
    void SetActionsEnabled(bool enabled) { m_actionsEnabled = enabled; }
    bool AreActionsEnabled() const { return m_actionsEnabled; }
    void SetKeyAssignment(bool on) { m_keyAssignment = on; }
    bool IsKeyAssignment() const { return m_keyAssignment; }

    // --- action bindings ---
    // 0, or the reader's failure code (nothing in memory changes then).
    HRESULT LoadActionBindings(const std::string& fileName);
    // Replaces the bindings with those of the lines of an "Actions.cfg" (comments already gone).
    void SetActionBindingLines(const std::vector<std::string>& lines);
    // Writes "Actions.cfg" from the action list. Bindings that were never
    // read are not written over the player's file: false, nothing written.
    bool SaveActionBindings();
    // Writes "Actions.cfg" and reads it back, so that rebindings act. When
    // the file cannot be written the rebindings act all the same: false.
    bool UpdateActionBindings();
    // Rebinds the action with that label to the key in the action map only;
    // the key that held the name before is set to "undefined key".
    void SetActionBinding(const std::string& label, const std::string& keyName);
    // The whole text SaveActionBindings writes.
    std::string FormatActionBindings() const;

    const KeyBinding& GetKeyBinding(int code) const { return m_keys[code & 0xFF]; }
    const KeyBinding& GetButtonBinding(int button) const { return m_buttons[button & 0x7F]; }
    // The action map's record of the action, or null.
    const KeyBinding* FindAction(const std::string& name) const;
    // Distinct actions in the action map.
    size_t GetActionCount() const { return m_actions.size(); }
    // The action names in file order, one per line read (duplicates kept).
    const std::vector<std::string>& GetActionNames() const { return m_actionNames; }
    bool HasLoadedBindings() const { return m_loaded; }

private:
    void AcquireDevices();
    void UpdateMouse(const DIMOUSESTATE& state);
    void UpdateKeyboard();
    void OnKeyReleased(int code);
    void OnKeyPressed(int code);

    IPInputSystem* m_system;
    std::unique_ptr<IPInputSystem> m_ownedSystem;
    std::unique_ptr<IPInputDevice> m_keyboard;
    std::unique_ptr<IPInputDevice> m_mouse;
    std::unique_ptr<IPInputDevice> m_controller;

    uint8_t m_buttonDown[3] = {};
    float m_cursorX = 0;
    float m_cursorY = 0;
    uint8_t m_keyState[256] = {};
    uint8_t m_previousKeyState[256] = {};

    KeyBinding m_keys[256];
    KeyBinding m_buttons[kButtonBindingCount];
    std::unordered_map<std::string, KeyBinding> m_actions;
    std::vector<std::string> m_actionNames;
    bool m_loaded = false;

    bool m_actionsEnabled = true;
    bool m_keyAssignment = false;
};

CNInput* GetInput();
