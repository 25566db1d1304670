// Save slots: the byte layout, the round trip through the game data, the
// choice of the slot to write, damaged and cut-short slots, failed writes
// and the names a script may give.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "GameDataFixture.h"
#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "platform/system/FileIO.h"
#include "race/SaveSlot.h"
#include "scene/ByteBuilder.h"

namespace fs = std::filesystem;
using scene_test::ByteBuilder;

namespace
{

GhostFrame Frame(int i)
{
    GhostFrame f;
    f.position = VECTOR3(float(i), float(2 * i), 0.5f);
    f.orientation = QUATERNION(0, 0, 0.5f, 1);
    f.partFlag = uint8_t(i & 1);
    f.partOrientation = QUATERNION(0, 0, 0, float(i));
    f.car2Orientation = QUATERNION(1, 0, 0, 0);
    f.time = 0.05f * float(i);
    return f;
}

std::vector<GhostFrame> Frames(int n)
{
    std::vector<GhostFrame> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(Frame(i));
    return frames;
}

SlotTime Time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second)
{
    SlotTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

std::vector<uint8_t> Encode(const SaveSlotData& slot)
{
    CPFileWriter writer("unused");
    EncodeSaveSlot(writer, slot);
    return writer.GetBytes();
}

void WriteSlotFile(int slot, const SaveSlotData& data)
{
    fs::create_directories("DATA/Saves");
    CPFileWriter writer(SaveSlotPath(slot));
    EncodeSaveSlot(writer, data);
    ASSERT_EQ(writer.Save(), S_OK);
}

SaveSlotData Slot(const std::string& profile, SlotTime time = SlotTime())
{
    SaveSlotData slot;
    slot.profileName = profile;
    slot.playerName = "zil_130_";
    slot.time = time;
    return slot;
}

// What a load may change, to compare before and after.
struct Progress
{
    std::string profile, player;
    int32_t slot, mission, points, races;
    std::vector<uint8_t> levels;

    explicit Progress(const CPGameData& d)
        : profile(d.GetProfileName()), player(d.GetPlayerName()), slot(d.GetCurrentSlot()),
          mission(d.GetCurrentMission()), points(d.GetPoints()), races(d.GetRacesPassed())
    {
        SaveSlotData all;
        for (int i = 0; i < kSavedLevelCount; ++i)
            all.levels[size_t(i)] = *d.GetLevelRecord(i);
        levels = Encode(all);
    }
    bool operator==(const Progress&) const = default;
};

} // namespace

class SaveSlotTest : public GameDataTest
{
protected:
    // A profile with a run on two levels.
    void FillProgress(int frames)
    {
        m_data->ResetProgress("Ann");
        m_data->SetPlayerName("zil_130_");
        m_data->SetRacesPassed(3);
        m_data->SetPoints(40);
        LevelRecord* five = m_data->GetLevelRecord(4);
        five->bestTime = 71.25f;
        five->recordState = 2;
        five->ghostCar = "zil_130_";
        five->ghostFrames = Frames(frames);
        m_data->GetLevelRecord(0)->bestTime = 80.0f;
    }
    static size_t FileSize(const std::string& path) { return size_t(fs::file_size(path)); }
};

TEST_F(SaveSlotTest, EncodedSlotHasTheLayoutFieldByField)
{
    SaveSlotData slot = Slot("Ann");
    slot.time = SlotTime{2024, 5, 3, 17, 9, 30, 15, 250};
    slot.racesPassed = 3;
    slot.points = -2;
    slot.levels[0].bestTime = 61.5f;
    slot.levels[0].recordState = 7;
    slot.levels[4].ghostCar = "ghost";
    slot.levels[4].ghostFrames = Frames(2);

    ByteBuilder expected;
    expected.String("Ann").String("zil_130_");
    for (uint16_t v : {2024, 5, 3, 17, 9, 30, 15, 250})
        expected.U16(v);
    expected.I32(3).I32(-2);
    for (int level = 0; level < 12; ++level) {
        const bool first = level == 0, fifth = level == 4;
        expected.F32(first ? 61.5f : 0.0f).I32(first ? 7 : 4).I32(fifth ? 2 : 0);
        if (fifth) {
            expected.String("ghost");
            for (int i = 0; i < 2; ++i) {
                const GhostFrame f = Frame(i);
                expected.Floats({f.position.x, f.position.y, f.position.z, 0, 0, 0.5f, 1});
                expected.bytes.push_back(f.partFlag);
                expected.Zeros(3);
                expected.Floats({0, 0, 0, float(i), 1, 0, 0, 0, f.time});
            }
        }
    }
    EXPECT_EQ(Encode(slot), expected.bytes);

    CPFileReader reader("unused");
    reader.LoadFromMemory(expected.bytes.data(), expected.Size());
    SaveSlotData back;
    ASSERT_EQ(DecodeSaveSlot(reader, back), SlotState::Whole);
    EXPECT_EQ(Encode(back), expected.bytes);
}

