// Fuzz target: the arguments of the game script functions. Every input is a
// series of calls of the built game functions, each with arguments made from
// the bytes, run in protected calls in a fresh world (the program's
// singletons, headless) inside a scratch folder made at the first input, so
// no file of the caller's folder is touched; no shell program is started.
// The folder holds a small level, "level1" (a player, enemy sources and the
// three road rings), and the mission file "mission1.txt", so that InitLevel
// and LoadMissionInfo given those names build a whole level and mission;
// the level's player and opponent are cars (the vehicles are installed and
// the player's car is "zil_130_"), on a flat road, with the shop's weapons
// and a few shots, which a shot manager in the kernel steps. It also holds
// the race display's layout "hud".
//
// Input, repeated until the bytes run out (missing bytes read as zero):
//   2 bytes  the function: an index (little-endian) into the built functions
//            of both tables, modulo their number; 0xFFFF names it instead
//            (1 length byte, then that many bytes), and a name that is no
//            built function skips the call (its arguments are still read)
//   1 byte   the argument count, modulo 9
//   per argument, 1 byte kind (modulo 13) and its payload:
//     0 nil, 1 false, 2 true, 3 a double (8 bytes), 4 a small integer
//     (1 signed byte), 5 a string (1 length byte, then that many bytes),
//     6 an empty table, 7 the calling script's object, 8 a destroyed object,
//     9 a live object of no game class, 10 any address (8 bytes),
//     11 a participant of the level (1 byte: 0 the player, n opponent n;
//     nil without a level or such an opponent), 12 the race display (made
//     at its first use in an input)
//
// The rules checked: only a function with a required string raises an
// error, and the shell is only ever handed a web link.
// The sanitizers catch every read out of bounds and every use of a dead
// object.
#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "interface/Interface.h"
#include "physics/CarHook.h"
#include "platform/system/ShellOpen.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "race/LevelFileWriter.h"
#include "race/SplineRecord.h"
#include "script/LuaScript.h"
#include "script/ScriptObjects.h"
#include "scriptapi/GameScriptTables.h"
#include "vehicles/ShotManager.h"
#include "vehicles/VehicleSeams.h"

#include "../tests/scriptapi/RaceFiles.h"
#include "../tests/scriptapi/ScriptWorld.h"

namespace
{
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
        InstallVehicles();
        world->gameData->SetPlayerName("zil_130_");
        world->gameData->LoadShop();
        // The shot manager goes after the world, whose level ends its shots.
        auto shots = std::make_unique<CPShotManager>();
        shots->SetPriority(CPShotManager::kPriority);
        world->kernel->AddTask(CPSmartPtr<IPTask>(shots.get()));
        m_hudSerial = 0;
        // One script state serves every input: making a state (libraries,
        // prelude, every table) costs more than the calls themselves.
        if (!m_script) {
            m_script = std::make_unique<CPLuaScript>();
            if (!m_script->CreateState())
                return "no script state";
        }
        CPLuaScript* script = m_script.get();
        auto dead = std::make_unique<Plain>();
        void* deadAddress = static_cast<IPMMObject*>(dead.get());
        dead.reset();
        Plain plain;
        lua_State* L = script->GetState();

        std::string broken;
        while (m_position < m_size && broken.empty()) {
            const uint16_t index = Read<uint16_t>();
            const std::string name = index == kNamedCall ? ReadText() : m_names[index % m_names.size()];
            const int count = Byte() % 9;
            lua_settop(L, 0);
            lua_getglobal(L, name.c_str());
            for (int i = 0; i < count; ++i)
                PushArgument(L, script, deadAddress, &plain);
            if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
                continue;
            const int status = lua_pcall(L, count, LUA_MULTRET, 0);
            if (status != 0 && !IsRequiredStringFunction(name))
                broken = name + " raised: " + DescribeLuaError(L, -1);
        }
        lua_settop(L, 0);
        world.reset();
        shots.reset();
        SetCarHook(nullptr);
        for (const ShellLaunch& launch : m_launches)
            if (broken.empty() && (launch.program != "xdg-open" || !IsWebLinkStart(launch.argument)))
                broken = "the shell was handed \"" + launch.program + " " + launch.argument + "\"";
        return broken;
    }

