// The input script functions: the actions switch, the key-assignment
// dialog, the bindings file and the mouse sensitivity, with the input task
// running on a fake keyboard where keys matter.
#include <functional>

#include "ScriptApiHarness.h"
#include "input/FakeInputSystem.h"
#include "input/KeyNames.h"

namespace
{
using Strings = std::vector<std::string>;

class InputFunctionsTest : public ScriptApiTest
{
protected:
    // Runs the source as the script "main", listening to "action_listener"
    // and "interface", beside an input task on the fake keyboard. keys(pass)
    // sets the keys before that pass's tasks run.
    Strings RunWithKeys(const std::string& source, int passes, const std::function<void(int)>& keys)
    {
        world.reset();
        world = std::make_unique<ScriptWorld>();
        Records().clear();
        log.clear();
        world->input = std::make_unique<CNInput>(&system);
        world->input->SetPriority(12);
        EXPECT_TRUE(world->kernel->AddTask(CPSmartPtr<IPTask>(world->input.get())));
        WriteFile("Data/Scripts/main.lua", std::string(kDrainCommands) + source);
        WriteFile("Data/Scripts/list.dat", "main t_system action_listener interface\r\n");
        EXPECT_TRUE(world->scripts->LoadScriptList());
        CPLuaScript* script = world->scripts->FindScript("main").Get();
        script->SetPriority(20);
        EXPECT_TRUE(world->kernel->AddTask(CPSmartPtr<IPTask>(script)));

        int pumps = 0;
        ManualTimeSource* clock = &world->clock;
        SetMessagePump([&] {
            if (++pumps == passes + 1) {
                PostQuitMessage(0);
                return;
            }
            clock->ticks += kTicksPerPass;
            keys(pumps);
        });
        world->kernel->Run();
        SetMessagePump(nullptr);
        return Records();
    }

    void SetKey(const char* name, bool down) { system.SetKey(FindKeyCode(name), down); }

    FakeInputSystem system;
};
}

TEST_F(InputFunctionsTest, DisabledActionsKeepTheFixedKeysAndAnyKey)
{
    WriteFile("Actions.cfg", "nitro;Nitro;Space;false\r\n");
    Strings records = RunWithKeys("SetActions(false) Record('dt', GetDeltaTime())\n"
                                  "while true do Update() drain() end\n",
                                  3, [&](int pass) {
                                      SetKey("Space", pass == 2);
                                      SetKey("Esc", pass == 2);
                                  });
    EXPECT_EQ(records, Strings({"dt|0", "standart_action|escape|1", "standart_action|escape|0", "any_key"}));
}

TEST_F(InputFunctionsTest, AssignKeyReportsTheReleasedKeysName)
{
    WriteFile("Actions.cfg", "nitro;Nitro;Space;false\r\n");
    Strings records = RunWithKeys("SetAssignKey()\n"
                                  "while true do Update() drain() end\n",
                                  4, [&](int pass) { SetKey("Space", pass == 2 || pass == 4); });
    EXPECT_EQ(records, Strings({"key_action|nitro|1", "key_assign|Space|false", "key_action|nitro|0", "any_key",
                                "key_action|nitro|1"}));
}

TEST_F(InputFunctionsTest, ARebindingShowsAtOnceAndActsAfterUpdateActions)
{
    WriteFile("Actions.cfg", "fire;Fire;A;false\r\njump;Jump;B;false\r\n");
    Strings records = RunWithKeys("SetAction('Fire', 'B', true)\n"
                                  "local n, k, l = GetActionNames()\n"
                                  "Record(n, k[1], l[1], k[2], l[2])\n"
                                  "local pass = 1\n"
                                  "while true do\n"
                                  "  Update() pass = pass + 1 drain()\n"
                                  "  if pass == 3 then UpdateActions() Record('updated') end\n"
                                  "end\n",
                                  4, [&](int pass) { SetKey("B", pass == 2 || pass == 4); });
    EXPECT_EQ(records, Strings({"2|B|Fire|undefined key|Jump", "key_action|jump|1", "key_action|jump|0", "any_key",
                                "updated", "key_action|fire|1"}));
}

TEST_F(InputFunctionsTest, TheFileFunctionsReadAndWriteActionsCfg)
{
    WriteFile("Actions.cfg", "fire;Fire;A;false\r\nfire;Shoot;B;false\r\nshoot;Shoot;1;true\r\n");
    WriteFile("Data/keys.cfg", "jump;Jump;J;false\r\n");
    const std::string refused = "LoadActions('Actions.cfg') LoadActions('missing.cfg') LoadActions()\n"
                                "LoadActions('Data/../Data/keys.cfg') LoadActions('" +
                                std::filesystem::current_path().string() +
                                "/Data/keys.cfg')\n"
                                "Record((GetActionNames()))\n"
                                "LoadActions('Data\\\\keys.cfg') local n, k = GetActionNames() Record(n, k[1])";
    const ScriptRow rows[] = {
        {"the tables follow the file, duplicates included, and may be longer than the count",
         "LoadActions('Actions.cfg')\n"
         "local n, k, l = GetActionNames()\n"
         "Record(n, table.getn(k), k[1], k[2], k[3], table.getn(l), l[1], l[3])",
         {"2|3|B|B|1|3|Shoot|Shoot"}},
        {"arguments given by mistake do not move the tables",
         "LoadActions('Actions.cfg')\n"
         "local n, k, l = GetActionNames('x', 'y', 'z')\n"
         "Record(n, k[3], l[1], select('#', GetActionNames(1, 2, 3, 4)))",
         {"2|1|Shoot|3"}},
        {"a file that cannot be read, or lies outside the game folder, leaves the bindings",
         refused.c_str(),
         {"2", "1|J"},
         1,
         "outside the game folder"},
        {"before anything is read there is nothing to list", "Record(GetActionNames())", {"0|table|table"}},
    };
    RunRows(rows);

    EXPECT_EQ(Run("LoadActions('Actions.cfg') SetAction('Fire', 'C') SetAction('Shoot', 'D') SaveActions()"), Strings());
    std::ifstream in("Actions.cfg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The action map held one record for "fire", labelled Shoot, so both
    // lines of it follow the rebinding of that label.
    EXPECT_EQ(text.str(), "fire;Shoot;D;false\r\nfire;Shoot;D;false\r\nshoot;Shoot;1;true\r\n");
}

TEST_F(InputFunctionsTest, TheMouseSensitivityIsTheSetting)
{
    const ScriptRow rows[] = {
        {"a number", "SetMouse(0.5) Record(GetMouse())", {"0.5"}},
        {"a numeric string", "SetMouse('1.25') Record(GetMouse())", {"1.25"}},
        {"anything else is 0", "SetMouse(0.5) SetMouse({}) Record(GetMouse(), select('#', SetMouse(2)))", {"0|0"}},
    };
    RunRows(rows);
    EXPECT_EQ(mouse, 2.0f);
}

TEST_F(InputFunctionsTest, WithoutAnInputTaskNothingHappens)
{
    world->input.reset();
    LoadScript("SetActions(false) SetAssignKey() SetAction('a', 'B') SaveActions() UpdateActions()"
               " LoadActions('Actions.cfg')\n"
               "local n, k, l = GetActionNames() Record(n, table.getn(k), table.getn(l))");
    RunPasses(1);
    EXPECT_EQ(Records(), Strings({"0|0|0"}));
    EXPECT_FALSE(std::filesystem::exists("Actions.cfg"));
}
