#include "script/LuaScript.h"

#include <cstdio>
#include <unordered_map>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "platform/system/PathResolver.h"
#include "script/LuaPrelude.h"
#include "script/ScriptSandbox.h"
#include "script/ScriptObjects.h"
#include "script/ScriptTables.h"
#include "script/ScriptTotals.h"

namespace
{
constexpr lua_Number kContinueValue = 7;

// The yield function scripts call once per pass.
int LuaUpdate(lua_State* L)
{
    StepScriptCollector(L);
    lua_pushnumber(L, kContinueValue);
    return lua_yield(L, 1);
}

struct StateSetup
{
    lua_State* thread = nullptr;
};

// Everything that builds a state runs inside lua_cpcall, so a failure (out of
// memory, a broken prelude) comes back as an error code instead of a panic.
int SetUpState(lua_State* L)
{
    auto* setup = static_cast<StateSetup*>(lua_touserdata(L, 1));
    lua_settop(L, 0);

    // The standard libraries, opened through Lua as 5.1 requires. No package
    // and no debug library: scripts get require through the prelude.
    static const luaL_Reg libraries[] = {
        {"", luaopen_base},
        {LUA_IOLIBNAME, luaopen_io},
        {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_TABLIBNAME, luaopen_table},
    };
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    lua_settop(L, 0);
    RestrictScriptLibraries(L);

    RunLuaPrelude(L);

    // Natives: Update first, then the tables; a later name replaces an earlier one.
    lua_pushstring(L, "Update");
    lua_pushcfunction(L, LuaUpdate);
    lua_settable(L, LUA_GLOBALSINDEX);
    // Names that share one native get one closure, so scripts see the same
    // function value under each name (ClearTimer == ClearGlobalTimer).
    std::unordered_map<lua_CFunction, int> closureSlots;
    lua_newtable(L);
    const int closures = lua_gettop(L);
    for (const luaL_Reg* table : GetScriptTables()) {
        for (const luaL_Reg* entry = table; entry && entry->name; ++entry) {
            lua_pushstring(L, entry->name);
            auto [slot, added] = closureSlots.try_emplace(entry->func, int(closureSlots.size()) + 1);
            if (added) {
                lua_pushcclosure(L, entry->func, 0);
                lua_pushvalue(L, -1);
                lua_rawseti(L, closures, slot->second);
            } else {
                lua_rawgeti(L, closures, slot->second);
            }
            lua_settable(L, LUA_GLOBALSINDEX);
        }
    }
    lua_settop(L, closures - 1);

    // The coroutine, anchored in the registry so the collector keeps it.
    setup->thread = lua_newthread(L);
    luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

// The current line of the innermost Lua function on the thread's stack, or 0.
int InnermostLuaLine(lua_State* thread)
{
    lua_Debug info;
    for (int level = 0; level < 64 && lua_getstack(thread, level, &info); ++level) {
        if (lua_getinfo(thread, "l", &info) && info.currentline > 0)
            return info.currentline;
    }
    return 0;
}

int SetGlobalObject(lua_State* L)
{
    auto* script = static_cast<IPMMObject*>(lua_touserdata(L, 1));
    lua_pushstring(L, "globalObject");
    PushScriptObject(L, script);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}
}

std::string DescribeLuaError(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, lua_tonumber(L, index));
        return buffer;
    }
    case LUA_TNONE:
        return "(no error value)";
    default:
        return std::string("(error value is a ") + lua_typename(L, lua_type(L, index)) + " value)";
    }
}

int ScriptPanic(lua_State* L)
{
    std::string text = DescribeLuaError(L, -1);
    GetMessageLog()->Print(0, "\nScript Error!\n%s\n", text.c_str());
    return 0;
}

CPLuaScript::CPLuaScript() = default;

CPLuaScript::~CPLuaScript()
{
    CloseState();
    TakeFromScriptTotal(ScriptTotal::Memory, m_countedQueueBytes);
}

std::string CPLuaScript::GetClassName() const
{
    std::string name = "CPLuaScript-" + m_name;
    std::string packed;
    for (char c : name)
        if (c != ' ' && c != '\t')
            packed += c;
    return packed;
}

void CPLuaScript::CloseState()
{
    if (m_state)
        CloseSandboxedState(m_state);
    m_state = nullptr;
    m_thread = nullptr;
}

void CPLuaScript::ReportError(const char* what, const std::string& message) const
{
    GetMessageLog()->Print(0, "Script '%s': %s: %s", m_name.c_str(), what, message.c_str());
}

int CPLuaScript::Load(const std::string& name)
{
    m_name = name;
    // The name comes from list.dat, which a player may have downloaded.
    if (!IsInsideGameFolder(name)) {
        GetMessageLog()->Print(0, "Script '%s': the name leads outside the game folder; not loaded\n", name.c_str());
        return E_FAIL;
    }
    // The source counts against the script's memory while it compiles, so a
    // file larger than the cap is refused before it is read.
    CPFileReader reader("Data\\Scripts\\" + name + ".lua", false);
    HRESULT hr = reader.Load(GetScriptMemoryLimit());
    if (hr == E_OUTOFMEMORY)
        GetMessageLog()->Print(0, "Script '%s': the file is larger than a script's memory; not loaded\n", name.c_str());
    if (FAILED(hr))
        return hr;
    const size_t sourceSize = static_cast<size_t>(reader.GetDataSize());

    CloseState();
    m_dead = false;
    m_compileFailed = false;
    if (!CreateState()) {
        m_compileFailed = true;
        return 0;
    }

    // The chunk name is the script's name, so errors read "[string "name"]:line:".
    if (!HoldScriptMemory(m_state, sourceSize)) {
        ReportError("does not compile", "not enough memory for its source");
        m_compileFailed = true;
        return 0;
    }
    int status = LoadScriptChunk(m_thread, reader.GetData(), sourceSize, m_name.c_str());
    ReleaseScriptMemory(m_state, sourceSize);
    if (status != 0) {
        ReportError("does not compile", DescribeLuaError(m_thread, -1));
        m_compileFailed = true;
        return 0;
    }
    if (lua_cpcall(m_state, SetGlobalObject, static_cast<IPMMObject*>(this)) != 0) {
        ReportError("cannot be set up", DescribeLuaError(m_state, -1));
        lua_pop(m_state, 1);
        m_compileFailed = true;
        return 0;
    }
    return S_OK;
}

