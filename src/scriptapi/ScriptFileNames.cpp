#include "scriptapi/ScriptFileNames.h"

#include "core/MessageLog.h"
#include "race/LevelObjectNames.h"
#include "platform/system/PathResolver.h"
#include "script/ScriptSandbox.h"

namespace
{
void Refuse(lua_State* L, const char* function, const std::string& name, const char* why)
{
    GetMessageLog()->Print(0, "Script '%s': %s(\"%s\") refused: %s\n", ScriptNameOfState(L).c_str(), function,
                           LoggedScriptText(name).c_str(), why);
}
} // namespace

std::string ArgText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

bool CheckScriptFilePath(lua_State* L, const char* function, const std::string& path)
{
    if (path.find('\0') != std::string::npos) {
        Refuse(L, function, path, "a file name holds no zero byte");
        return false;
    }
    if (path.empty()) {
        Refuse(L, function, path, "no file is named");
        return false;
    }
    if (const char* fault = GamePathBoundFault(path)) {
        Refuse(L, function, path, (std::string("the name is ") + fault).c_str());
        return false;
    }
    if (!IsInsideGameFolder(path)) {
        Refuse(L, function, path, "the file would lie outside the game folder");
        return false;
    }
    return true;
}

bool CheckScriptFileName(lua_State* L, const char* function, const std::string& name)
{
    if (!CheckScriptFilePath(L, function, name))
        return false;
    if (!IsAcceptableLevelName(name)) {
        Refuse(L, function, name, "a name here is one file name, without a separator");
        return false;
    }
    return true;
}
