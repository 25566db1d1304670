#pragma once
// Cache entries asked for before there was a device: kept in order and made
// once a device is given, so objects already handed out start working.
#include <algorithm>
#include <vector>

template <class T> class CPDeviceWaitList
{
public:
    void Add(T* entry) { m_entries.push_back(entry); }
    void Remove(T* entry) { m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end()); }
    // Hands every waiting entry to make and forgets them.
    template <class Make> void MakeAll(Make make)
    {
        std::vector<T*> entries;
        entries.swap(m_entries);
        for (T* entry : entries)
            make(entry);
    }

private:
    std::vector<T*> m_entries;
};
