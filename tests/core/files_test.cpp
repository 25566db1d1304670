#include "core/Archives.h"
#include "core/FileFinder.h"
#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "core/MessageLog.h"
#include "core/Random.h"
#include "core/Scramble.h"
#include "platform/system/FileIO.h"
#include "TempGameFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

class FilesTest : public TempGameFolderTest
{
protected:
    FilesTest() : TempGameFolderTest("kovrant_files") {}

    void TearDown() override
    {
        ResetScrambleKey();
        // A test may leave a folder it cannot be removed from.
        std::error_code ec;
        if (!m_root.empty())
            fs::permissions(m_root / "Locked", fs::perms::owner_all, ec);
        TempGameFolderTest::TearDown();
    }
    static Bytes Loaded(const CPFileReader& reader)
    {
        const auto* data = reinterpret_cast<const uint8_t*>(reader.GetData());
        return Bytes(data, data + reader.GetDataSize());
    }
};

TEST_F(FilesTest, ReadStringStopsAtZeroButConsumesAllBytes)
{
    WriteFile("Data/s.bin", {0x03, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62});
    CPFileReader reader("Data\\S.BIN");
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_EQ(reader.ReadString(), "a");
    EXPECT_EQ(reader.GetPosition(), 7);
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_FALSE(reader.HasOverrun());
    EXPECT_EQ(reader.GetPath(), "data\\s.bin");
}

