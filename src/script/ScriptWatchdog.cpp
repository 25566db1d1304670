#include "script/ScriptWatchdog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/Clock.h"

namespace
{

// The longest the watchdog sleeps while any watch exists: a resumption armed
// while it sleeps is seen this late at worst, so a deadline closer than this
// (only the tests set one) may be passed by as much.
constexpr int64_t kLongestSleep = 20'000'000; // nanoseconds
// Once it has set a hook, the watchdog sets it again this often while the
// resumption goes on: the script's thread may have been counting down the
// old count just as it was replaced, and a slow instruction holds it anyway.
constexpr int64_t kHookAgain = 2'000'000;

// Set once the watchdog has stopped at the program's end: a state closed
// after that (by another static's destructor) has nothing to leave.
std::atomic<bool> g_watchdogStopped{false};

int64_t Now()
{
    int64_t count = 0;
    QueryPerformanceCounter(&count);
    return count;
}

// The thread that looks at every watch. It holds the lock while it looks, so
// a watch that leaves (its state closing) waits for the look to end.
class ScriptWatchdog
{
public:
    ~ScriptWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        g_watchdogStopped.store(true);
    }

    void Add(CPScriptWatch* watch)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_watches.push_back(watch);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_wake.notify_one();
    }

    void Remove(CPScriptWatch* watch)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = std::find(m_watches.begin(), m_watches.end(), watch);
        if (found == m_watches.end())
            return;
        *found = m_watches.back();
        m_watches.pop_back();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (m_watches.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const int64_t now = Now();
            int64_t nextLook = now + kLongestSleep;
            for (CPScriptWatch* watch : m_watches)
                watch->Inspect(now, &nextLook);
            // Just past the nearest deadline, so the look then finds it passed.
            m_wake.wait_for(lock, std::chrono::nanoseconds(std::max<int64_t>(nextLook - Now(), 0) + 1000));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<CPScriptWatch*> m_watches;
    std::thread m_thread;
    bool m_stopping = false;
};

ScriptWatchdog* TheWatchdog()
{
    if (g_watchdogStopped.load())
        return nullptr;
    static ScriptWatchdog watchdog;
    return &watchdog;
}

} // namespace

CPScriptWatch::CPScriptWatch(lua_Hook hook) : m_hook(hook)
{
    if (ScriptWatchdog* watchdog = TheWatchdog())
        watchdog->Add(this);
}

CPScriptWatch::~CPScriptWatch()
{
    Disarm();
    if (ScriptWatchdog* watchdog = TheWatchdog())
        watchdog->Remove(this);
}

void CPScriptWatch::Arm(lua_State* thread, int64_t deadline)
{
    m_deadline.store(deadline);
    Replace(thread);
}

lua_State* CPScriptWatch::Switch(lua_State* thread)
{
    if (!m_running.load())
        return nullptr;
    return Replace(thread);
}

void CPScriptWatch::Disarm() { Replace(nullptr); }

lua_State* CPScriptWatch::Replace(lua_State* thread)
{
    lua_State* left = m_running.exchange(thread);
    if (left && left != thread) {
        // The watchdog looks for a few instructions' time; it may be stopped
        // by the system in between, so give it the processor.
        while (m_inspected.load() == left)
            std::this_thread::yield();
    }
    return left;
}

void CPScriptWatch::Inspect(int64_t now, int64_t* nextLook)
{
    lua_State* thread = m_running.load();
    if (!thread)
        return;
    m_inspected.store(thread);
    // Seen again after the mark: the script's thread cannot now leave this
    // thread (Switch, Disarm) before the mark is taken away, so the thread is
    // alive and the deadline is the one this resumption was armed with.
    if (m_running.load() == thread) {
        const int64_t deadline = m_deadline.load();
        if (now > deadline) {
            lua_sethook(thread, m_hook, LUA_MASKCOUNT | LUA_MASKCALL | LUA_MASKRET, 1);
            *nextLook = std::min(*nextLook, now + kHookAgain);
        } else {
            *nextLook = std::min(*nextLook, deadline);
        }
    }
    m_inspected.store(nullptr);
}
