#pragma once
// The input task: owns the action bindings of "Actions.cfg". First form: the
// bindings are read and written; the devices and the commands to scripts
// come with the input subsystem.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Task.h"
#include "platform/system/Result.h"

struct KeyBinding
{
    uint8_t code = 0;
    std::string keyText;
    std::string nameText;
    uint8_t bound = 0;
    uint8_t fromButton = 0;
};

class CNInput : public IPTask
{
public:
    CNInput();
    ~CNInput() override;

    // Reads the bindings. A missing "Actions.cfg" is reported and the task
    // starts without bindings.
    bool Start() override;
    void Update() override {}
    int32_t GetKind() const override { return 3; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CNInput"; }

    // 0, or the reader's failure code (nothing in memory changes then).
    HRESULT LoadActionBindings(const std::string& fileName);
    // Writes "Actions.cfg" from the action list. A table that was never read
    // is not written over the player's file: false, nothing written.
    bool SaveActionBindings();
    // The whole text SaveActionBindings writes.
    std::string FormatActionBindings() const;

    const KeyBinding& GetKeyBinding(int scanCode) const { return m_keys[scanCode & 0xFF]; }
    const std::vector<std::string>& GetActionNames() const { return m_actionNames; }
    bool HasLoadedBindings() const { return m_loaded; }

private:
    KeyBinding m_keys[256];
    KeyBinding m_buttons[128];
    std::unordered_map<std::string, KeyBinding> m_actions;
    std::vector<std::string> m_actionNames;
    bool m_loaded = false;
};

CNInput* GetInput();
