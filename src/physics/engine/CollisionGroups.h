#pragma once
// Which body groups interact. A 64 x 64 matrix plus one row for bodies
// without a group (group -1). Value bits: 1 = make contact rows for the
// pair, 2 = report the contact through the contact callback; the value 10
// reports with both materials replaced by 666.
#include <cstdint>

constexpr int32_t kCollisionGroupCount = 64;
constexpr int32_t kNoCollisionGroup = -1;
constexpr int32_t kCollideContacts = 1;
constexpr int32_t kCollideReport = 2;
constexpr int32_t kCollideMarkedReport = 10;

class CollisionGroups
{
public:
    CollisionGroups() { SetAll(1); }

    // Every entry, the no-group row included.
    void SetAll(int32_t value);

    // Both groups: M[a][b] = M[b][a] = value. Exactly one is -1: the no-group
    // entry of the other. Both -1, or a group outside -1..63: nothing.
    void Set(int32_t a, int32_t b, int32_t value);

    // Two -1, or a group outside -1..63, give 0.
    int32_t Get(int32_t a, int32_t b) const;

private:
    static bool IsGroup(int32_t g) { return g >= 0 && g < kCollisionGroupCount; }

    int32_t m_matrix[kCollisionGroupCount][kCollisionGroupCount];
    int32_t m_noGroup[kCollisionGroupCount];
};
