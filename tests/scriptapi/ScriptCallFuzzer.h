#pragma once
// Script arguments from untrusted bytes: every input is a series of calls of
// the built game functions, each with arguments made from the bytes, run in
// protected calls in a fresh world. Used by the fuzz tool and by the ctest
// replay of its corpus.
//
// Input, repeated until the bytes run out (missing bytes read as zero):
//   2 bytes  the function: an index (little-endian) into the built functions
//            of both tables, modulo their number
//   1 byte   the argument count, modulo 9
//   per argument, 1 byte kind (modulo 11) and its payload:
//     0 nil, 1 false, 2 true, 3 a double (8 bytes), 4 a small integer
//     (1 signed byte), 5 a string (1 length byte, then that many bytes),
//     6 an empty table, 7 the calling script's object, 8 a destroyed object,
//     9 a live object of no game class, 10 any address (8 bytes)
//
// The rule checked here: only a function with a required string raises an
// error. The sanitizers of the test build catch every read out of bounds.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "platform/system/ShellOpen.h"
#include "script/LuaScript.h"
#include "script/ScriptObjects.h"
#include "scriptapi/GameScriptTables.h"

#include "ScriptWorld.h"

class ScriptCallFuzzer
{
public:
    ScriptCallFuzzer()
    {
        RegisterGameScriptTables();
        for (const luaL_Reg* table : {GetGameTable(), GetSecondGameTable()})
            for (const luaL_Reg* entry = table; entry->name; ++entry)
                m_names.push_back(entry->name);
        RecordShellLaunches(&m_launches);
    }
    ~ScriptCallFuzzer() { RecordShellLaunches(nullptr); }

    // "" when every rule held, else what broke first.
    std::string Run(const uint8_t* data, size_t size)
    {
        if (m_names.empty())
            return "";
        m_data = data;
        m_size = size;
        m_position = 0;
        m_launches.clear();

        auto world = std::make_unique<ScriptWorld>();
        auto script = std::make_unique<CPLuaScript>();
        if (!script->CreateState())
            return "no script state";
        auto dead = std::make_unique<Plain>();
        void* deadAddress = static_cast<IPMMObject*>(dead.get());
        dead.reset();
        Plain plain;
        lua_State* L = script->GetState();

        std::string broken;
        while (m_position < m_size && broken.empty()) {
            const std::string& name = m_names[Read<uint16_t>() % m_names.size()];
            const int count = Byte() % 9;
            lua_settop(L, 0);
            lua_getglobal(L, name.c_str());
            for (int i = 0; i < count; ++i)
                PushArgument(L, script.get(), deadAddress, &plain);
            const int status = lua_pcall(L, count, LUA_MULTRET, 0);
            if (status != 0 && !IsRequiredStringFunction(name))
                broken = name + " raised: " + DescribeLuaError(L, -1);
        }
        lua_settop(L, 0);
        script.reset();
        world.reset();
        return broken;
    }

private:
    class Plain : public IPMMObject
    {
    public:
        size_t GetSize() const override { return sizeof(*this); }
        std::string GetClassName() const override { return "Plain"; }
    };

    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    template <class T> T Read()
    {
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes)
            b = Byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    void PushArgument(lua_State* L, CPLuaScript* script, void* dead, IPMMObject* plain)
    {
        switch (Byte() % 11) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushboolean(L, 0); break;
        case 2: lua_pushboolean(L, 1); break;
        case 3: lua_pushnumber(L, Read<double>()); break;
        case 4: lua_pushnumber(L, Read<int8_t>()); break;
        case 5: {
            std::string text(Byte(), '\0');
            for (char& c : text)
                c = char(Byte());
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case 6: lua_newtable(L); break;
        case 7: PushScriptObject(L, script); break;
        case 8: lua_pushlightuserdata(L, dead); break;
        case 9: PushScriptObject(L, plain); break;
        default: lua_pushlightuserdata(L, reinterpret_cast<void*>(Read<uintptr_t>())); break;
        }
    }

    std::vector<std::string> m_names;
    std::vector<ShellLaunch> m_launches;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
};