// Every read past the end yields zeros or "", never touches memory beyond
// the buffer, leaves the cursor at the end and raises the overrun flag.
TEST_F(FilesTest, ReadsPastTheEndAreCaughtAndZeroFilled)
{
    enum Op { kInt, kFloat, kString, kRead8 };
    struct Case
    {
        const char* name;
        Bytes data;
        Op op;
    };
    const Case cases[] = {
        {"int from 3 bytes", {1, 2, 3}, kInt},
        {"float from 2 bytes", {1, 2}, kFloat},
        {"int from nothing", {}, kInt},
        {"string without a full length", {5, 0}, kString},
        {"string with negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, kString},
        {"string longer than the rest", {10, 0, 0, 0, 'a', 'b'}, kString},
        {"string of INT_MAX", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, kString},
        {"read 8 of 5", {9, 8, 7, 6, 5}, kRead8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("t.bin", c.data);
        CPFileReader reader("t.bin");
        ASSERT_EQ(reader.Load(), S_OK);
        switch (c.op) {
        case kInt: EXPECT_EQ(reader.ReadInt(), 0); break;
        case kFloat: EXPECT_EQ(reader.ReadFloat(), 0.0f); break;
        case kString: EXPECT_EQ(reader.ReadString(), ""); break;
        case kRead8: {
            uint8_t out[8];
            std::memset(out, 0xAA, sizeof out);
            reader.Read(out, 8);
            EXPECT_EQ(Bytes(out, out + 8), (Bytes{9, 8, 7, 6, 5, 0, 0, 0}));
            break;
        }
        }
        EXPECT_EQ(reader.GetPosition(), static_cast<int>(c.data.size()));
        EXPECT_TRUE(reader.IsAtEnd());
        EXPECT_TRUE(reader.HasOverrun());
    }
}

TEST_F(FilesTest, OverrunFlagIsStickyUntilTheNextLoad)
{
    WriteFile("t.bin", {1, 0, 0, 0});
    CPFileReader reader("t.bin");
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_EQ(reader.ReadInt(), 1);
    EXPECT_FALSE(reader.HasOverrun());
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_TRUE(reader.HasOverrun());
    reader.SetPosition(0);
    EXPECT_EQ(reader.ReadInt(), 1);
    EXPECT_TRUE(reader.HasOverrun());
    reader.SetPosition(5);
    EXPECT_TRUE(reader.IsAtEnd());
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_FALSE(reader.HasOverrun());
    EXPECT_EQ(reader.GetPosition(), 0);
}

TEST_F(FilesTest, WriterEncodingReadsBack)
{
    CPFileWriter writer("Data\\Out.bin");
    fs::create_directories("Data");
    writer.WriteInt(0x01020304);
    writer.WriteInt(-2);
    writer.WriteFloat(1.5f);
    writer.WriteString("hello");
    writer.WriteString("");
    const char raw[] = {'\0', 'z'};
    writer.Write(raw, 2);
    writer.Write(nullptr, 5);
    writer.Write(raw, -1);
    ASSERT_EQ(writer.Save(), S_OK);

    // Little-endian int32 fields and strings as length plus bytes.
    Bytes expected = {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 5, 0, 0, 0,
                      'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 'z'};
    EXPECT_EQ(ReadFile("Data/Out.bin"), expected);

    CPFileReader reader("data\\out.BIN");
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_EQ(reader.ReadInt(), 0x01020304);
    EXPECT_EQ(reader.ReadInt(), -2);
    EXPECT_EQ(reader.ReadFloat(), 1.5f);
    EXPECT_EQ(reader.ReadString(), "hello");
    EXPECT_EQ(reader.ReadString(), "");
    char back[2];
    reader.Read(back, 2);
    EXPECT_EQ(back[1], 'z');
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_FALSE(reader.HasOverrun());
}

TEST_F(FilesTest, ScrambledWriteThenScrambledReadReturnsTheBytes)
{
    Bytes plain(5000);
    std::iota(plain.begin(), plain.end(), 0);
    CPFileWriter writer("scores.dat", true);
    writer.Write(plain.data(), static_cast<int>(plain.size()));
    ASSERT_EQ(writer.Save(), S_OK);

    Bytes stored = ReadFile("scores.dat");
    Bytes expected = plain;
    ScrambleBuffer(expected);
    EXPECT_EQ(stored, expected);
    EXPECT_NE(stored, plain);

    CPFileReader scrambled("SCORES.DAT", true);
    ASSERT_EQ(scrambled.Load(), S_OK);
    EXPECT_EQ(Loaded(scrambled), plain);

    CPFileReader raw("scores.dat", false);
    ASSERT_EQ(raw.Load(), S_OK);
    EXPECT_EQ(Loaded(raw), stored);
}

TEST_F(FilesTest, SavingTwiceWritesTheSameBytes)
{
    CPFileWriter writer("twice.dat", true);
    writer.WriteString("same every time");
    ASSERT_EQ(writer.Save(), S_OK);
    Bytes first = ReadFile("twice.dat");
    ASSERT_EQ(writer.Save(), S_OK);
    EXPECT_EQ(ReadFile("twice.dat"), first);
    Bytes plain = writer.GetBytes();
    ScrambleBuffer(plain);
    EXPECT_EQ(first, plain);
}

TEST_F(FilesTest, WriterKeepsFolderCaseAndGivenNameCase)
{
    fs::create_directories("DATA/Saves");
    CPFileWriter writer("Data\\saves\\Save0.sav");
    writer.WriteInt(7);
    ASSERT_EQ(writer.Save(), S_OK);
    EXPECT_TRUE(fs::is_regular_file("DATA/Saves/Save0.sav"));
    for (const auto& entry : fs::directory_iterator("DATA/Saves"))
        EXPECT_EQ(entry.path().filename(), "Save0.sav") << "a temporary file is left";
    CPFileReader reader("data\\SAVES\\save0.sav");
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_EQ(reader.ReadInt(), 7);
}

TEST_F(FilesTest, FailedSaveReturnsFailAndLeavesTheOldFile)
{
    WriteFile("config.cfg", Text("old contents"));
    fs::create_directories("Folder.cfg");

    struct Case
    {
        const char* name;
        const char* path;
        const char* untouched; // file that must keep "old contents", if any
    };
    // A temporary file that cannot be created (its folder is a file) blocks
    // the write before the target is touched.
    const Case cases[] = {
        {"target is a folder", "folder.cfg", nullptr},
        {"folder missing", "Nowhere\\config.cfg", nullptr},
        {"temporary file cannot be created", "config.cfg\\inner.cfg", "config.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_reports.clear();
        CPFileWriter writer(c.path);
        writer.WriteString("new contents");
        EXPECT_EQ(writer.Save(), E_FAIL);
        EXPECT_NE(m_reports.find(c.path), std::string::npos) << m_reports;
        if (c.untouched) {
            EXPECT_EQ(ReadFile(c.untouched), Text("old contents"));
        }
    }
    EXPECT_TRUE(fs::is_directory("Folder.cfg"));
    EXPECT_FALSE(fs::exists("Folder.cfg.tmp"));
    EXPECT_FALSE(fs::exists("Nowhere"));
}

// Links planted where the writer puts its temporary file are never followed:
// the file outside the game folder keeps its contents, the link stays a link,
// and the save goes to the next free name, or fails when none is free.
namespace {
unsigned g_plantedNames = 0;
std::string PlantedName(const std::string& realPath, unsigned attempt)
{
    return realPath + ".planted" + std::to_string(attempt < g_plantedNames ? attempt : g_plantedNames);
}
} // namespace

TEST_F(FilesTest, LinksAtTemporaryNamesAreNeverFollowed)
{
    const fs::path outside = m_root.string() + "_outside.txt";
    const struct
    {
        const char* name;
        unsigned links;      // names 0..links-1 hold links; the name after is free
        bool danglingLinks;  // the links point at a file that does not exist yet
        bool allTaken;       // every name the writer tries is a link
    } cases[] = {
        {"one link to a file outside", 1, false, false},
        {"three links, to a file that does not exist", 3, true, false},
        {"every name is a link", 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fs::path> leftovers;
        for (const auto& entry : fs::directory_iterator("."))
            leftovers.push_back(entry.path());
        for (const auto& path : leftovers)
            fs::remove_all(path);
        fs::remove(outside);
        if (!c.danglingLinks)
            std::ofstream(outside) << "outside";
        WriteFile("config.cfg", Text("old contents"));
        g_plantedNames = c.allTaken ? 1000 : c.links;
        for (unsigned i = 0; i < (c.allTaken ? 100u : c.links); ++i)
            fs::create_symlink(outside, m_root / ("config.cfg.planted" + std::to_string(i)));
        // The name a fixed-name writer would use is taken by a link too.
        fs::create_symlink(outside, m_root / "config.cfg.tmp");
        const TemporaryNameSource previous = SetTemporaryNameSource(PlantedName);
        CPFileWriter writer("config.cfg");
        writer.WriteString("new contents");
        const HRESULT hr = writer.Save();
        SetTemporaryNameSource(previous);

        EXPECT_EQ(hr, c.allTaken ? E_FAIL : S_OK);
        EXPECT_FALSE(fs::is_symlink("config.cfg"));
        EXPECT_EQ(ReadFile("config.cfg").size(), c.allTaken ? 12u : 16u);
        EXPECT_EQ(fs::exists(outside), !c.danglingLinks);
        if (!c.danglingLinks) {
            EXPECT_EQ(ReadFile(outside), Text("outside"));
        }
        for (unsigned i = 0; i < (c.allTaken ? 100u : c.links); ++i)
            EXPECT_TRUE(fs::is_symlink("config.cfg.planted" + std::to_string(i)));
        EXPECT_TRUE(fs::is_symlink("config.cfg.tmp"));
        EXPECT_FALSE(fs::exists("config.cfg.planted" + std::to_string(c.links)) && !c.allTaken)
            << "the temporary file was renamed away";
    }
    fs::remove(outside);
}

TEST_F(FilesTest, FailedSaveInReadOnlyFolderLeavesTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    WriteFile("Locked/config.cfg", Text("old contents"));
    fs::permissions("Locked", fs::perms::owner_read | fs::perms::owner_exec);
    CPFileWriter writer("locked\\config.cfg");
    writer.WriteString("new contents");
    EXPECT_EQ(writer.Save(), E_FAIL);
    EXPECT_EQ(ReadFile("Locked/config.cfg"), Text("old contents"));
}

TEST_F(FilesTest, MissingFileFailsWithAnEmptyBuffer)
{
    fs::create_directories("Data/Folder");
    for (const char* path : {"Data\\missing.txt", "Data\\Folder", ""}) {
        SCOPED_TRACE(path);
        CPFileReader reader(path);
        EXPECT_EQ(reader.Load(), E_FAIL);
        EXPECT_EQ(reader.GetDataSize(), 0);
        ASSERT_NE(reader.GetData(), nullptr);
        EXPECT_TRUE(reader.IsAtEnd());
        EXPECT_EQ(reader.ReadInt(), 0);
    }
}

TEST_F(FilesTest, ReloadAfterTheFileVanishedEmptiesTheBuffer)
{
    WriteFile("Data/a.txt", Text("abc"));
    CPFileReader reader("data\\a.txt");
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_EQ(reader.GetDataSize(), 3);
    fs::remove("Data/a.txt");
    EXPECT_EQ(reader.Load(), E_FAIL);
    EXPECT_EQ(reader.GetDataSize(), 0);
}

TEST_F(FilesTest, FinderWalksMatchesWithAttributes)
{
    WriteFile("Data/Saves/save0.sav", Text("0"));
    WriteFile("Data/Saves/SAVE1.SAV", Text("1"));
    WriteFile("Data/Saves/other.txt", Text("x"));
    fs::create_directories("Data/Saves/save2.sav");

    CPFileFinder finder("data\\saves\\save*.sav");
    ASSERT_EQ(finder.FindFirst(), S_OK);
    std::vector<std::string> names;
    std::vector<bool> folders;
    do {
        names.push_back(finder.GetName());
        folders.push_back((finder.GetFindData().attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (finder.FindNext());
    EXPECT_EQ(names, (std::vector<std::string>{"save0.sav", "SAVE1.SAV", "save2.sav"}));
    EXPECT_EQ(folders, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(finder.FindNext());

    CPFileFinder none("Data\\Saves\\*.lvl");
    EXPECT_EQ(none.FindFirst(), E_FAIL);
    EXPECT_FALSE(none.FindNext());
}

// Levels, saves and layouts are named by data a player may download. A link
// planted in the game folder that leads out of it is refused by the reader
// (with a line naming the file), the writer and the finder, and what lies
// outside stays as it was.
TEST_F(FilesTest, LinksThatLeadOutOfTheGameFolderAreRefused)
{
    const fs::path outside = m_root.string() + "_outside";
    fs::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret";
    fs::create_directories("Data/Saves");
    fs::create_symlink(outside / "secret.txt", "Data/Saves/slot1.sav");
    fs::create_symlink(outside, "Data/Levels");

    for (const char* path : {"data\\saves\\slot1.sav", "Data\\Levels\\secret.txt"}) {
        SCOPED_TRACE(path);
        m_reports.clear();
        CPFileReader reader(path);
        EXPECT_EQ(reader.Load(), E_FAIL);
        EXPECT_EQ(reader.GetDataSize(), 0);
        EXPECT_NE(m_reports.find(std::string(path) + ": it leads outside the game folder"), std::string::npos)
            << m_reports;

        CPFileWriter writer(path);
        writer.WriteString("overwritten");
        EXPECT_EQ(writer.Save(), E_FAIL);
    }
    CPFileWriter newFile("Data\\Levels\\new.lvl");
    newFile.WriteInt(1);
    EXPECT_EQ(newFile.Save(), E_FAIL);
    CPFileFinder finder("Data\\Levels\\*.*");
    EXPECT_EQ(finder.FindFirst(), E_FAIL);

    EXPECT_TRUE(fs::is_symlink("Data/Saves/slot1.sav"));
    EXPECT_EQ(ReadFile((outside / "secret.txt").string()), Text("secret"));
    EXPECT_FALSE(fs::exists(outside / "new.lvl"));
    fs::remove_all(outside);
}

TEST(Scramble, KeyRepeatsEvery1933BytesAndUnscrambleInverts)
{
    const ScrambleKey& key = GetScrambleKey();
    Bytes zeros(2 * SCRAMBLE_KEY_LENGTH + 10, 0);
    ScrambleBuffer(zeros);
    for (size_t i = 0; i < zeros.size(); ++i)
        ASSERT_EQ(zeros[i], key[i % SCRAMBLE_KEY_LENGTH]) << i;

    Bytes data(4000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes copy = data;
    ScrambleBuffer(copy);
    EXPECT_NE(copy, data);
    UnscrambleBuffer(copy);
    EXPECT_EQ(copy, data);
}

// Stored archives and scrambled files depend on the built-in table: it must
// never change.
TEST(Scramble, BuiltInKeyIsFixed)
{
    const ScrambleKey& key = GetBuiltInScrambleKey();
    EXPECT_EQ(Bytes(key.begin(), key.begin() + 8), (Bytes{17, 93, 65, 55, 186, 208, 175, 152}));
    EXPECT_EQ(std::accumulate(key.begin(), key.end(), 0), 245667);
    EXPECT_EQ(key[SCRAMBLE_KEY_LENGTH - 1], GetScrambleKey()[SCRAMBLE_KEY_LENGTH - 1]);
}

TEST(Random, ClassicSequenceRangeAndSeed)
{
    // The published sequence of the classic generator from seed 1.
    SeedRand(1);
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int value : expected)
        EXPECT_EQ(Rand(), value);

    SeedRand(12345);
    int first = Rand();
    int low = RAND_MAXIMUM, high = 0;
    for (int i = 0; i < 100000; ++i) {
        int r = Rand();
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, RAND_MAXIMUM);
    SeedRand(12345);
    EXPECT_EQ(Rand(), first);
    SeedRand(1);
}

TEST(Random, AHeldSeedOutlastsTheClockReseeds)
{
    // Without a held seed the clock reseeds: the clock's value is the seed.
    ASSERT_FALSE(IsRandSeedHeld());
    SeedRandFromClock(1);
    EXPECT_EQ(Rand(), 16838);

    // Held, the seed given is the seed used, whatever the clock says.
    HoldRandSeed(2);
    SeedRand(2);
    const int fromTwo[] = {Rand(), Rand(), Rand()};
    HoldRandSeed(2);
    EXPECT_EQ(Rand(), fromTwo[0]);
    SeedRandFromClock(1);
    EXPECT_EQ(Rand(), fromTwo[1]);
    SeedRandFromClock(777);
    EXPECT_EQ(Rand(), fromTwo[2]);
    EXPECT_TRUE(IsRandSeedHeld());

    ReleaseRandSeed();
    SeedRandFromClock(1);
    EXPECT_EQ(Rand(), 16838);
    SeedRand(1);
}

} // namespace
