#pragma once
// The count hook reads the clock every thousand instructions, and a single
// instruction can take tens of milliseconds (arithmetic on a numeric string
// of megabytes, a concatenation of long strings, the length of an odd table,
// a table rehashed on every insertion): a loop of them went seconds past the
// wall-clock limit. The watchdog, one thread for the program, looks at every
// armed resumption; once one is past its deadline it sets the hook of the
// thread running it to fire at the next instruction, call or return, and that
// hook, in the script's own thread, ends the resumption. lua_sethook is the
// one Lua call made to be called from outside the running code (the
// interpreter calls it from its signal handler).
//
// A resumption that stays within its deadline is never touched: arming and
// disarming are stores to atomics, and nothing else changes.
#include <atomic>
#include <cstdint>

#include <lua5.1/lua.hpp>

class CPScriptWatch
{
public:
    // The hook the watchdog sets once the deadline has passed; it must end
    // the resumption when it finds the deadline passed.
    explicit CPScriptWatch(lua_Hook hook);
    // Disarms and leaves the watchdog: from then on it never looks at this
    // watch or at any thread it was armed with, so the state may be closed.
    ~CPScriptWatch();
    CPScriptWatch(const CPScriptWatch&) = delete;
    CPScriptWatch& operator=(const CPScriptWatch&) = delete;

    // A resumption of thread starts; it must end (Disarm) before its deadline,
    // on the clock of QueryPerformanceCounter.
    void Arm(lua_State* thread, int64_t deadline);
    // The resumption goes on in another thread of the state (a coroutine it
    // resumes, or back from one); returns the one it ran in. Nothing while
    // disarmed (returns null). Once it returns, the watchdog no longer
    // touches the thread left, which may then be collected.
    lua_State* Switch(lua_State* thread);
    void Disarm();
    bool IsArmed() const { return m_running.load() != nullptr; }

    // The watchdog's look at this watch at time now: sets the hook when the
    // deadline has passed, else lowers *nextLook to the deadline. Called
    // only by the watchdog, with the watch registered.
    void Inspect(int64_t now, int64_t* nextLook);

private:
    // Stores the thread the resumption runs in, then waits until the
    // watchdog is done with the one it replaces.
    lua_State* Replace(lua_State* thread);

    const lua_Hook m_hook;
    // The thread running the armed resumption; null while disarmed.
    std::atomic<lua_State*> m_running{nullptr};
    std::atomic<int64_t> m_deadline{0};
    // The thread the watchdog is about to set the hook of; the script's
    // thread waits for it to change before leaving that thread.
    std::atomic<lua_State*> m_inspected{nullptr};
};
