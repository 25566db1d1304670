#pragma once
// The table-driven harness for the game script functions: each row is a Lua
// snippet run as a real script, in a scratch game folder, against the
// program's real singletons (headless: the renderer exists but is never
// started), with the records it must report and, optionally, a text the
// message log must hold.
//
// A row reports through Record(...): one record per call, its arguments
// joined by "|" (booleans as true/false, strings and numbers as Lua prints
// them, anything else by its type name). The script is "t" and runs for the
// row's number of kernel passes; its body runs once unless it calls
// Update(), which ends the pass. The clock advances 0.125 s of real time
// before every pass, so frame times are exact.
//
// Test-only natives beside Record:
//   TestTotalTime()       the global timer's total time
//   TestTimerListings()   how many times the timer is in the kernel's list
//   TestLaunches()        count, then "program argument" of every shell launch
//   TestRenderValues()    the renderer's light coefficient and radial blur
//
// A group's tests: tests/scriptapi/<group>_functions_test.cpp with
//   using SoundFunctionsTest = ScriptApiTest;
//   TEST_F(SoundFunctionsTest, Volumes) { RunRows(kVolumeRows); }
// and, where a row needs more than a script, fixtures written with WriteFile
// before RunRows, the row's prepare step, or checks on world afterwards.
// Natives a group needs only for its tests go into a table of its own,
// registered above the game tables (as kHarnessTable is).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/Archives.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "platform/gfx/image/GfxReport.h"
#include "platform/system/ShellOpen.h"
#include "platform/window/MessageQueue.h"
#include "script/ScriptManager.h"
#include "script/ScriptTables.h"
#include "scriptapi/GameScriptTables.h"

#include "ScriptWorld.h"

// A script prelude: drain() records every command the script has been sent,
// its parameters after it, one record each.
inline const char* const kDrainCommands = "local function drain()\n"
                                          "  while SetNextCommand(globalObject) do\n"
                                          "    Record(GetCurrentCommand(globalObject), GetCurrentParams(globalObject))\n"
                                          "  end\n"
                                          "end\n";

// One case: a name for the failure message, the script, what it must
// record, how many passes it runs, a text the log must contain, and what to
// set in the fresh world before the script loads.
struct ScriptRow
{
    const char* name;
    const char* source;
    std::vector<std::string> records;
    int passes = 1;
    const char* logHas = nullptr;
    std::function<void(ScriptWorld&)> prepare = nullptr;
};

class ScriptApiTest : public ::testing::Test
{
protected:
    static constexpr int64_t kTicksPerPass = 125;

