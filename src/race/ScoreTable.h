#pragma once
// The record tables: six tables of seven best round times, and the file
// "Data\scores.dat" they are written to. The file has no header and no
// counts: for each table t from 0 to 5, for each of its records in order,
//   i32 t, i32 length + name bytes, i32 minutes, i32 seconds, i32 hundredths
// all little-endian, the whole file scrambled. The game only writes it;
// ParseScoreFile reads it back for tools and tests.
#include <cstdint>
#include <string>
#include <vector>

class CPFileReader;
class CPFileWriter;

struct ScoreRecord
{
    std::string name;
    int32_t minutes = 999;
    int32_t seconds = 0;
    int32_t hundredths = 0;

    bool operator==(const ScoreRecord&) const = default;
};

// Records order by time alone (minutes, seconds, hundredths); smaller is better.
bool IsFasterThan(const ScoreRecord& a, const ScoreRecord& b);

using ScoreTable = std::vector<ScoreRecord>;
constexpr int kScoreTableCount = 6;  // numbered 1..6 by the scripts
constexpr int kScoreTableSize = 7;

// Six tables of seven records with no name and the time 999:00:00.
std::vector<ScoreTable> MakeEmptyScoreTables();

// Ranks a record into a table: a table of at most six records takes it at
// its end; a full one is sorted, takes it before the first slower record
// (after the records of equal time) and drops the record pushed to the
// eighth place. True when the record entered the table.
bool RankScoreRecord(ScoreTable& table, const ScoreRecord& record);

// A time in seconds as minutes, seconds and hundredths, each truncated
// toward zero. Times are clamped to +-1,000,000 s; NaN gives zeros.
struct RaceTimeParts
{
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t hundredths = 0;
};
RaceTimeParts SplitRaceTime(float seconds);
// The record of a name and a time in seconds.
ScoreRecord MakeScoreRecord(const std::string& name, float seconds);

// Appends the tables in the file's layout (the writer scrambles when saving).
void WriteScoreFile(CPFileWriter& writer, const std::vector<ScoreTable>& tables);
// Reads the unscrambled bytes of a score file into tables (six of them).
// False, with tables emptied, when the bytes are not such a file: a table
// number outside 0..5 or going backwards, a length past the end, bytes left
// over.
bool ParseScoreFile(CPFileReader& reader, std::vector<ScoreTable>& tables);
