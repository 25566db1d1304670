#include "scriptapi/InputScriptFunctions.h"

#include <string>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "input/Input.h"
#include "script/ScriptSandbox.h"
#include "scriptapi/ScriptArguments.h"

// Without an input task every function does nothing and lists nothing.

namespace
{
int SetActions(lua_State* L)
{
    bool enabled = ArgFlag(L, 1);
    if (CNInput* input = GetInput())
        input->SetActionsEnabled(enabled);
    g_DeltaTime = 0.0f;
    return 0;
}

int SetAssignKey(lua_State*)
{
    if (CNInput* input = GetInput())
        input->SetKeyAssignment(true);
    return 0;
}

int SetAction(lua_State* L)
{
    const char* label = ArgString(L, 1);
    const char* keyName = ArgString(L, 2);
    ArgFlag(L, 3);  // read, and never used
    if (CNInput* input = GetInput())
        input->SetActionBinding(label, keyName);
    return 0;
}

int SaveActions(lua_State*)
{
    if (CNInput* input = GetInput())
        input->SaveActionBindings();
    return 0;
}

int UpdateActions(lua_State*)
{
    if (CNInput* input = GetInput())
        input->UpdateActionBindings();
    return 0;
}

int LoadActions(lua_State* L)
{
    const std::string fileName = ArgString(L, 1);
    CNInput* input = GetInput();
    if (!input)
        return 0;
    // Scripts are data a player may download: the files they name stay
    // inside the game folder (the refusal is logged with the script's name).
    if (!CheckScriptPath(L, fileName.c_str()))
        return 0;
    // A file that cannot be read leaves the bindings as they were.
    input->LoadActionBindings(fileName);
    return 0;
}

// count, keys, labels. The tables are filled relative to the top of the
// stack, so arguments given by mistake change nothing.
int GetActionNames(lua_State* L)
{
    CNInput* input = GetInput();
    static const std::vector<std::string> none;
    const std::vector<std::string>& names = input ? input->GetActionNames() : none;
    auto recordOf = [input](const std::string& name) {
        const KeyBinding* record = input->FindAction(name);
        return record ? *record : KeyBinding();
    };
    PushNumber(L, input ? static_cast<double>(input->GetActionCount()) : 0.0);
    PushList(L, names, [&](lua_State* S, const std::string& name) { PushString(S, recordOf(name).keyText.c_str()); });
    PushList(L, names, [&](lua_State* S, const std::string& name) { PushString(S, recordOf(name).nameText.c_str()); });
    return 3;
}

int GetMouse(lua_State* L)
{
    PushNumber(L, mouse);
    return 1;
}

int SetMouse(lua_State* L)
{
    mouse = ArgFloat(L, 1);
    return 0;
}

constexpr GameScriptFunction kFunctions[] = {
    {"SetActions", SetActions},         {"SetAssignKey", SetAssignKey},     {"SetAction", SetAction},
    {"SaveActions", SaveActions},       {"UpdateActions", UpdateActions},   {"LoadActions", LoadActions},
    {"GetActionNames", GetActionNames}, {"GetMouse", GetMouse},             {"SetMouse", SetMouse},
};
}

std::span<const GameScriptFunction> GetInputScriptFunctions() { return kFunctions; }
