#pragma once
// A level's mission information: the mission records (one per mission
// checkpoint, with weighted enemy and bonus lists) and the named lists of
// enemy sources. The file "Data\Levels\<name>" holds the records one per line,
//   value count1 count2 count3 enemyTypes extra secondList
// then a line "sources" and the source lines
//   sourceName key flag value choices
// fields separated by single spaces, a list written "name,weight;name,weight".
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/math/Math3D.h"

// One entry of a weighted list: it covers the numbers low .. high - 1, and
// the entries of a list follow each other from 0 without gaps.
struct WeightedName
{
    std::string name;
    int32_t low = 0;
    int32_t high = 0;

    bool operator==(const WeightedName&) const = default;
};
using WeightedList = std::vector<WeightedName>;

struct MissionRecord
{
    float value = 0.0f;
    int32_t count1 = 0, count2 = 0, count3 = 0;
    WeightedList enemyTypes;
    int32_t extra = 0;
    WeightedList secondList;
};

struct SourceRecord
{
    VECTOR3 position;
    bool active = true;
    float value = 0.0f;
    WeightedList choices;
};

// Source lists by key.
using SourceMap = std::unordered_map<std::string, std::vector<SourceRecord>>;
// The level's enemy sources: the positions of its "src*" objects by name.
using SourcePositions = std::unordered_map<std::string, VECTOR3>;

struct MissionInfo
{
    std::vector<MissionRecord> records;
    bool hasSources = false; // a "sources" line was present
    SourceMap sources;
};

// "A,30;B,70" gives (A, 0, 30) and (B, 30, 100). A weight that is negative
// or missing counts as 0; the running sum stops at the int32 limit.
// problems (optional) counts the weights that had to be mended.
WeightedList ParseWeightedList(const std::string& token, int* problems = nullptr);

// The first entry with low <= r < high, or null.
const WeightedName* PickWeighted(const WeightedList& list, int32_t r);
// Its name, or "" when no entry covers r.
std::string PickWeightedName(const WeightedList& list, int32_t r);

// Parses the text of a mission file. Missing fields read as 0 or empty, a
// source the level does not know stands at (0, 0, 0); each such line is
// reported with fileName and its line number.
MissionInfo ParseMissionInfo(const char* text, size_t size, const SourcePositions& levelSources,
                             const std::string& fileName);
