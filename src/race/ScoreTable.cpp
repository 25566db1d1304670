#include "race/ScoreTable.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "platform/system/NumberCast.h"

bool IsFasterThan(const ScoreRecord& a, const ScoreRecord& b)
{
    return std::tie(a.minutes, a.seconds, a.hundredths) < std::tie(b.minutes, b.seconds, b.hundredths);
}

std::vector<ScoreTable> MakeEmptyScoreTables()
{
    return std::vector<ScoreTable>(kScoreTableCount, ScoreTable(kScoreTableSize));
}

bool RankScoreRecord(ScoreTable& table, const ScoreRecord& record)
{
    if (table.size() < kScoreTableSize) {
        table.push_back(record);
        return true;
    }
    // Stable, so records of equal time keep the order they entered in.
    std::stable_sort(table.begin(), table.end(), IsFasterThan);
    auto slower = std::upper_bound(table.begin(), table.end(), record, IsFasterThan);
    if (slower == table.end())
        return false;
    table.insert(slower, record);
    table.erase(table.begin() + kScoreTableSize);
    return true;
}

RaceTimeParts SplitRaceTime(float seconds)
{
    // Far beyond any race, and within it the single-precision minutes
    // never round past a whole minute.
    constexpr float kLongest = 1.0e6f;
    seconds = std::clamp(seconds, -kLongest, kLongest);
    RaceTimeParts parts;
    const float whole = std::trunc(seconds);
    const int32_t wholeSeconds = ClampToInt32(whole);
    parts.hundredths = ClampToInt32((seconds - whole) * 100.0f);
    if (wholeSeconds >= 60) {
        parts.minutes = ClampToInt32(static_cast<float>(wholeSeconds) * 0.016666668f);
        parts.seconds = static_cast<int32_t>(int64_t(wholeSeconds) - int64_t(parts.minutes) * 60);
    } else {
        parts.seconds = wholeSeconds;
    }
    return parts;
}

ScoreRecord MakeScoreRecord(const std::string& name, float seconds)
{
    const RaceTimeParts parts = SplitRaceTime(seconds);
    return ScoreRecord{name, parts.minutes, parts.seconds, parts.hundredths};
}

void WriteScoreFile(CPFileWriter& writer, const std::vector<ScoreTable>& tables)
{
    for (size_t t = 0; t < tables.size(); ++t) {
        for (const ScoreRecord& record : tables[t]) {
            writer.WriteInt(static_cast<int32_t>(t));
            writer.WriteString(record.name);
            writer.WriteInt(record.minutes);
            writer.WriteInt(record.seconds);
            writer.WriteInt(record.hundredths);
        }
    }
}

bool ParseScoreFile(CPFileReader& reader, std::vector<ScoreTable>& tables)
{
    std::vector<ScoreTable> read(kScoreTableCount);
    int32_t previous = 0;
    while (!reader.IsAtEnd() && !reader.HasOverrun()) {
        const int32_t t = reader.ReadInt();
        ScoreRecord record;
        record.name = reader.ReadString();
        record.minutes = reader.ReadInt();
        record.seconds = reader.ReadInt();
        record.hundredths = reader.ReadInt();
        if (reader.HasOverrun() || t < previous || t >= kScoreTableCount) {
            tables.clear();
            return false;
        }
        previous = t;
        read[t].push_back(std::move(record));
    }
    if (reader.HasOverrun()) {
        tables.clear();
        return false;
    }
    tables = std::move(read);
    return true;
}
