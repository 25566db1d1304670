#include "core/StatRegistry.h"

CPStatRegistry::CPStatRegistry() : m_entries(100) {}

CPStatRegistry::Entry& CPStatRegistry::GetEntry(const std::string& name) { return m_entries[name]; }

CPStatRegistry::Entry* CPStatRegistry::FindEntry(const std::string& name)
{
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
}

const CPStatRegistry::Entry* CPStatRegistry::FindEntry(const std::string& name) const
{
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
}

void CPStatRegistry::ResetCounters()
{
    for (auto& entry : m_entries) {
        entry.second.counters[0] = 0;
        entry.second.counters[1] = 0;
    }
}

CPStatRegistry* GetStatRegistry()
{
    static CPStatRegistry* registry = new CPStatRegistry;
    return registry;
}
