#include "script/EngineScriptFunctions.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/Tokenizer.h"
#include "script/LuaScript.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjects.h"

// Every native reads and checks all its arguments before it builds any C++
// object, so an argument error (which leaves the function at once) never
// skips a destructor. Lists are pushed only after the stack has been grown.

namespace
{
int GetDeltaTime(lua_State* L)
{
    lua_pushnumber(L, g_DeltaTime);
    return 1;
}

int AddRef(lua_State* L)
{
    if (IPMMObject* object = ToScriptObject(L, 1))
        object->AddRef();
    return 0;
}

int DumpObjects(lua_State*) { return 0; }

int Release(lua_State* L)
{
    if (IPMMObject* object = ToScriptObject(L, 1))
        object->Release();
    return 0;
}

int SendCommandByName(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* command = luaL_checkstring(L, 2);
    const char* params = luaL_checkstring(L, 3);
    if (CPScriptManager* manager = GetScriptManager())
        manager->PostToScript(name, command, params);
    return 0;
}

int SendCommandByObject(lua_State* L)
{
    IPMMObject* object = ToScriptObject(L, 1);
    const char* command = luaL_checkstring(L, 2);
    const char* params = luaL_checkstring(L, 3);
    CPScriptManager* manager = GetScriptManager();
    if (!object || !manager)
        return 0;
    if (CPLuaScript* script = GetObjectScript(object))
        manager->PostToObject(CPSmartPtr<CPLuaScript>(script), command, params);
    return 0;
}

int SendCommandByCategory(lua_State* L)
{
    const char* subscription = luaL_checkstring(L, 1);
    const char* command = luaL_checkstring(L, 2);
    const char* params = luaL_checkstring(L, 3);
    if (CPScriptManager* manager = GetScriptManager())
        manager->PostToSubscribers(subscription, command, params);
    return 0;
}

int SetNextCommand(lua_State* L)
{
    CPLuaScript* script = ToScriptObjectAs<CPLuaScript>(L, 1);
    lua_pushboolean(L, script && script->SetNextCommand());
    return 1;
}

int GetCurrentCommand(lua_State* L)
{
    CPLuaScript* script = ToScriptObjectAs<CPLuaScript>(L, 1);
    const ScriptCommand* current = script ? script->GetCurrentCommand() : nullptr;
    if (!current)
        return 0;
    lua_pushlstring(L, current->name.data(), current->name.size());
    return 1;
}

int GetCurrentParams(lua_State* L)
{
    CPLuaScript* script = ToScriptObjectAs<CPLuaScript>(L, 1);
    const ScriptCommand* current = script ? script->GetCurrentCommand() : nullptr;
    if (!current)
        return 0;
    const int count = static_cast<int>(current->params.size());
    if (!lua_checkstack(L, count))
        return luaL_error(L, "GetCurrentParams: too many parameters (%d)", count);
    for (const std::string& param : current->params)
        lua_pushlstring(L, param.data(), param.size());
    return count;
}

int PointerToString(lua_State* L)
{
    IPMMObject* object = ToScriptObject(L, 1);
    char text[16];
    std::snprintf(text, sizeof text, "%d", object ? object->GetSerial() : 0);
    lua_pushstring(L, text);
    return 1;
}

// atoi's reading (blanks, a sign, digits), saturating instead of overflowing.
int32_t ParseSerial(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= INT32_MAX)
            value = value * 10 + (*text - '0');
    if (negative)
        value = -value;
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

int StringToPointer(lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    const int32_t serial = ParseSerial(text);
    PushScriptObject(L, serial > 0 ? ObjectRegistry::Find(serial) : nullptr);
    return 1;
}

int CheckString(lua_State* L)
{
    luaL_checkstring(L, 1);
    return 1;
}

// Pushes the tokens; -1 when the stack cannot hold them all (nothing pushed).
int PushTokens(lua_State* L, const char* text, const char* delimiter)
{
    std::vector<std::string> tokens;
    const std::string source(text);
    CPTokenizer tokenizer(source, delimiter, true);
    std::string token;
    while (tokenizer.NextToken(token))
        tokens.push_back(token);
    const int count = static_cast<int>(tokens.size());
    if (!lua_checkstack(L, count))
        return -1;
    for (const std::string& t : tokens)
        lua_pushlstring(L, t.data(), t.size());
    return count;
}

int SplitString(lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    const char* delimiter = luaL_checkstring(L, 2);
    const int count = PushTokens(L, text, delimiter);
    if (count < 0)
        return luaL_error(L, "SplitString: too many results");
    return count;
}

int KillAllTasks(lua_State*)
{
    if (CPKernel* kernel = GetKernel())
        kernel->KillAllTasks();
    return 0;
}

int ToInt(lua_State* L)
{
    lua_pushnumber(L, SaturateToInt32(lua_tonumber(L, 1)));
    return 1;
}

const luaL_Reg kEngineFunctions[] = {
    {"GetDeltaTime", GetDeltaTime},
    {"AddRef", AddRef},
    {"DumpObjects", DumpObjects},
    {"Release", Release},
    {"SendCommandByName", SendCommandByName},
    {"SendCommandByObject", SendCommandByObject},
    {"SendCommandByCategory", SendCommandByCategory},
    {"SetNextCommand", SetNextCommand},
    {"GetCurrentCommand", GetCurrentCommand},
    {"GetCurrentParams", GetCurrentParams},
    {"PointerToString", PointerToString},
    {"StringToPointer", StringToPointer},
    {"CheckString", CheckString},
    {"SplitString", SplitString},
    {"KillAllTasks", KillAllTasks},
    {"ToInt", ToInt},
    {nullptr, nullptr},
};
}

const luaL_Reg* GetEngineFunctionTable() { return kEngineFunctions; }