TEST_F(SaveSlotTest, SlotWithManyFramesRoundTripsWithTheSizeOfTheLayout)
{
    FillProgress(120);
    m_data->SetCurrentMission(5);
    ASSERT_EQ(m_data->WriteSaveSlot("save4.sav"), S_OK);
    EXPECT_EQ(m_data->GetCurrentSlot(), -1); // writing a slot does not choose it

    // Header: two strings, the time, races and points; eleven 12-byte
    // blocks and the fifth level's block with its name and frames.
    const size_t header = (4 + 3) + (4 + 8) + 16 + 4 + 4;
    const size_t fifth = 4 + 4 + 4 + (4 + 8) + 120 * 68;
    EXPECT_EQ(FileSize("DATA/Saves/save4.sav"), header + 11 * 12 + fifth);

    const Progress saved(*m_data);
    m_data->ResetProgress("Other");
    m_data->SetPlayerName("bmw");
    m_data->SetCurrentMission(7);
    ASSERT_TRUE(m_data->LoadSlot("save4.sav"));
    Progress loaded(*m_data);
    EXPECT_EQ(loaded.slot, 4);
    EXPECT_EQ(loaded.mission, 1);
    loaded.slot = saved.slot;
    loaded.mission = saved.mission;
    EXPECT_EQ(loaded, saved);
    EXPECT_TRUE(m_data->GetLevelRecord(4)->ghostFrames == Frames(120));
}

