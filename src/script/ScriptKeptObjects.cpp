#include "script/ScriptKeptObjects.h"

#include <string>

#include "core/MMObject.h"
#include "script/ScriptSandbox.h"

namespace
{
struct KeptBound
{
    ScriptLimit limit;
    size_t bound;
    const char* what;
};
constexpr KeptBound kKeptBounds[] = {
    {ScriptLimit::Interfaces, kMaxScriptInterfaces, "interfaces"},
    {ScriptLimit::Models, kMaxScriptModels, "models and clones"},
};

void ReportKeptBound(lua_State* L, ScriptLimit limit, const char* function, size_t bound, const char* what)
{
    ReportScriptLimit(L, limit,
                      std::string(function) + ": a script keeps at most " + std::to_string(bound) + " " + what +
                          "; no more are made (this is logged once)");
}
} // namespace

bool AdmitScriptObject(lua_State* L, ScriptKept kind, const char* function)
{
    CPScriptKeptObjects* objects = GetScriptKeptObjects(L);
    if (!objects)
        return true;
    const KeptBound& bound = kKeptBounds[static_cast<size_t>(kind)];
    std::vector<int32_t>& kept = objects->Serials(kind);
    // Those that are gone are forgotten once the bound is reached, so a
    // call costs a look at each only that often.
    if (kept.size() >= bound.bound)
        std::erase_if(kept, [](int32_t serial) { return ObjectRegistry::Find(serial) == nullptr; });
    if (kept.size() < bound.bound)
        return true;
    ReportKeptBound(L, bound.limit, function, bound.bound, bound.what);
    return false;
}

void KeepScriptObject(lua_State* L, ScriptKept kind, int32_t serial)
{
    if (CPScriptKeptObjects* objects = GetScriptKeptObjects(L))
        objects->Serials(kind).push_back(serial);
}

bool AdmitScriptShot(lua_State* L, size_t inFlight, const char* function)
{
    if (!GetScriptKeptObjects(L) || inFlight < kMaxScriptShotsInFlight)
        return true;
    ReportKeptBound(L, ScriptLimit::Shots, function, kMaxScriptShotsInFlight, "shots in flight");
    return false;
}
