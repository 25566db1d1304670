// Score tables: ranking, the time split, the player's record and the
// scrambled file "Data\scores.dat".
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "GameDataFixture.h"
#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "core/Scramble.h"
#include "race/ScoreTable.h"
#include "scene/ByteBuilder.h"

using scene_test::ByteBuilder;

namespace
{

ScoreTable Minute(std::initializer_list<int> hundredths, const char* name = "old")
{
    ScoreTable table;
    for (int h : hundredths)
        table.push_back({name, 1, 0, h});
    return table;
}

} // namespace

TEST(ScoreRanking, FullTableTakesABetterRecordAfterItsEqualsAndDropsTheEighth)
{
    ScoreTable table = Minute({6, 0, 3, 1, 5, 2, 4});
    EXPECT_TRUE(RankScoreRecord(table, {"new", 1, 0, 3}));
    const ScoreTable expected = {{"old", 1, 0, 0}, {"old", 1, 0, 1}, {"old", 1, 0, 2}, {"old", 1, 0, 3},
                                 {"new", 1, 0, 3}, {"old", 1, 0, 4}, {"old", 1, 0, 5}};
    EXPECT_EQ(table, expected);

    EXPECT_FALSE(RankScoreRecord(table, {"slow", 1, 0, 7}));
    EXPECT_FALSE(RankScoreRecord(table, {"tie", 1, 0, 5})); // equal to the last is not better
    EXPECT_EQ(table, expected);

    EXPECT_TRUE(RankScoreRecord(table, {"best", 0, 59, 99}));
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table.front().name, "best");
    EXPECT_EQ(table.back(), (ScoreRecord{"old", 1, 0, 4}));

    // Minutes weigh before seconds, seconds before hundredths.
    EXPECT_TRUE(IsFasterThan({"", 0, 59, 99}, {"", 1, 0, 0}));
    EXPECT_TRUE(IsFasterThan({"", 1, 1, 99}, {"", 1, 2, 0}));
    EXPECT_FALSE(IsFasterThan({"a", 1, 2, 3}, {"b", 1, 2, 3}));

    // A table that is not full takes any record at its end, unsorted.
    ScoreTable part = Minute({5, 1});
    EXPECT_TRUE(RankScoreRecord(part, {"slow", 9, 0, 0}));
    EXPECT_EQ(part.back().name, "slow");
}

TEST(RaceTimes, SplitIntoMinutesSecondsAndHundredths)
{
    struct Case
    {
        float seconds;
        int32_t minutes, secs, hundredths;
    };
    const Case cases[] = {
        {75.5f, 1, 15, 50}, {59.999f, 0, 59, 99}, {60.0f, 1, 0, 0}, {0.0f, 0, 0, 0},
        {3725.25f, 62, 5, 25}, {std::nanf(""), 0, 0, 0}, {-1.5f, 0, -1, -50},
    };
    for (const Case& c : cases) {
        const RaceTimeParts p = SplitRaceTime(c.seconds);
        EXPECT_EQ(p.minutes, c.minutes) << c.seconds;
        EXPECT_EQ(p.seconds, c.secs) << c.seconds;
        EXPECT_EQ(p.hundredths, c.hundredths) << c.seconds;
    }
    // Far beyond any race the parts stay defined and in range.
    const RaceTimeParts huge = SplitRaceTime(1e30f);
    EXPECT_GT(huge.minutes, 0);
    EXPECT_GE(huge.seconds, 0);
    EXPECT_LT(huge.seconds, 60);
}

