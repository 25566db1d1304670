#include "physics/engine/CollisionGroups.h"

void CollisionGroups::SetAll(int32_t value)
{
    for (auto& row : m_matrix)
        for (int32_t& v : row)
            v = value;
    for (int32_t& v : m_noGroup)
        v = value;
}

void CollisionGroups::Set(int32_t a, int32_t b, int32_t value)
{
    if (IsGroup(a) && IsGroup(b))
    {
        m_matrix[a][b] = value;
        m_matrix[b][a] = value;
    }
    else if (a == kNoCollisionGroup && IsGroup(b))
        m_noGroup[b] = value;
    else if (b == kNoCollisionGroup && IsGroup(a))
        m_noGroup[a] = value;
}

int32_t CollisionGroups::Get(int32_t a, int32_t b) const
{
    if (IsGroup(a) && IsGroup(b))
        return m_matrix[a][b];
    if (a == kNoCollisionGroup && IsGroup(b))
        return m_noGroup[b];
    if (b == kNoCollisionGroup && IsGroup(a))
        return m_noGroup[a];
    return 0;
}
