#include "script/ScriptTables.h"

#include <algorithm>

#include "script/EngineScriptFunctions.h"

namespace
{
struct Registration
{
    int order;
    const luaL_Reg* table;
};

std::vector<Registration>& Registrations()
{
    static std::vector<Registration> registrations;
    return registrations;
}
}

void RegisterScriptTable(int order, const luaL_Reg* table)
{
    if (!table)
        return;
    UnregisterScriptTable(table);
    auto& list = Registrations();
    // Stable: insert after every entry of the same or a lower order.
    auto at = std::find_if(list.begin(), list.end(), [&](const Registration& r) { return r.order > order; });
    list.insert(at, Registration{order, table});
}

void UnregisterScriptTable(const luaL_Reg* table)
{
    auto& list = Registrations();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Registration& r) { return r.table == table; }),
               list.end());
}

std::vector<const luaL_Reg*> GetScriptTables()
{
    std::vector<const luaL_Reg*> tables;
    tables.push_back(GetEngineFunctionTable());
    for (auto& r : Registrations())
        tables.push_back(r.table);
    return tables;
}
