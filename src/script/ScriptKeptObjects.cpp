#include "script/ScriptKeptObjects.h"

#include <numeric>
#include <string>

#include "core/MMObject.h"
#include "script/ScriptSandbox.h"

namespace
{
uint64_t g_keptBytesTotal = 0;
uint64_t g_closedKeptBytes = 0;

struct KeptBound
{
    ScriptLimit limit;
    size_t bound;
    const char* what;
};
constexpr KeptBound kKeptBounds[] = {
    {ScriptLimit::Interfaces, kMaxScriptInterfaces, "interfaces"},
    {ScriptLimit::Models, kMaxScriptModels, "models and clones (levels of detail included)"},
};

void ReportKeptBound(lua_State* L, ScriptLimit limit, const char* function, size_t bound, const char* what)
{
    ReportScriptLimit(L, limit,
                      std::string(function) + ": a script keeps at most " + std::to_string(bound) + " " + what +
                          "; no more are made (this is logged once)");
}

size_t CountOf(const std::vector<CPScriptKeptObjects::Kept>& kept)
{
    return std::accumulate(kept.begin(), kept.end(), size_t(0),
                           [](size_t sum, const CPScriptKeptObjects::Kept& entry) { return sum + entry.count; });
}

std::shared_ptr<CPScriptKeptObjects> AccountOf(lua_State* L)
{
    CPScriptKeptObjects* objects = GetScriptKeptObjects(L);
    return objects ? objects->shared_from_this() : nullptr;
}
} // namespace

bool AdmitScriptObjects(lua_State* L, ScriptKept kind, size_t count, const char* function)
{
    CPScriptKeptObjects* objects = GetScriptKeptObjects(L);
    if (!objects)
        return true;
    const KeptBound& bound = kKeptBounds[static_cast<size_t>(kind)];
    std::vector<CPScriptKeptObjects::Kept>& kept = objects->Entries(kind);
    // Those that are gone are forgotten once the bound would be passed, so
    // a call costs a look at each only that often.
    size_t live = CountOf(kept);
    if (count <= bound.bound && live + count > bound.bound) {
        std::erase_if(kept, [](const CPScriptKeptObjects::Kept& entry) {
            return ObjectRegistry::Find(entry.serial) == nullptr;
        });
        live = CountOf(kept);
    }
    if (count <= bound.bound && live + count <= bound.bound)
        return true;
    ReportKeptBound(L, bound.limit, function, bound.bound, bound.what);
    return false;
}

void KeepScriptObject(lua_State* L, ScriptKept kind, int32_t serial, size_t count)
{
    if (CPScriptKeptObjects* objects = GetScriptKeptObjects(L))
        objects->Entries(kind).push_back({serial, count});
}

bool AdmitScriptShot(lua_State* L, size_t inFlight, const char* function)
{
    if (!GetScriptKeptObjects(L) || inFlight < kMaxScriptShotsInFlight)
        return true;
    ReportKeptBound(L, ScriptLimit::Shots, function, kMaxScriptShotsInFlight, "shots in flight");
    return false;
}

uint64_t GetScriptKeptBytesTotal() { return g_keptBytesTotal; }

uint64_t GetClosedScriptsKeptBytes() { return g_closedKeptBytes; }

void CPScriptKeptObjects::Detach()
{
    if (m_state)
        g_closedKeptBytes += m_held;
    m_state = nullptr;
}

bool CPScriptKeptObjects::Hold(uint64_t bytes)
{
    if (!m_state)
        return false;
    if (bytes > SIZE_MAX || !HoldScriptMemory(m_state, size_t(bytes))) {
        const uint64_t mib = uint64_t(1) << 20;
        ReportScriptLimit(m_state, ScriptLimit::HeldMemory,
                          std::string(m_caller) + ": the game would keep " + std::to_string((bytes + mib - 1) / mib) +
                              " MiB more for the script, past its memory (it holds " +
                              std::to_string((m_held + mib - 1) / mib) +
                              " MiB of models and texts already); refused (this is logged once)");
        return false;
    }
    m_held += bytes;
    g_keptBytesTotal += bytes;
    return true;
}

void CPScriptKeptObjects::Release(uint64_t bytes)
{
    if (m_state)
        ReleaseScriptMemory(m_state, size_t(bytes));
    else
        g_closedKeptBytes -= bytes;
    m_held -= bytes;
    g_keptBytesTotal -= bytes;
}

const char* CPScriptKeptObjects::SetCaller(const char* function)
{
    const char* previous = m_caller;
    m_caller = function ? function : "";
    return previous;
}

CPScriptMemoryScope::CPScriptMemoryScope(lua_State* L, const char* function, bool cachesCount,
                                         uint64_t workAllowance)
    : m_account(AccountOf(L)), m_previousCaller(m_account ? m_account->SetCaller(function) : ""),
      m_scope(m_account, cachesCount, workAllowance)
{
}

CPScriptMemoryScope::~CPScriptMemoryScope()
{
    if (m_account)
        m_account->SetCaller(m_previousCaller);
}
