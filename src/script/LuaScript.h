#pragma once
// A script as a kernel task: its own Lua state with one coroutine whose body
// is the script file. Every pass resumes the coroutine once; the script hands
// control back by calling Update(), which yields 7. A script that returns,
// yields anything else (said in the log) or fails is done. A pass over all
// scripts that has run its time puts the rest off to the next pass.
#include <cstdint>
#include <string>

#include <lua5.1/lua.hpp>

#include "core/Task.h"
#include "script/ScriptCommand.h"
#include "script/ScriptCommandQueue.h"

class CPLuaScript : public IPTask
{
public:
    CPLuaScript();
    ~CPLuaScript() override;

    // Reads "Data\Scripts\<name>.lua" and compiles it into a fresh state.
    // Negative when the file cannot be read (the state is left as it was);
    // otherwise 0, also when the source does not compile (the script stays
    // registered and ends at its first resumption).
    int Load(const std::string& name);
    // Builds a fresh state: libraries, prelude, natives, and the coroutine.
    // False (no state) when that fails.
    bool CreateState();

    bool Start() override;
    void Update() override;
    int32_t GetKind() const override { return m_kind; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override;

    void SetKind(int32_t kind) { m_kind = kind; }
    const std::string& GetName() const { return m_name; }
    // True while the coroutine will not be resumed (before Start, after an
    // end or a non-7 yield).
    bool IsDone() const { return m_done; }
    lua_State* GetState() const { return m_state; }

    // The command queue. Senders insert at the front, the script takes from
    // the back, so commands are read in the order they were sent. Post drops
    // the command (false) when the script is not running, when the queue is
    // full, or when the memory of all scripts together cannot take it (said
    // once, naming the script). The queued commands count toward that memory.
    bool PostCommand(const ScriptCommand& command);
    // Whether the memory of all scripts together can take that many bytes
    // more of commands for this script; a refusal is said once.
    bool AllScriptsHaveRoomFor(size_t bytes) const;
    // Queues "release_all" whether or not the script is running.
    void PostReleaseAll();
    // Drops the current command (when the queue holds one) and makes the
    // oldest remaining one current; false when none remains.
    bool SetNextCommand();
    // The current command, or null.
    const ScriptCommand* GetCurrentCommand() const { return m_current; }
    size_t GetQueueSize() const { return m_queue.Size(); }
    const CPScriptCommandQueue& GetQueue() const { return m_queue; }

private:
    void CloseState();
    // Brings what the scripts' total counts for the queue in line with it.
    void CountQueueBytes();
    // Reports a script error with the script's name.
    void ReportError(const char* what, const std::string& message) const;
    // Says what the coroutine yielded instead of 7, when it stops for it.
    void ReportOtherYield() const;

    int32_t m_kind = 0;
    std::string m_name;
    lua_State* m_state = nullptr;
    lua_State* m_thread = nullptr;
    bool m_done = true;
    // The coroutine has returned or failed: resuming it again would fail, so
    // it is never resumed again.
    bool m_dead = false;
    // The source did not compile: the first resumption ends the task.
    bool m_compileFailed = false;
    CPScriptCommandQueue m_queue;
    size_t m_countedQueueBytes = 0;
    ScriptCommand* m_current = nullptr;
};

// Text of the value at the stack index as an error message, without raising:
// strings and numbers as they are, anything else named by its type.
std::string DescribeLuaError(lua_State* L, int index);

// The panic handler of every script state: the last resort for an error
// outside any protected call.
int ScriptPanic(lua_State* L);