bool CPLuaScript::CreateState()
{
    CloseState();
    lua_State* L = NewSandboxedState(m_name);
    if (!L) {
        ReportError("cannot be set up", "out of memory");
        return false;
    }
    lua_atpanic(L, ScriptPanic);
    StateSetup setup;
    if (lua_cpcall(L, SetUpState, &setup) != 0 || !setup.thread) {
        ReportError("cannot be set up", DescribeLuaError(L, -1));
        CloseSandboxedState(L);
        return false;
    }
    lua_settop(L, 0);
    m_state = L;
    m_thread = setup.thread;
    return true;
}

bool CPLuaScript::Start()
{
    if (m_running)
        return false;
    m_done = false;
    m_finished = false;
    m_running = true;
    return true;
}

void CPLuaScript::Update()
{
    if (m_done)
        return;
    if (!m_thread || m_compileFailed) {
        // Nothing that can run: the task leaves the kernel.
        m_done = true;
        SetFinished();
        return;
    }
    if (m_dead) {
        // The coroutine has ended; a resumption would only fail.
        ReportError("has ended", "cannot resume dead coroutine");
        m_done = true;
        SetFinished();
        return;
    }

    // A pass that has run its time resumes the script in the next one.
    if (!ScriptMayResume(m_thread))
        return;
    const int status = ResumeScript(m_thread);
    if (status == 0 || status == LUA_YIELD) {
        m_done = true;
        if (status == LUA_YIELD) {
            if (lua_gettop(m_thread) >= 1 && lua_type(m_thread, 1) == LUA_TNUMBER &&
                SaturateToInt32(lua_tonumber(m_thread, 1)) == 7)
                m_done = false;
            else
                ReportOtherYield();
        } else {
            m_dead = true;
        }
        // The yielded or returned values are not used; the next resumption
        // passes nothing back.
        lua_settop(m_thread, 0);
        return;
    }

    // A failed resumption ends the task, whatever the error value is. 5.1
    // leaves the failed frames in place, so the line can still be found.
    const int line = InnermostLuaLine(m_thread);
    std::string where = line > 0 ? "error at line " + std::to_string(line) : std::string("error");
    ReportError(where.c_str(), DescribeLuaError(m_thread, -1));
    m_done = true;
    m_dead = true;
    SetFinished();
}

void CPLuaScript::ReportOtherYield() const
{
    std::string value = "nothing";
    if (lua_gettop(m_thread) >= 1) {
        const int type = lua_type(m_thread, 1);
        if (type == LUA_TNUMBER) {
            value = DescribeLuaError(m_thread, 1);
        } else if (type == LUA_TSTRING) {
            value.assign(1, '"').append(LoggedScriptText(DescribeLuaError(m_thread, 1)));
            value.push_back('"');
        } else {
            value = "a ";
            value += lua_typename(m_thread, type);
            value += " value";
        }
    }
    GetMessageLog()->Print(0,
                           "Script '%s': yielded %s, not Update()'s 7: it is not resumed until it is started again\n",
                           m_name.c_str(), value.c_str());
}

bool CPLuaScript::AllScriptsHaveRoomFor(size_t bytes) const
{
    if (ScriptTotalAdmits(ScriptTotal::Memory, m_queue.Bytes(), bytes))
        return true;
    if (m_state)
        ReportScriptLimit(m_state, ScriptLimit::AllScriptsMemory,
                          "commands sent to it are dropped: " + ScriptTotalText(ScriptTotal::Memory) +
                              " (this is logged once)");
    return false;
}

void CPLuaScript::CountQueueBytes()
{
    if (m_queue.Bytes() > m_countedQueueBytes)
        AddToScriptTotal(ScriptTotal::Memory, m_queue.Bytes() - m_countedQueueBytes);
    else
        TakeFromScriptTotal(ScriptTotal::Memory, m_countedQueueBytes - m_queue.Bytes());
    m_countedQueueBytes = m_queue.Bytes();
}

bool CPLuaScript::PostCommand(const ScriptCommand& command)
{
    if (!m_running || !AllScriptsHaveRoomFor(CPScriptCommandQueue::Cost(command)))
        return false;
    const bool queued = m_queue.PushFront(command);
    CountQueueBytes();
    return queued;
}

// Always queued while the queue has room: it is the script's last word.
void CPLuaScript::PostReleaseAll()
{
    m_queue.PushFront(ScriptCommand{"release_all", {}});
    CountQueueBytes();
}

bool CPLuaScript::SetNextCommand()
{
    if (!m_queue.Empty() && m_current) {
        m_queue.PopBack();
        CountQueueBytes();
        m_current = nullptr;
    }
    if (m_queue.Empty()) {
        m_current = nullptr;
        return false;
    }
    m_current = &m_queue.Back();
    return true;
}
