#pragma once
// What the input tests share: the fake input system, a receiver that
// records the interface calls, and a game folder with three listening
// scripts ("main", one subscribed to "action_listener", one to "interface")
// whose queues the test reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakeInputSystem.h"
#include "core/AppState.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "input/Input.h"
#include "input/InterfaceInput.h"
#include "script/ScriptManager.h"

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