    void SetUp() override
    {
        Records().clear();
        m_previousDir = std::filesystem::current_path();
        std::string pattern = "/tmp/kovrant_scriptapi_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir / "Data" / "Scripts");
        std::filesystem::current_path(m_dir);
        UnmountArchives();
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { log += text; });
        m_previousGfxSink = GfxSetReportSink(
            [](int level, const std::string& text) { GetMessageLog()->PrintText(level, text); });
        RecordShellLaunches(&Launches());
        Launches().clear();
        ClearWindowMessages();
        g_AppActive = 1;
        RegisterGameScriptTables();
        RegisterScriptTable(kHarnessOrder, kHarnessTable);
        world = std::make_unique<ScriptWorld>();
    }

    void TearDown() override
    {
        world.reset();
        UnregisterScriptTable(kHarnessTable);
        RecordShellLaunches(nullptr);
        SetMessagePump(nullptr);
        ClearWindowMessages();
        UnmountArchives();
        GfxSetReportSink(m_previousGfxSink);
        GetMessageLog()->SetListener(nullptr);
        GetMessageLog()->SetEchoToStderr(true);
        std::filesystem::current_path(m_previousDir);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Writes a file of the game folder (a relative path with "/").
    void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::path full = m_dir / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }

    // Loads the source as the script "t" (kind t_system) and starts it at
    // priority 20, after the timer.
    CPLuaScript* LoadScript(const std::string& source)
    {
        WriteFile("Data/Scripts/t.lua", source);
        WriteFile("Data/Scripts/list.dat", scriptList);
        EXPECT_TRUE(world->scripts->LoadScriptList());
        CPLuaScript* script = world->scripts->FindScript("t").Get();
        EXPECT_NE(script, nullptr);
        if (script) {
            script->SetPriority(20);
            EXPECT_TRUE(world->kernel->AddTask(CPSmartPtr<IPTask>(script)));
        }
        return script;
    }

    // Runs the kernel for that many passes, the clock moving before each.
    void RunPasses(int passes)
    {
        int pumps = 0;
        ManualClock* clock = &world->clock;
        SetMessagePump([&pumps, passes, clock] {
            if (++pumps == passes + 1)
                PostQuitMessage(0);
            else
                clock->ticks += kTicksPerPass;
        });
        world->kernel->Run();
        SetMessagePump(nullptr);
    }

    // Runs one snippet in a fresh world and gives what it recorded.
    std::vector<std::string> Run(const std::string& source, int passes = 1,
                                 const std::function<void(ScriptWorld&)>& prepare = nullptr)
    {
        world.reset();
        world = std::make_unique<ScriptWorld>();
        if (prepare)
            prepare(*world);
        Records().clear();
        Launches().clear();
        log.clear();
        LoadScript(source);
        RunPasses(passes);
        return Records();
    }

    void RunRows(std::span<const ScriptRow> rows)
    {
        for (const ScriptRow& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(Run(row.source, row.passes, row.prepare), row.records) << row.source;
            if (row.logHas) {
                EXPECT_NE(log.find(row.logHas), std::string::npos) << "log:\n" << log;
            }
        }
    }

    static std::vector<std::string>& Records()
    {
        static std::vector<std::string> records;
        return records;
    }
    static std::vector<ShellLaunch>& Launches()
    {
        static std::vector<ShellLaunch> launches;
        return launches;
    }

    std::unique_ptr<ScriptWorld> world;
    std::string log;
    // The script list: "t" first; a group's tests may subscribe it or list
    // scripts of their own (which load but do not start).
    std::string scriptList = "t t_system\r\n";

private:
    static constexpr int kHarnessOrder = 1000;

    static int Record(lua_State* L)
    {
        std::string line;
        for (int i = 1; i <= lua_gettop(L); ++i) {
            if (i > 1)
                line += "|";
            if (lua_type(L, i) == LUA_TBOOLEAN) {
                line += lua_toboolean(L, i) ? "true" : "false";
            } else if (lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER) {
                lua_pushvalue(L, i); // a copy, so the argument itself is not converted
                line += lua_tostring(L, -1);
                lua_pop(L, 1);
            } else {
                line += lua_typename(L, lua_type(L, i));
            }
        }
        Records().push_back(line);
        return 0;
    }
    static int TestTotalTime(lua_State* L)
    {
        lua_pushnumber(L, g_TotalTime);
        return 1;
    }
    static int TestTimerListings(lua_State* L)
    {
        int count = 0;
        if (CPKernel* kernel = GetKernel())
            for (IPTask* task : kernel->GetRunningTasks())
                count += task == GetGlobalTimer();
        lua_pushnumber(L, count);
        return 1;
    }
    static int TestLaunches(lua_State* L)
    {
        luaL_checkstack(L, int(Launches().size()) + 1, "launches");
        lua_pushnumber(L, double(Launches().size()));
        for (const ShellLaunch& launch : Launches())
            lua_pushstring(L, (launch.program + " " + launch.argument).c_str());
        return int(Launches().size()) + 1;
    }
    static int TestRenderValues(lua_State* L)
    {
        CPRender* render = GetRender();
        lua_pushnumber(L, render ? render->GetLightCoefficient() : -1);
        lua_pushnumber(L, render ? render->GetBlurGrid().GetRadialBlur() : -1);
        return 2;
    }

    static constexpr luaL_Reg kHarnessTable[] = {
        {"Record", Record},
        {"TestTotalTime", TestTotalTime},
        {"TestTimerListings", TestTimerListings},
        {"TestLaunches", TestLaunches},
        {"TestRenderValues", TestRenderValues},
        {nullptr, nullptr},
    };

    std::filesystem::path m_dir;
    std::filesystem::path m_previousDir;
    GfxReportSink m_previousGfxSink = nullptr;
};
