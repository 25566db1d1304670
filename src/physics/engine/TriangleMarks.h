#pragma once
// Remembers which triangle indices one query has met already, so a triangle
// listed several times (by neighbouring cells or leaves) is taken once.
// Starting a query costs nothing: every index carries the number of the
// query that last met it.
#include <algorithm>
#include <cstdint>
#include <vector>

class TriangleMarks
{
public:
    // A new query; `countHint` (when known) sizes the table once.
    void Begin(int32_t countHint = 0)
    {
        if (countHint > 0 && size_t(countHint) > m_stamps.size())
            m_stamps.resize(size_t(countHint), 0);
        if (++m_query == 0)
        {
            // The counter went round: old marks could pass for new ones.
            std::fill(m_stamps.begin(), m_stamps.end(), 0u);
            m_query = 1;
        }
    }
    // True the first time this query meets the index (negative: never).
    bool Mark(int32_t index)
    {
        if (index < 0)
            return false;
        if (size_t(index) >= m_stamps.size())
            m_stamps.resize(size_t(index) + 1 + m_stamps.size() / 2, 0);
        uint32_t& stamp = m_stamps[size_t(index)];
        if (stamp == m_query)
            return false;
        stamp = m_query;
        return true;
    }

    // Mark for an index below the countHint of Begin.
    bool MarkInRange(int32_t index)
    {
        uint32_t& stamp = m_stamps[size_t(index)];
        if (stamp == m_query)
            return false;
        stamp = m_query;
        return true;
    }

private:
    std::vector<uint32_t> m_stamps;
    uint32_t m_query = 0;
};
