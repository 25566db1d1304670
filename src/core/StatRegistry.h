#pragma once
// Named counter pairs for statistics. The kernel zeroes every counter at the
// start of each pass, so counters hold per-pass figures.
#include <cstdint>
#include <string>
#include <unordered_map>

class CPStatRegistry
{
public:
    struct Entry
    {
        int32_t counters[2] = {0, 0};
    };

    CPStatRegistry();

    // The entry of this name, created (zeroed) on first use.
    Entry& GetEntry(const std::string& name);
    // The entry of this name, or null.
    Entry* FindEntry(const std::string& name);
    const Entry* FindEntry(const std::string& name) const;
    size_t GetEntryCount() const { return m_entries.size(); }

    // Sets both counters of every entry to 0; totals are left alone.
    void ResetCounters();

    // Three totals, 0 at creation.
    int32_t totals[3] = {0, 0, 0};

private:
    std::unordered_map<std::string, Entry> m_entries;
};

// The registry, created on first use.
CPStatRegistry* GetStatRegistry();
