// The game-data record: its starting values, the text table, the profile
// and difficulty files, the mission information, the race bookkeeping and
// the bonus list.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "GameDataFixture.h"
#include "race/GhostFrame.h"

namespace
{

CarSetup MakeSetup(std::vector<std::string> names, int32_t count)
{
    // names in CarSetup order without the count: w1 w2 w3 eq1 eq2 bumper engine armor super mine
    names.resize(10);
    return CarSetup{names[0], names[1], names[2], names[3], names[4], names[5],
                    names[6], names[7], names[8], count,    names[9]};
}

} // namespace

TEST_F(GameDataTest, StartsWithEveryFieldAtItsStartingValue)
{
    const CPGameData& d = *m_data;
    EXPECT_EQ(GetGameData(), m_data.get());
    EXPECT_EQ(d.GetTransportCount(), 0);
    EXPECT_EQ(d.GetBonusCount(), 0u);
    ASSERT_EQ(d.GetScoreTables().size(), 6u);
    for (const ScoreTable& table : d.GetScoreTables()) {
        ASSERT_EQ(table.size(), 7u);
        for (const ScoreRecord& r : table)
            EXPECT_EQ(r, (ScoreRecord{"", 999, 0, 0}));
    }
    EXPECT_EQ(d.GetShop().weapons.GetCount() + d.GetShop().engines.GetCount(), 0u);
    EXPECT_EQ(d.GetCurrentSetup(), CarSetup());
    EXPECT_EQ(d.GetCommittedSetup(), CarSetup());
    EXPECT_EQ(d.GetMoney(), 0.0f);
    EXPECT_TRUE(d.GetMissionRecords().empty());
    EXPECT_TRUE(d.GetSources().empty());
    EXPECT_EQ(d.GetStringCount(), 0u);
    EXPECT_EQ(d.GetCurrentMission(), 1);
    EXPECT_TRUE(d.GetPresetSetups().empty());
    EXPECT_EQ(d.GetCoefficients(), (DifficultyCoefficients{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(d.GetKills(), 0);
    EXPECT_FALSE(d.IsHardMode());
    EXPECT_EQ(d.GetCurrentSlot(), -1);
    EXPECT_EQ(d.GetRacesPassed(), 1);
    EXPECT_EQ(d.GetCurrentRound(), 1);
    EXPECT_EQ(d.GetRoundTimes(), std::vector<float>(20, 0.0f));
    EXPECT_EQ(d.GetRoundMarker(), -1);
    EXPECT_EQ(d.GetPlayerName(), "");
    EXPECT_EQ(d.GetProfileName(), "");
    EXPECT_TRUE(m_data->GetAIPositions().empty());
    EXPECT_TRUE(m_data->GetRacerTimes().empty());
    EXPECT_EQ(d.GetRoundsNumber(), 3);
    EXPECT_EQ(d.GetPlayerType(), 0);
    EXPECT_EQ(d.GetRoundTime(), 0.0f);
    EXPECT_EQ(d.GetTotalRaceTime(), 0.0f);
    EXPECT_EQ(d.GetMaxAbilityCount(), 0);
    EXPECT_EQ(d.GetMana(), 0);
    EXPECT_FALSE(d.IsLevelStarted());
    for (int i = 0; i < 15; ++i) {
        const LevelRecord* r = d.GetLevelRecord(i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->bestTime, 0.0f);
        EXPECT_EQ(r->recordState, 4);
        EXPECT_EQ(r->ghostCar, "");
        EXPECT_TRUE(r->ghostFrames.empty());
    }
    EXPECT_EQ(d.GetLevelRecord(-1), nullptr);
    EXPECT_EQ(d.GetLevelRecord(15), nullptr);
    EXPECT_EQ(d.GetPoints(), 0);
    EXPECT_FALSE(d.IsSingleRace());
    EXPECT_FALSE(d.IsTimeAttack());

    m_data.reset();
    EXPECT_EQ(GetGameData(), nullptr);
}

TEST_F(GameDataTest, TextTableKeepsTheLastTextOfAKeyAndAddsMissingKeys)
{
    m_data->SetKills(7);
    m_data->GetLevelRecord(2)->bestTime = 61.0f;
    m_data->GetLevelRecord(2)->ghostFrames.resize(3);
    WriteText("Data/strings.txt", "// titles\r\ntitle1~Desert run\r\ntwice~first\r\ntwice~second\r\nbare\r\n"
                                  "quoted~\"a ~ b\"\r\n");
    m_data->LoadStrings();

    EXPECT_EQ(m_data->GetString("title1"), "Desert run");
    EXPECT_EQ(m_data->GetString("twice"), "second");
    EXPECT_EQ(m_data->GetString("bare"), "");
    EXPECT_EQ(m_data->GetString("quoted"), "a ~ b");
    const size_t count = m_data->GetStringCount();
    EXPECT_EQ(m_data->GetString("absent"), "");
    EXPECT_EQ(m_data->GetStringCount(), count) << "nothing is kept of a missing key";
    // Loading the strings starts every level record afresh, frames included.
    EXPECT_EQ(m_data->GetKills(), 0);
    EXPECT_EQ(m_data->GetLevelRecord(2)->bestTime, 0.0f);
    EXPECT_TRUE(m_data->GetLevelRecord(2)->ghostFrames.empty());

    // Without the file the table stays, and the log names the file.
    std::filesystem::remove("Data/strings.txt");
    m_data->LoadStrings();
    EXPECT_EQ(m_data->GetString("title1"), "Desert run");
    EXPECT_NE(m_reports.find("strings.txt"), std::string::npos);
}

TEST_F(GameDataTest, PlayerFileFillsTheEditedAndTheCommittedSetup)
{
    struct Case
    {
        const char* text;
        CarSetup expected;
        bool reported;
    };
    const Case cases[] = {
        {"none\nmgun\nnone\nmine1\narmor1\nbumper1\nengine1\nsuper1\n2\neq1\neq2\n",
         MakeSetup({"", "mgun", "", "eq1", "eq2", "bumper1", "engine1", "armor1", "super1", "mine1"}, 2), false},
        // Comments and blank lines are no lines of the file.
        {"// start\r\nmgun\r\n\r\nnone\r\nnone\r\nnone\r\nnone\r\nnone\r\nnone\r\nnone\r\n0\r\nnone\r\nnone",
         MakeSetup({"mgun"}, 0), false},
        {"mgun\nlgun\n", MakeSetup({"mgun", "lgun"}, 0), true},
        {"none\nnone\nnone\nnone\nnone\nnone\nnone\nbomb\n-4\nnone\nnone\n", MakeSetup({"", "", "", "", "", "", "", "",
                                                                                      "bomb"}, 0), true},
        {"", CarSetup(), true},
    };
    for (const Case& c : cases) {
        m_reports.clear();
        WriteText("DATA/player.dat", c.text);
        m_data->CopyCarSetup(MakeSetup({"old"}, 1));
        m_data->InitPlayer();
        EXPECT_EQ(m_data->GetCurrentSetup(), c.expected) << c.text;
        EXPECT_EQ(m_data->GetCommittedSetup(), c.expected) << c.text;
        EXPECT_EQ(m_reports.find("player.dat") != std::string::npos, c.reported) << c.text << m_reports;
    }

    // The project's own writer gives a file that reads back the same.
    const CarSetup full = MakeSetup({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 3);
    WriteText("DATA/player.dat", FormatPlayerFile(full));
    m_data->InitPlayer();
    EXPECT_EQ(m_data->GetCommittedSetup(), full);

    std::filesystem::remove("DATA/player.dat");
    m_data->InitPlayer();
    EXPECT_EQ(m_data->GetCurrentSetup(), CarSetup());
    EXPECT_EQ(m_data->GetCommittedSetup(), CarSetup());
}

TEST_F(GameDataTest, CoefficientsComeFromTheFileUnlessHardModeOnAHigherDifficulty)
{
    WriteText("DATA/coeff.dat", "1.0\n0.5\n2.0\n1.5\n");
    cam_speed = 0;
    m_data->SetHardMode(true);
    m_data->LoadCoefficients();
    EXPECT_EQ(m_data->GetReserveCoefficient(), 1.0f);
    EXPECT_EQ(m_data->GetDamageCoefficient(), 0.5f);
    EXPECT_EQ(m_data->GetBonusCoefficient(), 2.0f);
    EXPECT_EQ(m_data->GetTimeCoefficient(), 1.5f);

    // Difficulty 2 in hard mode: all 1.0 and the file is not read.
    WriteText("DATA/coeff.dat", "3\n3\n3\n3\n");
    cam_speed = 2;
    m_data->LoadCoefficients();
    EXPECT_EQ(m_data->GetCoefficients(), (DifficultyCoefficients{1.0f, 1.0f, 1.0f, 1.0f}));
    m_data->SetHardMode(false);
    m_data->LoadCoefficients();
    EXPECT_EQ(m_data->GetCoefficients(), (DifficultyCoefficients{3.0f, 3.0f, 3.0f, 3.0f}));

    // A short or non-finite file, or none, changes nothing and is reported.
    for (const char* bad : std::initializer_list<const char*>{"1\n2\n3\n", "1\nnan\n1\n1\n", "1\n1\n1e39\n1\n", nullptr}) {
        m_reports.clear();
        if (bad)
            WriteText("DATA/coeff.dat", bad);
        else
            std::filesystem::remove("DATA/coeff.dat");
        m_data->LoadCoefficients();
        EXPECT_EQ(m_data->GetCoefficients(), (DifficultyCoefficients{3.0f, 3.0f, 3.0f, 3.0f})) << bad;
        EXPECT_NE(m_reports.find("coeff.dat"), std::string::npos) << bad;
    }
}

TEST_F(GameDataTest, MissionFileGivesRecordsWithWeightedListsAndSources)
{
    WriteText("Data/Levels/mission1.txt", "12.5 1 2 3 A,30;B,70 40 x,50;y,50\n"
                                          "20 4 5 6 C,100 10 z,100\n"
                                          "sources\n"
                                          "src_bridge 1 1 2.5 A,60;B,40\n"
                                          "src_hill 1 0 1 C,100\n"
                                          "src_gone 2 1 0 A,100\n");
    const SourcePositions level{{"src_bridge", VECTOR3(10, 20, 3)}, {"src_hill", VECTOR3(-5, 7, 0)}};
    m_data->LoadMissionInfo("mission1.txt", level);

    const auto& records = m_data->GetMissionRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].value, 12.5f);
    EXPECT_EQ(records[0].count1, 1);
    EXPECT_EQ(records[0].count2, 2);
    EXPECT_EQ(records[0].count3, 3);
    EXPECT_EQ(records[0].enemyTypes, (WeightedList{{"A", 0, 30}, {"B", 30, 100}}));
    EXPECT_EQ(records[0].extra, 40);
    EXPECT_EQ(records[0].secondList, (WeightedList{{"x", 0, 50}, {"y", 50, 100}}));
    EXPECT_EQ(PickWeightedName(records[0].enemyTypes, 29), "A");
    EXPECT_EQ(PickWeightedName(records[0].enemyTypes, 30), "B");
    EXPECT_EQ(PickWeightedName(records[0].enemyTypes, 100), "");

    const auto* one = m_data->FindSources("1");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->size(), 2u);
    EXPECT_EQ((*one)[0].position, VECTOR3(10, 20, 3));
    EXPECT_TRUE((*one)[0].active);
    EXPECT_EQ((*one)[0].value, 2.5f);
    EXPECT_EQ((*one)[0].choices, (WeightedList{{"A", 0, 60}, {"B", 60, 100}}));
    EXPECT_FALSE((*one)[1].active);
    // A source the level does not have stands at the origin, reported.
    const auto* two = m_data->FindSources("2");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ((*two)[0].position, VECTOR3(0, 0, 0));
    EXPECT_NE(m_reports.find("src_gone"), std::string::npos);

    // Without a "sources" line the sources stay; short lines read as 0 and are reported.
    m_reports.clear();
    WriteText("Data/Levels/mission2.txt", "5 1\n");
    m_data->LoadMissionInfo("mission2.txt");
    ASSERT_EQ(m_data->GetMissionRecords().size(), 1u);
    EXPECT_EQ(m_data->GetMissionRecords()[0].value, 5.0f);
    EXPECT_EQ(m_data->GetMissionRecords()[0].count1, 1);
    EXPECT_TRUE(m_data->GetMissionRecords()[0].enemyTypes.empty());
    EXPECT_NE(m_data->FindSources("1"), nullptr);
    EXPECT_NE(m_reports.find("mission2.txt line 1"), std::string::npos) << m_reports;

    // A missing file or a name outside the level folder empties the records only.
    for (const char* name : {"absent.txt", "../../etc/passwd", ""}) {
        m_reports.clear();
        m_data->LoadMissionInfo(name);
        EXPECT_TRUE(m_data->GetMissionRecords().empty()) << name;
        EXPECT_NE(m_data->FindSources("1"), nullptr) << name;
        EXPECT_FALSE(m_reports.empty()) << name;
    }
}

TEST(WeightedList, MendsNegativeWeightsAndStopsTheSumAtTheLimit)
{
    int problems = 0;
    EXPECT_EQ(ParseWeightedList("a,-5;b,10;c", &problems), (WeightedList{{"a", 0, 0}, {"b", 0, 10}, {"c", 10, 10}}));
    EXPECT_EQ(problems, 1);
    const WeightedList big = ParseWeightedList("a,2000000000;b,2000000000;c,5");
    ASSERT_EQ(big.size(), 3u);
    EXPECT_EQ(big[1].high, INT32_MAX);
    EXPECT_EQ(big[2].low, INT32_MAX);
    EXPECT_EQ(big[2].high, INT32_MAX);
}

TEST_F(GameDataTest, ClearResetsTheRaceBookkeepingOnly)
{
    m_data->SetCurrentRound(3);
    m_data->StoreRoundTime(42.0f);
    m_data->SetRoundMarker(17);
    m_data->GetAIPositions()["0"] = VECTOR2(1, 2);
    m_data->GetRacerTimes()["subaru10"].round = 2;
    CPGameObject bonus("bonus");
    m_data->AddBonus(&bonus, 1);
    m_data->SetPoints(12);
    m_data->SetKills(4);
    m_data->SetTotalRaceTime(9.0f);

    m_data->Clear();
    EXPECT_EQ(m_data->GetCurrentRound(), 1);
    EXPECT_EQ(m_data->GetRoundTimes(), std::vector<float>(20, 0.0f));
    EXPECT_EQ(m_data->GetRoundMarker(), -1);
    EXPECT_TRUE(m_data->GetAIPositions().empty());
    EXPECT_TRUE(m_data->GetRacerTimes().empty());
    EXPECT_EQ(m_data->GetBonusCount(), 0u);
    EXPECT_EQ(bonus.GetRefCount(), 0);
    EXPECT_EQ(m_data->GetPoints(), 12);
    EXPECT_EQ(m_data->GetKills(), 4);
    EXPECT_EQ(m_data->GetTotalRaceTime(), 9.0f);
}

TEST_F(GameDataTest, RoundTimeStoreSetsTheCurrentRoundOrAppends)
{
    m_data->SetCurrentRound(2);
    m_data->StoreRoundTime(30.0f);
    EXPECT_EQ(m_data->GetRoundTimes()[1], 30.0f);
    EXPECT_EQ(m_data->GetCurrentRoundTime(), 30.0f);
    m_data->SetCurrentRound(22);
    m_data->StoreRoundTime(5.0f);
    ASSERT_EQ(m_data->GetRoundTimes().size(), 21u);
    EXPECT_EQ(m_data->GetRoundTimes()[20], 5.0f);
    EXPECT_EQ(m_data->GetCurrentRoundTime(), 0.0f);
    m_data->SetCurrentRound(0);
    m_data->StoreRoundTime(1.0f);
    EXPECT_EQ(m_data->GetRoundTimes().size(), 21u);
}

TEST_F(GameDataTest, BonusListHoldsAReferencePerEntryInOrder)
{
    CPGameObject a("a"), b("b"), never("never");
    m_data->AddBonus(&a, 2);
    m_data->AddBonus(&b, 5);
    m_data->AddBonus(nullptr, 9);
    EXPECT_EQ(a.GetRefCount(), 1);
    m_data->EraseBonus(&never);
    ASSERT_EQ(m_data->GetBonusCount(), 3u);
    m_data->EraseBonus(&a);
    EXPECT_EQ(a.GetRefCount(), 0);
    ASSERT_EQ(m_data->GetBonusCount(), 2u);
    EXPECT_EQ(m_data->GetBonusList().front().object.Get(), &b);
    EXPECT_EQ(m_data->GetBonusList().front().number, 5);
    m_data.reset(); // the destructor lets go of every object
    EXPECT_EQ(b.GetRefCount(), 0);
}

// The list keeps at most kMaxBonusEntries; an object's entries are erased
// first to last (found through the index), and the rest keep their order.
TEST_F(GameDataTest, TheBonusListIsBoundedAndErasesAnObjectsEntriesInOrder)
{
    CPGameObject a("a"), b("b");
    auto gone = std::make_unique<CPGameObject>("gone");
    auto order = [this] {
        std::string text;
        for (const BonusEntry& entry : m_data->GetBonusList())
            text += (entry.object.Get() ? entry.object.Get()->GetName() : std::string("-")) +
                    std::to_string(entry.number) + " ";
        return text;
    };
    ASSERT_TRUE(m_data->AddBonus(&a, 1));
    ASSERT_TRUE(m_data->AddBonus(&b, 2));
    ASSERT_TRUE(m_data->AddBonus(&a, 3));
    ASSERT_TRUE(m_data->AddBonus(gone.get(), 4));
    ASSERT_TRUE(m_data->AddBonus(nullptr, 5));
    ASSERT_TRUE(m_data->AddBonus(&a, 6));
    gone.reset();
    EXPECT_EQ(order(), "a1 b2 a3 -4 -5 a6 ");
    m_data->EraseBonus(&a);
    EXPECT_EQ(order(), "b2 a3 -4 -5 a6 ");
    m_data->EraseBonus(&a);
    EXPECT_EQ(order(), "b2 -4 -5 a6 ");
    // Null takes the first entry whose object is null or gone.
    m_data->EraseBonus(nullptr);
    EXPECT_EQ(order(), "b2 -5 a6 ");
    m_data->EraseBonus(nullptr);
    m_data->EraseBonus(nullptr);
    EXPECT_EQ(order(), "b2 a6 ");
    m_data->EraseBonus(&a);
    m_data->EraseBonus(&a);
    EXPECT_EQ(order(), "b2 ");
    EXPECT_EQ(a.GetRefCount(), 0);

    while (m_data->GetBonusCount() < CPGameData::kMaxBonusEntries)
        ASSERT_TRUE(m_data->AddBonus(&a, 7));
    EXPECT_FALSE(m_data->AddBonus(&b, 8));
    EXPECT_FALSE(m_data->AddBonus(nullptr, 8));
    EXPECT_EQ(m_data->GetBonusCount(), CPGameData::kMaxBonusEntries);
    EXPECT_EQ(b.GetRefCount(), 1);
    m_data->EraseBonus(&b);
    EXPECT_TRUE(m_data->AddBonus(&b, 9));
    EXPECT_EQ(m_data->GetBonusList().back().number, 9);
    m_data->ClearBonuses();
    EXPECT_EQ(a.GetRefCount(), 0);
    EXPECT_TRUE(m_data->AddBonus(&a, 10));
    m_data->EraseBonus(&a);
    EXPECT_EQ(m_data->GetBonusCount(), 0u);
}

// A name in the player file longer than a profile keeps leaves its slot
// empty, with a line; one of the longest length is kept.
TEST_F(GameDataTest, APlayerFileNameLongerThanAProfileKeepsLeavesItsSlotEmpty)
{
    const std::string longest(kMaxProfileNameLength, 'g');
    const std::string text =
        longest + "\r\n" + longest + "x\r\nnone\r\nmine\r\narmor\r\nbumper\r\nengine\r\nsuper\r\n2\r\ne1\r\ne2\r\n";
    const CarSetup setup = ParsePlayerFile(text.data(), text.size(), "DATA\\player.dat");
    EXPECT_EQ(setup.weapon1, longest);
    EXPECT_EQ(setup.weapon2, "");
    EXPECT_EQ(setup.mine, "mine");
    EXPECT_EQ(setup.equipment2, "e2");
    EXPECT_NE(m_reports.find("line 2: a name of 65 characters is longer than the 64 a profile keeps"), std::string::npos)
        << m_reports;
}

TEST_F(GameDataTest, SetupCopiesAreSeparateUntilCommitted)
{
    const CarSetup setup = MakeSetup({"mgun", "", "", "eq"}, 1);
    m_data->CopyCarSetup(setup);
    EXPECT_EQ(m_data->GetCurrentSetup(), setup);
    EXPECT_EQ(m_data->GetCommittedSetup(), CarSetup());
    m_data->CopyCarSetup(m_data->GetCurrentSetup());
    m_data->CommitPlayerRecord();
    EXPECT_EQ(m_data->GetCommittedSetup(), setup);
}

TEST(GhostFrame, EncodesEveryFieldAtItsOffsetAndBackBitForBit)
{
    GhostFrame frame;
    frame.position = VECTOR3(1.0f, 2.0f, 3.0f);
    frame.orientation = QUATERNION(0.25f, 0.5f, 0.75f, 1.0f);
    frame.partFlag = 1;
    frame.unused = {0xAA, 0xBB, 0xCC};
    frame.partOrientation = QUATERNION(-1.0f, -2.0f, -3.0f, -4.0f);
    frame.car2Orientation = QUATERNION(5.0f, 6.0f, 7.0f, 8.0f);
    frame.time = 12.5f;
    const GhostFrame::Bytes bytes = frame.Encode();
    static_assert(GhostFrame::kSize == 68);

    auto floatAt = [&](size_t offset) {
        float f;
        std::memcpy(&f, bytes.data() + offset, 4);
        return f;
    };
    const float expected[] = {1, 2, 3, 0.25f, 0.5f, 0.75f, 1};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(floatAt(4 * i), expected[i]) << i;
    EXPECT_EQ(bytes[28], 1);
    EXPECT_EQ(bytes[29], 0xAA);
    EXPECT_EQ(bytes[31], 0xCC);
    EXPECT_EQ(floatAt(32), -1.0f);
    EXPECT_EQ(floatAt(44), -4.0f);
    EXPECT_EQ(floatAt(48), 5.0f);
    EXPECT_EQ(floatAt(60), 8.0f);
    EXPECT_EQ(floatAt(64), 12.5f);
    // Little-endian on disk: 12.5f is 0x41480000.
    EXPECT_EQ(bytes[67], 0x41);
    EXPECT_EQ(bytes[66], 0x48);

    // Any 68 bytes decode and encode back to themselves (a NaN included).
    GhostFrame::Bytes odd;
    for (size_t i = 0; i < odd.size(); ++i)
        odd[i] = static_cast<uint8_t>(0xFF - 3 * i);
    EXPECT_EQ(GhostFrame::Decode(odd.data()).Encode(), odd);
}