TEST_F(GameDataTest, PlayerRecordIsTheBestOfTheRaceRoundsInItsTable)
{
    m_data->ResetProgress("Ann");
    const float times[] = {80.0f, 70.5f, 65.25f, 50.0f};
    for (int round = 1; round <= 4; ++round) {
        m_data->SetCurrentRound(round);
        m_data->StoreRoundTime(times[round - 1]);
    }
    m_data->SetRoundsNumber(3);
    EXPECT_EQ(m_data->MakePlayerRecord(), (ScoreRecord{"Ann", 1, 5, 25}));
    m_data->SetRoundsNumber(4);
    EXPECT_EQ(m_data->MakePlayerRecord(), (ScoreRecord{"Ann", 0, 50, 0}));
    // Past the stored rounds only those count: a round never driven holds 0
    // and is no record.
    m_data->SetRoundsNumber(1000);
    EXPECT_EQ(m_data->MakePlayerRecord(), (ScoreRecord{"Ann", 0, 50, 0}));
    m_data->SetRoundsNumber(4);

    EXPECT_TRUE(m_data->CheckPlayerRecords(2));
    EXPECT_EQ(m_data->GetScoreTable(2)->front(), (ScoreRecord{"Ann", 0, 50, 0}));
    EXPECT_EQ(m_data->GetScoreTable(2)->size(), 7u);
    EXPECT_EQ(m_data->GetScoreTable(1)->front(), ScoreRecord());
    for (int table : {0, 7, -1}) {
        m_reports.clear();
        EXPECT_FALSE(m_data->CheckPlayerRecords(table));
        EXPECT_EQ(m_data->GetScoreTable(table), nullptr);
        EXPECT_FALSE(m_reports.empty());
    }
}

TEST_F(GameDataTest, ARaceWithoutADrivenRoundEntersNoRecord)
{
    m_data->ResetProgress("Ann");
    m_data->SetRoundsNumber(3);
    for (int round = 1; round <= 3; ++round) {
        m_data->SetCurrentRound(round);
        m_data->StoreRoundTime(0.0f);
    }
    EXPECT_EQ(m_data->MakePlayerRecord(), ScoreRecord{"Ann"});
    EXPECT_FALSE(m_data->CheckPlayerRecords(1));
    EXPECT_EQ(m_data->GetScoreTable(1)->front(), ScoreRecord()) << "the table is as it was";
}

TEST_F(GameDataTest, ScoreFileIsTheTablesScrambled)
{
    std::filesystem::create_directories("Data");
    m_data->ResetProgress("Ann");
    m_data->StoreRoundTime(75.5f);
    m_data->SetRoundsNumber(1);
    ASSERT_TRUE(m_data->CheckPlayerRecords(6));
    ASSERT_EQ(m_data->SaveScores(), S_OK);

    ByteBuilder expected;
    for (int t = 0; t < 6; ++t) {
        for (int r = 0; r < 7; ++r) {
            const bool ann = t == 5 && r == 0;
            expected.I32(t).String(ann ? "Ann" : "").I32(ann ? 1 : 999).I32(ann ? 15 : 0).I32(ann ? 50 : 0);
        }
    }
    std::vector<uint8_t> stored = ReadFile("Data/scores.dat");
    ASSERT_EQ(stored.size(), expected.Size());
    EXPECT_NE(stored, expected.bytes);
    UnscrambleBuffer(stored);
    EXPECT_EQ(stored, expected.bytes);

    CPFileReader reader("Data\\scores.dat", true);
    ASSERT_EQ(reader.Load(), S_OK);
    std::vector<ScoreTable> tables;
    ASSERT_TRUE(ParseScoreFile(reader, tables));
    EXPECT_EQ(tables, m_data->GetScoreTables());
}

TEST(ScoreFile, ReaderRefusesWhatIsNotATableFile)
{
    auto parse = [](const ByteBuilder& b) {
        CPFileReader reader("scores");
        reader.LoadFromMemory(b.bytes.data(), b.Size());
        std::vector<ScoreTable> tables(1);
        const bool ok = ParseScoreFile(reader, tables);
        EXPECT_EQ(tables.empty(), !ok);
        return ok;
    };
    ByteBuilder good;
    good.I32(0).String("a").I32(1).I32(2).I32(3).I32(4).String("b").I32(1).I32(2).I32(3);
    EXPECT_TRUE(parse(good));
    EXPECT_TRUE(parse(ByteBuilder()));

    ByteBuilder backwards;
    backwards.I32(2).String("a").I32(1).I32(2).I32(3).I32(1).String("b").I32(1).I32(2).I32(3);
    ByteBuilder outside;
    outside.I32(6).String("a").I32(1).I32(2).I32(3);
    ByteBuilder longName;
    longName.I32(0).I32(1000).Raw("abc");
    ByteBuilder cut = good;
    cut.bytes.pop_back();
    for (const ByteBuilder* bad : {&backwards, &outside, &longName, &cut})
        EXPECT_FALSE(parse(*bad));
}
