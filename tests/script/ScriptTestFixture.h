#pragma once
// A temporary game folder with scripts written by the test, a kernel and a
// script manager, and a "Record" native through which scripts report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/KernelPasses.h"
#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "platform/window/MessageQueue.h"
#include "script/ScriptManager.h"
#include "script/ScriptTables.h"

class ScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        records().clear();
        m_oldDir = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() /
                ("kovrant_script_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "Data" / "Scripts");
        std::filesystem::current_path(m_dir);
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { log.push_back(text); });
        RegisterScriptTable(kSecondGameTableOrder, kRecordTable);
        ClearWindowMessages();
        g_AppActive = 1;
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
        manager = std::make_unique<CPScriptManager>();
    }

    void TearDown() override
    {
        manager.reset();
        kernel.reset();
        UnregisterScriptTable(kRecordTable);
        SetMessagePump(nullptr);
        SetWindowProcedure(nullptr);
        ClearWindowMessages();
        GetMessageLog()->SetListener(nullptr);
        GetMessageLog()->SetEchoToStderr(true);
        std::filesystem::current_path(m_oldDir);
        std::filesystem::remove_all(m_dir);
    }

    // Writes a file of the game folder (relative path with "/").
    void WriteFile(const std::string& path, const std::string& text)
    {
        std::filesystem::path full = m_dir / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }
    void WriteScript(const std::string& name, const std::string& source)
    {
        WriteFile("Data/Scripts/" + name + ".lua", source);
    }

    // Writes the scripts and a list of them (kind t_system), loads the list.
    bool LoadScripts(const std::vector<std::pair<std::string, std::string>>& scripts)
    {
        std::string list;
        for (auto& [name, source] : scripts) {
            WriteScript(name, source);
            list += name + " t_system\r\n";
        }
        WriteFile("Data/Scripts/list.dat", list);
        return manager->LoadScriptList();
    }

    CPLuaScript* Script(const std::string& name) { return manager->FindScript(name).Get(); }

    bool StartScript(const std::string& name, int32_t priority = 20)
    {
        CPLuaScript* script = Script(name);
        if (!script)
            return false;
        script->SetPriority(priority);
        return kernel->AddTask(script);
    }

    // Runs the kernel loop for the given number of task passes, then quits.
    void RunPasses(int passes) { RunKernelPasses(*kernel, passes); }

    bool LogHas(const std::string& a, const std::string& b = "") const
    {
        for (const std::string& line : log)
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
                return true;
        return false;
    }

    // Every Record(...) call of any script: its arguments joined by "|".
    static std::vector<std::string>& records()
    {
        static std::vector<std::string> list;
        return list;
    }

    static int Record(lua_State* L)
    {
        std::string line;
        for (int i = 1; i <= lua_gettop(L); ++i) {
            if (i > 1)
                line += "|";
            if (lua_type(L, i) == LUA_TBOOLEAN)
                line += lua_toboolean(L, i) ? "true" : "false";
            else if (const char* text = lua_tostring(L, i))
                line += text;
            else
                line += lua_typename(L, lua_type(L, i));
        }
        records().push_back(line);
        return 0;
    }

    static constexpr luaL_Reg kRecordTable[] = {{"Record", Record}, {nullptr, nullptr}};

    std::vector<std::string> log;
    std::unique_ptr<CPKernel> kernel;
    std::unique_ptr<CPScriptManager> manager;

private:
    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
};
