#include "race/MissionInfo.h"

#include <algorithm>

#include "core/MessageLog.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"
#include "race/TextNumbers.h"

namespace
{

constexpr size_t kMissionFields = 7;
constexpr size_t kSourceFields = 5;

const std::string& Field(const std::vector<std::string>& fields, size_t index)
{
    static const std::string empty;
    return index < fields.size() ? fields[index] : empty;
}

} // namespace

WeightedList ParseWeightedList(const std::string& token, int* problems)
{
    WeightedList list;
    int64_t sum = 0;
    for (const std::string& piece : SplitTokens(token, ";", true)) {
        CPTokenizer parts(piece, ",");
        WeightedName entry;
        std::string weightText;
        parts.NextToken(entry.name);
        parts.NextToken(weightText);
        int64_t weight = TextToInt(weightText);
        if (weight < 0) {
            weight = 0;
            if (problems)
                ++*problems;
        }
        entry.low = static_cast<int32_t>(sum);
        sum = std::min<int64_t>(sum + weight, INT32_MAX);
        entry.high = static_cast<int32_t>(sum);
        list.push_back(std::move(entry));
    }
    return list;
}

const WeightedName* PickWeighted(const WeightedList& list, int32_t r)
{
    for (const WeightedName& entry : list)
        if (entry.low <= r && r < entry.high)
            return &entry;
    return nullptr;
}

std::string PickWeightedName(const WeightedList& list, int32_t r)
{
    const WeightedName* entry = PickWeighted(list, r);
    return entry ? entry->name : std::string();
}

MissionInfo ParseMissionInfo(const char* text, size_t size, const SourcePositions& levelSources,
                             const std::string& fileName)
{
    MissionInfo info;
    SourcePositions positions = levelSources;
    CPMessageLog* log = GetMessageLog();
    for (const NumberedTextLine& line : ReadNumberedTextLines(text, size)) {
        if (!info.hasSources && line.text == "sources") {
            info.hasSources = true;
            continue;
        }
        const std::vector<std::string> fields = SplitTokens(line.text, " ", true);
        int badWeights = 0;
        if (!info.hasSources) {
            if (fields.size() < kMissionFields)
                log->Print(0, "Mission: %s line %d: %zu of the %zu fields; the missing ones read as 0 or empty\n",
                           fileName.c_str(), line.number, fields.size(), kMissionFields);
            MissionRecord record;
            record.value = TextToFloat(Field(fields, 0));
            record.count1 = TextToInt(Field(fields, 1));
            record.count2 = TextToInt(Field(fields, 2));
            record.count3 = TextToInt(Field(fields, 3));
            record.enemyTypes = ParseWeightedList(Field(fields, 4), &badWeights);
            record.extra = TextToInt(Field(fields, 5));
            record.secondList = ParseWeightedList(Field(fields, 6), &badWeights);
            info.records.push_back(std::move(record));
        } else {
            if (fields.size() < kSourceFields)
                log->Print(0, "Mission: %s line %d: %zu of the %zu fields; the missing ones read as 0 or empty\n",
                           fileName.c_str(), line.number, fields.size(), kSourceFields);
            const std::string& sourceName = Field(fields, 0);
            SourceRecord record;
            auto known = positions.find(sourceName);
            if (known == positions.end()) {
                log->Print(0, "Mission: %s line %d: the level has no source \"%s\"; it stands at (0, 0, 0)\n",
                           fileName.c_str(), line.number, sourceName.c_str());
                known = positions.emplace(sourceName, VECTOR3(0.0f, 0.0f, 0.0f)).first;
            }
            record.position = known->second;
            record.active = Field(fields, 2) != "0";
            record.value = TextToFloat(Field(fields, 3));
            record.choices = ParseWeightedList(Field(fields, 4), &badWeights);
            info.sources[Field(fields, 1)].push_back(std::move(record));
        }
        if (badWeights > 0)
            log->Print(0, "Mission: %s line %d: %d negative weight(s) count as 0\n", fileName.c_str(), line.number,
                       badWeights);
    }
    return info;
}
