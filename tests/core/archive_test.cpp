#include "BuiltGameFiles.h"
#include "core/ArchiveBuilder.h"
#include "core/Archives.h"
#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "core/MessageLog.h"
#include "core/Scramble.h"
#include "TempGameFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds directories field by field, so tests can write what the builder
// never would.
class RawDirectory
{
public:
    RawDirectory& Int(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        return *this;
    }
    RawDirectory& Name(const std::string& name) { return Int(static_cast<int32_t>(name.size())).Raw(name); }
    RawDirectory& Raw(const std::string& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    RawDirectory& Folder(const std::string& name, int32_t children)
    {
        return Name(name).Int(-1).Int(0).Int(children);
    }
    RawDirectory& File(const std::string& name, int32_t offset, int32_t size)
    {
        return Name(name).Int(offset).Int(size).Int(0);
    }
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// A whole archive: header, scrambled directory, then the data area (each
// piece of data scrambled on its own). lengthField overrides L.
Bytes MakeArchive(const Bytes& directory, const std::vector<std::string>& files, int64_t lengthField = -2,
                  uint32_t magic = ARCHIVE_MAGIC)
{
    RawDirectory header;
    header.Int(static_cast<int32_t>(magic));
    header.Int(static_cast<int32_t>(lengthField == -2 ? static_cast<int64_t>(directory.size()) : lengthField));
    Bytes out = header.Get();
    Bytes scrambled = directory;
    ScrambleBuffer(scrambled);
    out.insert(out.end(), scrambled.begin(), scrambled.end());
    for (const std::string& file : files) {
        Bytes data = Text(file);
        ScrambleBuffer(data);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

class ArchiveTest : public TempGameFolderTest
{
protected:
    ArchiveTest() : TempGameFolderTest("kovrant_archive") {}

    void SetUp() override
    {
        TempGameFolderTest::SetUp();
        if (!HasFatalFailure())
            fs::create_directories("Data");
    }

    // An archive in Data holding the given files (paths below the root folder).
    static void WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                             const std::string& root = "Data")
    {
        CPArchiveBuilder builder(root);
        for (const auto& [path, text] : files)
            ASSERT_TRUE(builder.AddFile(path, text));
        Bytes bytes;
        ASSERT_EQ(builder.Build(bytes), S_OK);
        WriteFile("Data/" + name, bytes);
    }
    // Loads a game path; "" with E_FAIL also checks that the buffer is empty.
    static std::string Load(const std::string& path, HRESULT expected = S_OK, bool scrambled = false)
    {
        CPFileReader reader(path, scrambled);
        HRESULT hr = reader.Load();
        EXPECT_EQ(hr, expected) << path;
        if (FAILED(hr)) {
            EXPECT_EQ(reader.GetDataSize(), 0) << path;
        }
        return std::string(reader.GetData(), static_cast<size_t>(reader.GetDataSize()));
    }
};

TEST_F(ArchiveTest, BuilderWritesTheExactLayout)
{
    CPArchiveBuilder builder("Data");
    ASSERT_TRUE(builder.AddFile("a.txt", "xy"));
    ASSERT_TRUE(builder.AddFolder("Empty"));
    Bytes archive;
    ASSERT_EQ(builder.Build(archive), S_OK);

    // Children in name order: "Empty" before "a.txt".
    RawDirectory directory;
    directory.Folder("Data", 2).Folder("Empty", 0).File("a.txt", 0, 2);
    EXPECT_EQ(archive, MakeArchive(directory.Get(), {"xy"}));
    EXPECT_EQ(Bytes(archive.begin(), archive.begin() + 4), (Bytes{0xC4, 0x27, 0x16, 0xAF}));
}

TEST_F(ArchiveTest, PathsAreFoundRegardlessOfCaseAndSeparator)
{
    WriteArchive("game1.dat", {{"Textures\\a.tga", "texture"}});
    ASSERT_EQ(MountArchives(), S_OK);
    ASSERT_EQ(GetMountedArchives().size(), 1u);
    EXPECT_EQ(GetMountedArchives()[0].index.count("data\\textures\\a.tga"), 1u);

    for (const char* path : {"Data\\Textures\\A.TGA", "data\\textures\\a.tga", "DATA/Textures/a.Tga"})
        EXPECT_EQ(Load(path), "texture") << path;
    for (const char* path : {"Textures\\a.tga", "Data\\Textures\\a.tg", "Data\\a.tga"})
        EXPECT_EQ(Load(path, E_FAIL), "") << path;
}

TEST_F(ArchiveTest, LooseFileBeatsTheArchive)
{
    WriteArchive("game1.dat", {{"b.txt", "archived"}, {"links.txt", "archived links"}});
    WriteFile("Data/B.TXT", Text("loose"));
    CPFileWriter links("data\\links.txt", true);
    links.Write("loose links", 11);
    ASSERT_EQ(links.Save(), S_OK);
    ASSERT_EQ(MountArchives(), S_OK);

    EXPECT_EQ(Load("Data\\b.txt"), "loose");
    // The loose file is unscrambled only when the caller asks for it.
    EXPECT_EQ(Load("data\\links.txt", S_OK, true), "loose links");
    EXPECT_NE(Load("data\\links.txt", S_OK, false), "loose links");
    fs::remove("Data/links.txt");
    // Archived data is always unscrambled, whatever the flag.
    EXPECT_EQ(Load("data\\links.txt", S_OK, true), "archived links");
    EXPECT_EQ(Load("data\\links.txt", S_OK, false), "archived links");
}

// A caller that can hold only so much (a script compiling a file) is told
// so before anything is read, loose file or archived.
TEST_F(ArchiveTest, AFileLargerThanTheCallerCanHoldIsNotRead)
{
    WriteArchive("game1.dat", {{"packed.txt", "archived"}});
    WriteFile("Data/loose.txt", Text("loose"));
    ASSERT_EQ(MountArchives(), S_OK);
    for (const auto& [path, size] : {std::pair<std::string, size_t>{"Data\\loose.txt", 5}, {"data\\PACKED.txt", 8}}) {
        SCOPED_TRACE(path);
        CPFileReader reader(path);
        EXPECT_EQ(reader.Load(size - 1), E_OUTOFMEMORY);
        EXPECT_EQ(reader.GetDataSize(), 0);
        EXPECT_EQ(reader.Load(size), S_OK);
        EXPECT_EQ(reader.GetDataSize(), static_cast<int>(size));
    }
    CPFileReader missing("Data\\none.txt");
    EXPECT_EQ(missing.Load(0), E_FAIL);
}

TEST_F(ArchiveTest, LowerArchiveNumberWins)
{
    WriteArchive("game2.dat", {{"both.txt", "from 2"}, {"only2.txt", "only in 2"}});
    WriteArchive("game1.dat", {{"both.txt", "from 1"}});
    // Numeric order, not name order: 9 comes before 10.
    WriteArchive("game10.dat", {{"late.txt", "from 10"}});
    WriteArchive("game9.dat", {{"late.txt", "from 9"}});
    ASSERT_EQ(MountArchives(), S_OK);

    std::vector<int> numbers;
    for (const CPPackArchive& archive : GetMountedArchives())
        numbers.push_back(archive.number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 9, 10}));
    EXPECT_EQ(GetMountedArchives()[0].path, "Data\\game1.dat");

    EXPECT_EQ(Load("Data\\both.txt"), "from 1");
    EXPECT_EQ(Load("Data\\only2.txt"), "only in 2");
    EXPECT_EQ(Load("Data\\late.txt"), "from 9");

    // Mounting again starts over instead of adding duplicates.
    ASSERT_EQ(MountArchives(), S_OK);
    EXPECT_EQ(GetMountedArchives().size(), 4u);
}

TEST_F(ArchiveTest, ArchiveNamesFollowTheFixedPattern)
{
    struct Case
    {
        const char* name;
        bool archive;
        int number;
    };
    const Case cases[] = {
        {"game1.dat", true, 1},   {"game12.dat", true, 12}, {"game.dat", true, 0},   {"gamedat", true, 0},
        {"game1xdat", true, 1},   {"gameX.dat", true, 0},   {"GAME1.DAT", false, 0}, {"Game1.dat", false, 0},
        {"game1.DAT", false, 0},  {"game1.txt", false, 0},  {"gamdat", false, 0},    {"gam.dat", false, 0},
        {"game1.dat.bak", false, 0},
    };
    for (const Case& c : cases) {
        int number = -1;
        EXPECT_EQ(IsArchiveName(c.name, &number), c.archive) << c.name;
        if (c.archive) {
            EXPECT_EQ(number, c.number) << c.name;
        }
    }
}

TEST_F(ArchiveTest, OnlyProperlyNamedFilesAreMounted)
{
    WriteArchive("GAME1.DAT", {{"a.txt", "upper"}});
    WriteArchive("game1.txt", {{"a.txt", "txt"}});
    fs::create_directories("Data/game5.dat");
    ASSERT_EQ(MountArchives(), S_OK);
    EXPECT_TRUE(GetMountedArchives().empty());
    EXPECT_EQ(Load("Data\\a.txt", E_FAIL), "");
}

TEST_F(ArchiveTest, MissingDataFolderMountsNothing)
{
    fs::remove_all("Data");
    EXPECT_EQ(MountArchives(), S_OK);
    EXPECT_TRUE(GetMountedArchives().empty());
}

TEST_F(ArchiveTest, LaterDuplicateKeyInOneArchiveWins)
{
    RawDirectory directory;
    directory.Folder("data", 2).File("A.txt", 0, 5).File("a.txt", 5, 6);
    WriteFile("Data/game1.dat", MakeArchive(directory.Get(), {"first", "second"}));
    ASSERT_EQ(MountArchives(), S_OK);
    EXPECT_EQ(Load("Data\\a.txt"), "second");
}

// Each corrupt archive is refused whole: nothing of it is indexed, mounting
// reports E_FAIL and a line in the log, and the other archives still serve.
TEST_F(ArchiveTest, CorruptArchivesAreRejectedWhole)
{
    auto good = [](RawDirectory& d) -> RawDirectory& { return d.Folder("Data", 2).File("good.txt", 0, 4); };
    auto deep = [] {
        RawDirectory d;
        for (int i = 0; i < ARCHIVE_MAX_DEPTH + 2; ++i)
            d.Folder("f", 1);
        d.File("x", 0, 1);
        return MakeArchive(d.Get(), {"x"});
    };
    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
    };
    const Case cases[] = {
        {"bad magic",
         [&] {
             RawDirectory d;
             return MakeArchive(good(d).File("bad.txt", 4, 1).Get(), {"good", "b"}, -2, 0xAF1627C5u);
         }},
        {"empty file", [] { return Bytes(); }},
        {"header only", [] { return Bytes{0xC4, 0x27, 0x16, 0xAF}; }},
        {"truncated directory",
         [&] {
             RawDirectory d;
             Bytes bytes = MakeArchive(good(d).File("bad.txt", 4, 1).Get(), {"good", "b"});
             bytes.resize(20);
             return bytes;
         }},
        {"directory length past the end",
         [&] {
             RawDirectory d;
             return MakeArchive(good(d).File("bad.txt", 4, 1).Get(), {"good", "b"}, 100000);
         }},
        {"negative directory length",
         [&] {
             RawDirectory d;
             return MakeArchive(good(d).File("bad.txt", 4, 1).Get(), {"good", "b"}, -5);
         }},
        {"entry runs past the directory",
         [&] {
             RawDirectory d;
             good(d).Int(3).Raw("bad").Int(4);
             return MakeArchive(d.Get(), {"good", "b"});
         }},
        {"name length past the directory",
         [&] {
             RawDirectory d;
             good(d).Int(1000).Raw("bad.txt");
             return MakeArchive(d.Get(), {"good", "b"});
         }},
        {"negative name length",
         [&] {
             RawDirectory d;
             good(d).Int(-7).Int(4).Int(1).Int(0);
             return MakeArchive(d.Get(), {"good", "b"});
         }},
        {"runaway child count",
         [] {
             RawDirectory d;
             d.Folder("Data", 0x7FFFFFFF).File("good.txt", 0, 4);
             return MakeArchive(d.Get(), {"good"});
         }},
        {"negative child count",
         [] {
             RawDirectory d;
             d.Folder("Data", -1);
             return MakeArchive(d.Get(), {});
         }},
        {"offset past the end",
         [&] {
             RawDirectory d;
             return MakeArchive(good(d).File("bad.txt", 1000, 1).Get(), {"good", "b"});
         }},
        {"size past the end",
         [&] {
             RawDirectory d;
             return MakeArchive(good(d).File("bad.txt", 4, 0x7FFFFFFF).Get(), {"good", "b"});
         }},
        {"negative size",
         [&] {
             RawDirectory d;
             return MakeArchive(good(d).File("bad.txt", 4, -1).Get(), {"good", "b"});
         }},
        {"folders nested too deeply", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnmountArchives();
        m_reports.clear();
        WriteFile("Data/game1.dat", c.make());
        WriteArchive("game2.dat", {{"other.txt", "fine"}});
        EXPECT_EQ(MountArchives(), E_FAIL);
        ASSERT_EQ(GetMountedArchives().size(), 1u);
        EXPECT_EQ(GetMountedArchives()[0].number, 2);
        EXPECT_NE(m_reports.find("game1.dat"), std::string::npos) << m_reports;
        EXPECT_EQ(Load("Data\\good.txt", E_FAIL), "");
        EXPECT_EQ(Load("Data\\other.txt"), "fine");
    }
}

TEST_F(ArchiveTest, WellFormedEdgeArchivesMount)
{
    // The deepest allowed nesting, an empty file and trailing directory bytes.
    RawDirectory d;
    d.Folder("Data", 2).File("empty.txt", 0, 0);
    for (int i = 1; i < ARCHIVE_MAX_DEPTH; ++i)
        d.Folder("f", 1);
    d.File("deep.txt", 0, 4).Raw("trailing");
    WriteFile("Data/game1.dat", MakeArchive(d.Get(), {"deep"}));
    ASSERT_EQ(MountArchives(), S_OK);
    EXPECT_EQ(Load("Data\\empty.txt"), "");
    std::string deepPath = "Data";
    for (int i = 1; i < ARCHIVE_MAX_DEPTH; ++i)
        deepPath += "\\f";
    EXPECT_EQ(Load(deepPath + "\\deep.txt"), "deep");
}

TEST_F(ArchiveTest, LaterArchiveDeliversWhenAnEarlierOneFails)
{
    WriteArchive("game1.dat", {{"shared.txt", "from 1"}, {"only1.txt", "only in 1"}});
    WriteArchive("game2.dat", {{"shared.txt", "from 2"}});
    ASSERT_EQ(MountArchives(), S_OK);

    // game1 disappears after mounting: game2 still delivers, and succeeds.
    fs::rename("Data/game1.dat", "Data/moved.bin");
    EXPECT_EQ(Load("Data\\shared.txt"), "from 2");
    EXPECT_EQ(Load("Data\\only1.txt", E_FAIL), "");

    // game1 comes back cut short: its data cannot be read whole, so nothing
    // partial is kept and game2 delivers.
    Bytes bytes = ReadFile("Data/moved.bin");
    const ArchiveLocation where = GetMountedArchives()[0].index.at("data\\only1.txt");
    bytes.resize(static_cast<size_t>(where.offset + 2));
    WriteFile("Data/game1.dat", bytes);
    EXPECT_EQ(Load("Data\\shared.txt"), "from 2");
    EXPECT_EQ(Load("Data\\only1.txt", E_FAIL), "");
    EXPECT_NE(m_reports.find("only1.txt"), std::string::npos) << m_reports;
}

TEST_F(ArchiveTest, PackListAndExtractRoundTrip)
{
    WriteFile("src/Data/Textures/Road.tga", Text("road"));
    WriteFile("src/Data/Scripts/main.lua", Text("print(1)"));
    WriteFile("src/Data/empty.bin", {});
    fs::create_directories("src/Data/Nothing");
    std::string error;
    ASSERT_EQ(PackFolder("src/Data", "Data/game3.dat", "", &error), S_OK) << error;

    std::vector<ArchiveEntry> entries;
    ASSERT_EQ(ListArchive("Data/game3.dat", entries, &error), S_OK) << error;
    std::vector<std::string> paths;
    for (const ArchiveEntry& entry : entries)
        paths.push_back(entry.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Data\\Scripts\\main.lua", "Data\\Textures\\Road.tga",
                                               "Data\\empty.bin"}));

    ASSERT_EQ(ExtractArchive("Data/game3.dat", "out", &error), S_OK) << error;
    EXPECT_EQ(ReadFile("out/Data/Textures/Road.tga"), Text("road"));
    EXPECT_EQ(ReadFile("out/Data/Scripts/main.lua"), Text("print(1)"));
    EXPECT_TRUE(fs::is_regular_file("out/Data/empty.bin"));

    ASSERT_EQ(MountArchives(), S_OK);
    EXPECT_EQ(Load("data\\textures\\road.tga"), "road");

    // The same folder packs to the same bytes.
    ASSERT_EQ(PackFolder("src/Data", "again.dat", "", &error), S_OK) << error;
    EXPECT_EQ(ReadFile("again.dat"), ReadFile("Data/game3.dat"));
}