TEST_F(SaveSlotTest, SaveGameWritesTheCurrentSlotOrTheFirstFreeOrTheOldest)
{
    struct Case
    {
        const char* name;
        std::vector<std::optional<SlotTime>> slots; // none: no file
        int expected;
    };
    const SlotTime t1 = Time(2023, 1, 1, 10, 0, 0), t2 = Time(2023, 1, 1, 10, 0, 1), t3 = Time(2024, 1, 1, 0, 0, 0);
    const Case cases[] = {
        {"no slots", {}, 0},
        {"a gap", {t1, t1, std::nullopt, t1}, 2},
        {"all taken, one oldest", {t3, t2, t3, t1, t2, t3}, 3},
        {"all taken, a tie", {t3, t1, t3, t1, t2, t3}, 1},
        {"all taken, slot 0 oldest", {t1, t2, t2, t2, t2, t2}, 0},
        {"oldest by second", {t2, t2, t2, t2, t2, t1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("DATA");
        for (size_t i = 0; i < c.slots.size(); ++i)
            if (c.slots[i])
                WriteSlotFile(int(i), Slot("slot" + std::to_string(i), *c.slots[i]));
        m_data->ResetProgress("Ann");
        ASSERT_EQ(m_data->SaveGame(), S_OK);
        EXPECT_EQ(m_data->GetCurrentSlot(), c.expected);
        EXPECT_EQ(m_data->GetSaves()[size_t(c.expected)], "Ann");
    }

    // Once chosen, the slot is written again; the others stay as they are.
    fs::remove_all("DATA");
    m_data->ResetProgress("Ann");
    ASSERT_EQ(m_data->SaveGame(), S_OK);
    m_data->SetPoints(9);
    ASSERT_EQ(m_data->SaveGame(), S_OK);
    EXPECT_EQ(m_data->GetCurrentSlot(), 0);
    EXPECT_FALSE(fs::exists("DATA/Saves/save1.sav"));
    m_data->SetPoints(0);
    ASSERT_TRUE(m_data->LoadSlot("save0.sav"));
    EXPECT_EQ(m_data->GetPoints(), 9);
}

TEST_F(SaveSlotTest, EmptyAndDamagedSlotsCountAsFree)
{
    const SlotTime t = Time(2023, 1, 1, 0, 0, 0);
    WriteSlotFile(0, Slot("zero", t));
    WriteSlotFile(1, Slot("one", t));
    ASSERT_EQ(m_data->DeleteSave("save1.sav"), S_OK);
    EXPECT_EQ(FileSize("DATA/Saves/save1.sav"), 0u);
    WriteFile("DATA/Saves/save2.sav", {1, 0, 0, 0}); // a length with nothing after it
    EXPECT_EQ(m_data->GetSaves(), (std::array<std::string, 6>{"zero", "", "", "", "", ""}));
    EXPECT_NE(m_reports.find("save2.sav"), std::string::npos);

    m_data->ResetProgress("Ann");
    ASSERT_EQ(m_data->SaveGame(), S_OK);
    EXPECT_EQ(m_data->GetCurrentSlot(), 1);
    EXPECT_FALSE(m_data->LoadSlot("save3.sav")); // missing
    EXPECT_EQ(m_data->GetCurrentSlot(), 1);
}

TEST_F(SaveSlotTest, EveryDamagedSlotLeavesTheProfileAsItWas)
{
    FillProgress(3);
    ASSERT_EQ(m_data->WriteSaveSlot("save2.sav"), S_OK);
    const std::vector<uint8_t> valid = ReadFile("DATA/Saves/save2.sav");

    FillProgress(1);
    m_data->SetPlayerName("bmw");
    m_data->SetPoints(5);
    m_data->SetCurrentMission(3);
    ASSERT_EQ(m_data->SaveGame(), S_OK); // takes slot 0 and makes it current
    const Progress before(*m_data);

    std::vector<std::vector<uint8_t>> damaged;
    for (size_t n = 1; n < valid.size(); ++n)
        damaged.emplace_back(valid.begin(), valid.begin() + std::ptrdiff_t(n));
    std::vector<uint8_t> trailing = valid;
    trailing.push_back(0);
    damaged.push_back(trailing);
    // The fifth level's frame count (after the header and four 12-byte
    // blocks) made larger than the file, then negative.
    const size_t count = (4 + 3) + (4 + 8) + 16 + 8 + 4 * 12 + 8;
    for (int32_t bad : {5, 1 << 30, -1}) {
        std::vector<uint8_t> bytes = valid;
        std::memcpy(bytes.data() + count, &bad, 4);
        damaged.push_back(bytes);
    }
    for (const auto& bytes : damaged) {
        WriteFile("DATA/Saves/save2.sav", bytes);
        ASSERT_FALSE(m_data->LoadSlot("save2.sav")) << bytes.size();
        ASSERT_EQ(Progress(*m_data), before) << bytes.size();
    }
    WriteFile("DATA/Saves/save2.sav", valid);
    EXPECT_TRUE(m_data->LoadSlot("save2.sav"));
}

TEST_F(SaveSlotTest, FailedSaveLeavesTheOldSlotAndTheCurrentSlot)
{
    const SlotTime t = Time(2023, 1, 1, 0, 0, 0);
    for (int i = 0; i < 6; ++i)
        WriteSlotFile(i, Slot("old" + std::to_string(i), i == 2 ? Time(2020, 1, 1, 0, 0, 0) : t));
    const std::vector<uint8_t> oldest = ReadFile("DATA/Saves/save2.sav");
    m_data->ResetProgress("Ann");

    // Every temporary name is taken by a link to a file outside.
    const std::string outside = m_root.string() + "_outside";
    std::ofstream(outside) << "outside";
    fs::create_symlink(outside, "DATA/Saves/planted.tmp");
    const TemporaryNameSource previous =
        SetTemporaryNameSource([](const std::string& real, unsigned) {
        return (fs::path(real).parent_path() / "planted.tmp").string();
    });
    EXPECT_EQ(m_data->SaveGame(), E_FAIL);
    SetTemporaryNameSource(previous);
    EXPECT_EQ(ReadFile("DATA/Saves/save2.sav"), oldest);
    EXPECT_EQ(ReadFile(outside), Text("outside"));
    EXPECT_EQ(m_data->GetCurrentSlot(), -1);
    fs::remove(outside);
    fs::remove("DATA/Saves/planted.tmp");

    // A read-only folder (permissions do not bind the super-user).
    if (::geteuid() != 0) {
        fs::permissions("DATA/Saves", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(m_data->SaveGame(), E_FAIL);
        fs::permissions("DATA/Saves", fs::perms::owner_all);
        EXPECT_EQ(ReadFile("DATA/Saves/save2.sav"), oldest);
        EXPECT_EQ(m_data->GetCurrentSlot(), -1);
    }

    // A file where the saves folder should be.
    fs::remove_all("DATA");
    WriteFile("DATA/Saves", Text("not a folder"));
    EXPECT_EQ(m_data->SaveGame(), E_FAIL);
    EXPECT_EQ(m_data->GetCurrentSlot(), -1);
    EXPECT_EQ(m_data->DeleteSave("save0.sav"), E_FAIL);
    EXPECT_EQ(ReadFile("DATA/Saves"), Text("not a folder"));
}

// Every save is put to its admission first, with the bytes it adds to the
// folder (all of a new file's, what it grows a file it replaces by) and
// whether its file is new; a refused one writes nothing, makes no folder and
// keeps the current slot.
TEST_F(SaveSlotTest, ASaveIsPutToItsAdmissionBeforeAnythingIsWritten)
{
    FillProgress(2);
    std::vector<std::pair<uint64_t, bool>> asked;
    bool answer = false;
    const SaveAdmission admission = [&](uint64_t bytes, bool newFile) {
        asked.emplace_back(bytes, newFile);
        return answer;
    };
    EXPECT_EQ(m_data->SaveGame(admission), E_FAIL);
    EXPECT_EQ(m_data->NewPlayer("zil_130_", admission), E_FAIL);
    EXPECT_EQ(m_data->WriteSaveSlot("save3.sav", admission), E_FAIL);
    EXPECT_EQ(m_data->DeleteSave("save4.sav", admission), E_FAIL);
    EXPECT_EQ(m_data->SaveScores(admission), E_FAIL);
    EXPECT_EQ(asked.size(), 5u);
    EXPECT_FALSE(fs::exists("DATA"));
    EXPECT_EQ(m_data->GetCurrentSlot(), -1);

    answer = true;
    asked.clear();
    ASSERT_EQ(m_data->SaveGame(admission), S_OK);
    const uint64_t slot = FileSize("DATA/Saves/save0.sav");
    ASSERT_EQ(m_data->SaveGame(admission), S_OK);
    ASSERT_EQ(m_data->DeleteSave("save0.sav", admission), S_OK);
    ASSERT_EQ(m_data->SaveScores(admission), S_OK);
    EXPECT_GT(slot, 2u * GhostFrame::kSize);
    EXPECT_EQ(asked, (std::vector<std::pair<uint64_t, bool>>{
                         {slot, true}, {0, false}, {0, false}, {FileSize("DATA/scores.dat"), true}}));
    EXPECT_EQ(m_data->GetCurrentSlot(), 0);
}

// Names longer than a profile keeps are not read from a slot: such a slot
// counts as damaged. The longest that fit round-trip.
TEST_F(SaveSlotTest, NamesLongerThanAProfileKeepsMakeASlotDamaged)
{
    const std::string longest(kMaxProfileNameLength, 'n');
    for (int field = 0; field < 3; ++field) {
        for (const std::string& name : {longest, longest + "n"}) {
            SCOPED_TRACE(std::to_string(field) + " " + std::to_string(name.size()));
            SaveSlotData slot = Slot("Ann");
            LevelRecord& level = slot.levels[3];
            level.ghostFrames = Frames(1);
            level.ghostCar = "zil_130_";
            (field == 0 ? slot.profileName : field == 1 ? slot.playerName : level.ghostCar) = name;
            const std::vector<uint8_t> bytes = Encode(slot);
            CPFileReader reader("DATA\\Saves\\save0.sav");
            reader.LoadFromMemory(bytes.data(), bytes.size());
            SaveSlotData read;
            const SlotState state = DecodeSaveSlot(reader, read);
            EXPECT_EQ(state, name.size() <= kMaxProfileNameLength ? SlotState::Whole : SlotState::Corrupt);
            if (state == SlotState::Whole) {
                EXPECT_EQ(Encode(read), bytes);
            }
        }
    }
}

TEST_F(SaveSlotTest, OnlyTheSixSlotNamesAreAccepted)
{
    FillProgress(0);
    for (const char* name : {"save6.sav", "save-1.sav", "save9.sav", "x", "", "save0.sav.tmp", "../save0.sav",
                             "..\\..\\config.cfg", "save0.savx", "/tmp/save0.sav"}) {
        SCOPED_TRACE(name);
        m_reports.clear();
        EXPECT_EQ(m_data->WriteSaveSlot(name), E_FAIL);
        EXPECT_EQ(m_data->DeleteSave(name), E_FAIL);
        EXPECT_FALSE(m_data->LoadSlot(name));
        EXPECT_NE(m_reports.find("refused"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists("DATA"));
    // The resolver matches case, so the name may come in any case.
    EXPECT_EQ(m_data->WriteSaveSlot("SAVE5.Sav"), S_OK);
    EXPECT_TRUE(fs::exists("DATA/Saves/save5.sav"));
    EXPECT_TRUE(m_data->LoadSlot("Save5.SAV"));
    EXPECT_EQ(m_data->GetCurrentSlot(), 5);
}

TEST_F(SaveSlotTest, ResetProgressClearsTheSavedLevelsRunsOnly)
{
    FillProgress(4);
    m_data->GetLevelRecord(13)->bestTime = 9.0f;
    ASSERT_EQ(m_data->SaveGame(), S_OK);
    m_data->SetCurrentMission(4);
    m_data->ResetProgress("Bob");
    EXPECT_EQ(m_data->GetProfileName(), "Bob");
    EXPECT_EQ(m_data->GetCurrentSlot(), -1);
    EXPECT_EQ(m_data->GetCurrentMission(), 1);
    EXPECT_EQ(m_data->GetPoints(), 0);
    EXPECT_EQ(m_data->GetRacesPassed(), 3);
    const LevelRecord* five = m_data->GetLevelRecord(4);
    EXPECT_EQ(five->bestTime, 0.0f);
    EXPECT_EQ(five->recordState, 4);
    EXPECT_EQ(five->ghostCar, "");
    EXPECT_TRUE(five->ghostFrames.empty()); // another profile's run never reaches Bob's slot
    EXPECT_EQ(m_data->GetLevelRecord(13)->bestTime, 9.0f);
}

TEST_F(SaveSlotTest, NewPlayerKeepsAnotherProfilesSaveInSlotZero)
{
    const SlotTime t = Time(2023, 1, 1, 0, 0, 0);
    m_data->ResetProgress("Ann");
    ASSERT_EQ(m_data->NewPlayer("zil_130_"), S_OK); // slot 0 was free
    EXPECT_EQ(m_data->GetSaves()[0], "Ann");
    ASSERT_EQ(m_data->NewPlayer("bmw"), S_OK); // the same profile: slot 0 again
    EXPECT_EQ(m_data->GetSaves(), (std::array<std::string, 6>{"Ann", "", "", "", "", ""}));

    m_data->ResetProgress("Bob");
    ASSERT_EQ(m_data->NewPlayer("uaz"), S_OK);
    EXPECT_EQ(m_data->GetSaves(), (std::array<std::string, 6>{"Ann", "Bob", "", "", "", ""}));
    EXPECT_EQ(m_data->GetCurrentSlot(), -1);
    EXPECT_EQ(m_data->GetPlayerName(), "uaz");

    for (int i = 0; i < 6; ++i)
        WriteSlotFile(i, Slot("p" + std::to_string(i), t));
    ASSERT_EQ(m_data->NewPlayer("uaz"), S_OK); // all taken: slot 0
    EXPECT_EQ(m_data->GetSaves()[0], "Bob");
}

TEST(SlotNames, NumberAndPath)
{
    EXPECT_EQ(SaveSlotFileName(3), "save3.sav");
    EXPECT_EQ(SaveSlotPath(0), "DATA\\Saves\\save0.sav");
    EXPECT_EQ(SaveSlotNumber("save0.sav"), 0);
    EXPECT_EQ(SaveSlotNumber("SAVE5.SAV"), 5);
    EXPECT_EQ(SaveSlotNumber("save6.sav"), -1);
    EXPECT_EQ(SaveSlotNumber("save3.sa"), -1);
}

TEST(SlotTimes, EarlierComparesTheDateAndTimeButNotWeekdayOrMilliseconds)
{
    SlotTime a = Time(2024, 2, 10, 8, 30, 15), b = a;
    a.dayOfWeek = 6;
    a.milliseconds = 999;
    EXPECT_FALSE(a.IsEarlierThan(b));
    EXPECT_FALSE(b.IsEarlierThan(a));
    for (uint16_t SlotTime::*field : {&SlotTime::year, &SlotTime::month, &SlotTime::day, &SlotTime::hour,
                                     &SlotTime::minute, &SlotTime::second}) {
        SlotTime later = b;
        ++(later.*field);
        EXPECT_TRUE(b.IsEarlierThan(later));
        EXPECT_FALSE(later.IsEarlierThan(b));
    }
    LocalTime local;
    local.year = 2024;
    local.month = 70000; // out of range for the stored field
    local.second = -3;
    const SlotTime stored = SlotTime::FromLocalTime(local);
    EXPECT_EQ(stored.year, 2024);
    EXPECT_EQ(stored.month, 0xFFFF);
    EXPECT_EQ(stored.second, 0);
}