private:
    static bool IsWebLinkStart(const std::string& link)
    {
        std::string start = link.substr(0, 8);
        for (char& c : start)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return start.rfind("http://", 0) == 0 || start == "https://";
    }

    class Plain : public IPMMObject
    {
    public:
        size_t GetSize() const override { return sizeof(*this); }
        std::string GetClassName() const override { return "Plain"; }
    };

    static constexpr uint16_t kNamedCall = 0xFFFF;

    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    std::string ReadText()
    {
        std::string text(Byte(), '\0');
        for (char& c : text)
            c = char(Byte());
        return text;
    }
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
        switch (Byte() % 13) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushboolean(L, 0); break;
        case 2: lua_pushboolean(L, 1); break;
        case 3: lua_pushnumber(L, Read<double>()); break;
        case 4: lua_pushnumber(L, Read<int8_t>()); break;
        case 5: {
            const std::string text = ReadText();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case 6: lua_newtable(L); break;
        case 7: PushScriptObject(L, script); break;
        case 8: lua_pushlightuserdata(L, dead); break;
        case 9: PushScriptObject(L, plain); break;
        case 10: lua_pushlightuserdata(L, reinterpret_cast<void*>(Read<uintptr_t>())); break;
        case 11: PushScriptObject(L, Participant(Byte())); break;
        default: PushScriptObject(L, Hud()); break;
        }
    }

    static IPParticipant* Participant(uint8_t which)
    {
        const CPLevel* level = GetLevel();
        if (!level)
            return nullptr;
        if (which == 0)
            return level->GetPlayer();
        const std::vector<IPParticipant*>& opponents = level->GetParticipants();
        return which <= opponents.size() ? opponents[which - 1] : nullptr;
    }

    // The display of this input; the world deletes it with every interface.
    CPInterface* Hud()
    {
        if (CPInterface* hud = ObjectRegistry::FindAs<CPInterface>(m_hudSerial))
            return hud;
        auto* hud = new CPInterface();
        hud->AddRef();
        hud->Load("hud", 0);
        m_hudSerial = hud->GetSerial();
        return hud;
    }

    std::vector<std::string> m_names;
    std::vector<ShellLaunch> m_launches;
    std::unique_ptr<CPLuaScript> m_script;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
    int32_t m_hudSerial = 0;
};

std::filesystem::path g_scratch;

void WriteScratchFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

LevelSpline Ring(const std::string& name, float radius)
{
    LevelSpline spline;
    spline.name = name;
    for (const SplineSegment& s : MakeBezierCircle(radius, 8))
        spline.segments.push_back({s.p0, s.p1, s.p2, s.p3});
    return spline;
}

void WriteLevelFixtures()
{
    LevelFile level;
    level.objects = {{"player", VECTOR3(100, 0, 1)},       {"stolb_start_left", VECTOR3(95, 0, 0)},
                     {"stolb_start_right", VECTOR3(105, 0, 0)}, {"chk1_checkpoint", VECTOR3(0, 100, 0)},
                     {"src_near", VECTOR3(130, 0, 1)},    {"enemy1", VECTOR3(100, -5, 1)}};
    level.splines = {Ring("c_path", 100.0f), Ring("left", 93.0f), Ring("right", 107.0f)};
    const std::vector<uint8_t> bytes = LevelFileBytes(level);
    WriteScratchFile("Data/Levels/level1.lvl", std::string(bytes.begin(), bytes.end()));
    WriteScratchFile("Data/Levels/mission1.txt", "10 1 2 3 A,30;B,70 0 X,100\r\nsources\r\nnear 1 1 5 P,100\r\n");
    race_files::WriteRaceCarAndRoad(WriteScratchFile);
    WriteScratchFile("Data/Interface/hud1024.int",
                     "t\nhud.tga,512,512\nlight,off\n"
                     "window\nslot1 772,684,64,64,0,0,64,64,false\nwindow\nslot2 852,684,64,64,0,0,64,64,false\n"
                     "window\nlgun 10,10,64,64,0,0,64,64,false\nwindow\nlgun_off 10,90,64,64,0,0,64,64,false\n"
                     "window\nno_mina 600,684,64,64,0,0,64,64,false\nwindow\ncontact 300,10,64,64,0,0,64,64,false\n"
                     "window\nkrest 16,640,64,64,0,0,64,64,false\nwindow\nsuper1 560,360,64,64,0,0,64,64,false\n"
                     "window\noverheat1 440,100,8,20,0,0,64,64,false\nwindow\nbullet1 772,652,9,22,0,0,64,64,false\n"
                     "window\ncursor 0,0,32,32,0,0,64,64,true\n"
                     "text\nscore hud,880,30,score\ntext\ntime hud,480,30,time\ntext\nlife hud,40,30,life\n"
                     "text\nmines hud,620,640,mines\n");
}

void RemoveScratch()
{
    std::error_code ignored;
    if (!g_scratch.empty())
        std::filesystem::remove_all(g_scratch, ignored);
}

ScriptCallFuzzer& Fuzzer()
{
    static ScriptCallFuzzer* fuzzer = [] {
        FuzzMuteMessageLog();
        FuzzMuteGfxReports();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kovrant_fuzz_scriptapi_XXXXXX";
        if (::mkdtemp(pattern.data())) {
            g_scratch = pattern;
            std::filesystem::current_path(g_scratch);
            std::atexit(RemoveScratch);
            WriteLevelFixtures();
        }
        return new ScriptCallFuzzer();
    }();
    return *fuzzer;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = Fuzzer().Run(data, size);
    if (!broken.empty())
        std::fprintf(stderr, "fuzz_scriptapi: %s\n", broken.c_str());
    FUZZ_CHECK(broken.empty());
    return 0;
}
