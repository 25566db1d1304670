#pragma once
// What the input tests share: a fake input system whose devices hand out the
// states a test sets, a receiver that records the interface calls, and a
// game folder with three listening scripts ("main", one subscribed to
// "action_listener", one to "interface") whose queues the test reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "input/Input.h"
#include "input/InterfaceInput.h"
#include "script/ScriptManager.h"

class FakeDevice : public IPInputDevice
{
public:
    explicit FakeDevice(uint32_t stateSize) : state(stateSize, 0) {}

    HRESULT Acquire() override
    {
        ++acquires;
        acquired = true;
        return acquireResult;
    }
    HRESULT Unacquire() override
    {
        acquired = false;
        return S_OK;
    }
    HRESULT Poll() override
    {
        ++polls;
        return S_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        if (size != state.size())
            return E_INVALIDARG;
        if (FAILED(readResult))
            return readResult;
        if (!acquired)
            return DIERR_NOTACQUIRED;
        std::memcpy(data, state.data(), size);
        if (size == sizeof(DIMOUSESTATE))  // movement is counted from read to read
            std::memset(state.data(), 0, 12);
        return S_OK;
    }

    std::vector<uint8_t> state;
    HRESULT acquireResult = S_OK;
    HRESULT readResult = S_OK;
    bool acquired = false;
    int acquires = 0;
    int polls = 0;
};

// The devices stay alive with the system, so a test can reach them after the
// task took them: the task owns a thin handle that forwards to them.
class FakeInputSystem : public IPInputSystem
{
public:
    FakeDevice keyboard{256};
    FakeDevice mouse{sizeof(DIMOUSESTATE)};
    FakeDevice controller{0};
    bool hasController = false;
    HRESULT keyboardResult = S_OK;

    HRESULT CreateKeyboard(std::unique_ptr<IPInputDevice>* device) override
    {
        if (FAILED(keyboardResult))
            return keyboardResult;
        *device = std::make_unique<Handle>(keyboard);
        return S_OK;
    }
    HRESULT CreateMouse(std::unique_ptr<IPInputDevice>* device) override
    {
        *device = std::make_unique<Handle>(mouse);
        return S_OK;
    }
    HRESULT CreateController(std::unique_ptr<IPInputDevice>* device) override
    {
        if (!hasController)
            return S_FALSE;
        *device = std::make_unique<Handle>(controller);
        return S_OK;
    }

    void SetKey(int code, bool down) { keyboard.state[code] = down ? 0x80 : 0; }
    DIMOUSESTATE& Mouse() { return *reinterpret_cast<DIMOUSESTATE*>(mouse.state.data()); }

private:
    class Handle : public IPInputDevice
    {
    public:
        explicit Handle(FakeDevice& device) : m_device(device) {}
        HRESULT Acquire() override { return m_device.Acquire(); }
        HRESULT Unacquire() override { return m_device.Unacquire(); }
        HRESULT Poll() override { return m_device.Poll(); }
        HRESULT GetDeviceState(uint32_t size, void* data) override { return m_device.GetDeviceState(size, data); }

    private:
        FakeDevice& m_device;
    };
};

class RecordingInterfaces : public IPInterfaceInput
{
public:
    void InterfacesMouseMove(float x, float y) override { Add("MouseMove", x, y); }
    void InterfacesMouseDown(int button, float x, float y) override
    {
        Add("MouseDown " + std::to_string(button), x, y);
    }
    void InterfacesMouseUp(int button, float x, float y) override { Add("MouseUp " + std::to_string(button), x, y); }
    void InterfacesMenuUp() override { calls.push_back("MenuUp"); }
    void InterfacesMenuDown() override { calls.push_back("MenuDown"); }
    void InterfacesMenuLeft() override { calls.push_back("MenuLeft"); }
    void InterfacesMenuRight() override { calls.push_back("MenuRight"); }
    void InterfacesPressFocused() override { calls.push_back("PressFocused"); }
    void InterfacesReleaseFocused() override { calls.push_back("ReleaseFocused"); }

    std::vector<std::string> calls;

private:
    void Add(const std::string& what, float x, float y)
    {
        std::ostringstream text;
        text << what << " " << x << " " << y;
        calls.push_back(text.str());
    }
};

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousDir = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() /
                ("kovrant_input_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "Data" / "Scripts");
        std::filesystem::current_path(m_dir);
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { log += text; });
        g_AppActive = 1;
        CPSettings::RestoreDefaults();
        SetInterfaceInput(&interfaces);

        for (const char* name : {"main", "listener", "ui"})
            WriteFile(std::string("Data/Scripts/") + name + ".lua", "while true do Update() end\n");
        WriteFile("Data/Scripts/list.dat", "main t_system\r\nlistener t_system action_listener\r\nui t_system interface\r\n");
        m_scripts = std::make_unique<CPScriptManager>();
        m_scripts->LoadScriptList();
        for (const char* name : {"main", "listener", "ui"})
            m_scripts->FindScript(name)->Start();
    }

    void TearDown() override
    {
        m_scripts.reset();
        SetInterfaceInput(nullptr);
        CPSettings::RestoreDefaults();
        GetMessageLog()->SetListener(nullptr);
        GetMessageLog()->SetEchoToStderr(true);
        std::filesystem::current_path(m_previousDir);
        std::filesystem::remove_all(m_dir);
    }

    void WriteFile(const std::string& path, const std::string& text)
    {
        std::ofstream(m_dir / path, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& path) const
    {
        std::ifstream in(m_dir / path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& path) const { return std::filesystem::exists(m_dir / path); }

    // Every command queued since the last call, as "<script> <command> <params>",
    // the scripts taken in the order main, listener, ui.
    std::vector<std::string> TakeCommands()
    {
        std::vector<std::string> out;
        for (const char* name : {"main", "listener", "ui"}) {
            CPLuaScript* script = m_scripts->FindScript(name).Get();
            while (script->SetNextCommand()) {
                const ScriptCommand* command = script->GetCurrentCommand();
                std::string params;
                for (size_t i = 0; i < command->params.size(); ++i)
                    params += (i ? "," : "") + command->params[i];
                out.push_back(std::string(name) + " " + command->name + " " + params);
            }
        }
        return out;
    }
    std::vector<std::string> TakeInterfaceCalls() { return std::exchange(interfaces.calls, {}); }

    RecordingInterfaces interfaces;
    std::string log;

private:
    std::filesystem::path m_previousDir;
    std::filesystem::path m_dir;
    std::unique_ptr<CPScriptManager> m_scripts;
};
