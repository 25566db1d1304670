#include "scriptapi/ScriptSaveLimits.h"

#include <cstdio>

#include "script/ScriptSandbox.h"

SaveAdmission CPScriptSave::Admission()
{
    return [this](uint64_t bytes, bool newFile) { return Charge(bytes, newFile); };
}

bool CPScriptSave::Charge(uint64_t bytes, bool newFile)
{
    if (newFile && !ChargeScriptFileCreation(m_state, m_function)) {
        m_refusal = "the script may create no more files";
        return false;
    }
    if (!ChargeScriptWrite(m_state, bytes)) {
        if (newFile)
            CreditScriptFileRemoval(m_state);
        m_refusal = "the script's write limit is reached";
        return false;
    }
    return true;
}

int CPScriptSave::PushResults() const
{
    if (!m_refusal)
        return 0;
    lua_pushnil(m_state);
    lua_pushfstring(m_state, "%s: %s; nothing is saved", m_function, m_refusal);
    return 2;
}

namespace
{
std::string NameTooLong(const char* function, const std::string& name)
{
    return std::string(function) + ": a name of " + std::to_string(name.size()) + " characters is longer than the " +
           std::to_string(kMaxProfileNameLength) + " a profile keeps";
}
} // namespace

bool CheckProfileName(lua_State* L, const char* function, const std::string& name)
{
    if (name.size() <= kMaxProfileNameLength)
        return true;
    ReportScriptLimit(L, ScriptLimit::SavedNames, NameTooLong(function, name) + "; refused (this is logged once)");
    return false;
}

int PushNameRefusal(lua_State* L, const char* function, const std::string& name)
{
    // Copied out first: no C++ string is alive while Lua may raise.
    char why[160];
    std::snprintf(why, sizeof why, "%s", NameTooLong(function, name).c_str());
    lua_pushnil(L);
    lua_pushstring(L, why);
    return 2;
}