TEST_F(ArchiveTest, ExtractRefusesNamesThatLeaveTheFolder)
{
    for (const char* bad : {"..", "", "."}) {
        SCOPED_TRACE(bad);
        RawDirectory d;
        d.Folder("Data", 2).File("ok.txt", 0, 2).File(bad, 2, 2);
        WriteFile("evil.dat", MakeArchive(d.Get(), {"ok", "no"}));
        std::string error;
        EXPECT_EQ(ExtractArchive("evil.dat", "out/inner", &error), E_FAIL);
        EXPECT_FALSE(fs::exists("out"));
    }
    CPArchiveBuilder builder;
    for (const char* bad : {"", "..\\x", "a\\\\b", "a/./b"})
        EXPECT_FALSE(builder.AddFile(bad, "x")) << bad;
    EXPECT_TRUE(builder.AddFile("a\\b", "x"));
    EXPECT_FALSE(builder.AddFile("a\\b\\c", "x")); // a\b is a file
    EXPECT_FALSE(builder.AddFolder("a\\b"));
}

TEST_F(ArchiveTest, PackerToolMakesArchivesAndScrambledFiles)
{
    const std::string kpack = std::string(KOVRANT_TOOLS_DIR) + "/kpack";
    ASSERT_TRUE(ToolIsBuilt("kpack"));
    WriteFile("src/Data/Sub/x.txt", Text("tool"));
    WriteFile("plain.txt", Text("link one\r\nlink two\r\n"));
    const std::string quoted = "'" + kpack + "'";
    ASSERT_EQ(std::system((quoted + " pack src/Data Data/game1.dat").c_str()), 0);
    ASSERT_EQ(std::system((quoted + " scramble plain.txt Data/links.txt").c_str()), 0);
    EXPECT_NE(std::system((quoted + " list missing.dat 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((quoted + " 2>/dev/null").c_str()), 0);

    ASSERT_EQ(MountArchives(), S_OK);
    EXPECT_EQ(Load("Data\\Sub\\x.txt"), "tool");
    EXPECT_EQ(Load("data\\links.txt", S_OK, true), "link one\r\nlink two\r\n");
}

} // namespace
