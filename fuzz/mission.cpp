// Fuzz target: a mission information file. Whatever the text, every
// weighted list runs from 0 without gaps, a pick covers the number it was
// asked for, and every source stands where the level put it or at the origin.
#include "FuzzSupport.h"

#include "race/MissionInfo.h"

namespace
{

bool ListHolds(const WeightedList& list)
{
    int32_t next = 0;
    for (const WeightedName& entry : list) {
        if (entry.low != next || entry.high < entry.low)
            return false;
        next = entry.high;
    }
    for (int32_t r = 0; r < 100; ++r) {
        const WeightedName* pick = PickWeighted(list, r);
        if (pick ? !(pick->low <= r && r < pick->high) : r < next)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    const VECTOR3 bridge(10.0f, 20.0f, 3.0f);
    const MissionInfo info =
        ParseMissionInfo(reinterpret_cast<const char*>(data), size, {{"bridge", bridge}}, "Data\\Levels\\fuzz");
    FUZZ_CHECK(info.records.size() <= size);
    for (const MissionRecord& record : info.records)
        FUZZ_CHECK(ListHolds(record.enemyTypes) && ListHolds(record.secondList));
    FUZZ_CHECK(info.hasSources || info.sources.empty());
    for (const auto& [key, sources] : info.sources)
        for (const SourceRecord& source : sources) {
            FUZZ_CHECK(ListHolds(source.choices));
            FUZZ_CHECK(source.position == bridge || source.position == VECTOR3(0.0f, 0.0f, 0.0f));
        }
    return 0;
}
