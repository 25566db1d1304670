#pragma once
// What a script's saves take from its limits. A save is a write the script
// asked for: its bytes count against the script's write cap, a slot or score
// file it makes against the files it may create (ScriptSandbox.h), both
// before anything is written; and a name that goes into the profile is at
// most kMaxProfileNameLength characters. A refusal is one line naming the
// script (once per limit), and the function returns nil and why.
#include <cstdint>
#include <string>

#include <lua5.1/lua.hpp>

#include "race/GameData.h"

// One save a script asks for through function.
class CPScriptSave
{
public:
    CPScriptSave(lua_State* L, const char* function) : m_state(L), m_function(function) {}

    // For the game data's save: charges the script, or refuses.
    SaveAdmission Admission();
    // The function's results: none when nothing was refused, else nil and why.
    int PushResults() const;

private:
    bool Charge(uint64_t bytes, bool newFile);

    lua_State* m_state;
    const char* m_function;
    const char* m_refusal = nullptr;
};

// True when the name fits a profile. Otherwise reports it once per script
// and returns false; PushNameRefusal then gives the function's results.
bool CheckProfileName(lua_State* L, const char* function, const std::string& name);
int PushNameRefusal(lua_State* L, const char* function, const std::string& name);
