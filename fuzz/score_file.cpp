// Fuzz target: the score file's reader (the game writes "Data\scores.dat";
// tools read it back). Accepted bytes give six tables whose records write
// out and read back the same; refused bytes leave no tables.
#include "FuzzSupport.h"

#include <vector>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "race/ScoreTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPFileReader reader("Data\\scores.dat");
    reader.LoadFromMemory(data, size);
    std::vector<ScoreTable> tables(2);
    if (!ParseScoreFile(reader, tables)) {
        FUZZ_CHECK(tables.empty());
        return 0;
    }
    FUZZ_CHECK(tables.size() == size_t(kScoreTableCount));
    size_t records = 0;
    for (const ScoreTable& table : tables)
        records += table.size();
    FUZZ_CHECK(records * 20 <= size); // every record takes at least 20 bytes

    CPFileWriter writer("Data\\scores.dat", true);
    WriteScoreFile(writer, tables);
    FUZZ_CHECK(writer.GetBytes().size() <= size);
    CPFileReader again("Data\\scores.dat");
    again.LoadFromMemory(writer.GetBytes().data(), writer.GetBytes().size());
    std::vector<ScoreTable> back;
    FUZZ_CHECK(ParseScoreFile(again, back) && back == tables);

    // Ranking into a table read from a file keeps it at seven or fewer.
    ScoreTable table = tables[0];
    if (table.size() <= size_t(kScoreTableSize)) {
        RankScoreRecord(table, ScoreRecord{"fuzz", 0, 0, 0});
        FUZZ_CHECK(table.size() <= size_t(kScoreTableSize));
    }
    return 0;
}
