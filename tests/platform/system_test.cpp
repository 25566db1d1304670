#include "platform/system/Clock.h"
#include "platform/system/FileSearch.h"
#include "platform/system/PathResolver.h"
#include "platform/system/ShellOpen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A scratch game folder that is the working folder while a test runs.
class SystemFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovrant_system_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_previous = fs::current_path();
        fs::current_path(m_root);
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    void MakeFile(const std::string& path, const std::string& text = "x")
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_root;
    fs::path m_previous;
};

using PathResolverTest = SystemFolderTest;

TEST_F(PathResolverTest, MapsSeparatorsAndCasePerComponent)
{
    MakeFile("Data/Textures/Road.tga");
    MakeFile("Data/Scripts/list.dat");
    fs::create_directories("Data/Saves");

    struct Case
    {
        const char* gamePath;
        const char* real;
        bool exists;
    };
    const Case cases[] = {
        {"Data\\Textures\\Road.tga", "Data/Textures/Road.tga", true},
        {"data\\textures\\ROAD.TGA", "Data/Textures/Road.tga", true},
        {"DATA/TEXTURES/road.tga", "Data/Textures/Road.tga", true},
        {".\\Data\\\\Scripts\\LIST.DAT", "Data/Scripts/list.dat", true},
        {"dAtA\\sCrIpTs", "Data/Scripts", true},
        // New names keep the case given; existing folders keep theirs.
        {"data\\textures\\NewFile.TGA", "Data/Textures/NewFile.TGA", false},
        {"DATA\\saves\\Save0.sav", "Data/Saves/Save0.sav", false},
        {"data\\NewFolder\\Inner\\f.txt", "Data/NewFolder/Inner/f.txt", false},
        // A file is no folder: nothing below it exists.
        {"data\\scripts\\list.dat\\x", "Data/Scripts/list.dat/x", false},
    };
    for (const Case& c : cases) {
        std::string real;
        EXPECT_EQ(ResolveExistingPath(c.gamePath, &real), c.exists) << c.gamePath;
        EXPECT_EQ(real, c.real) << c.gamePath;
        EXPECT_EQ(ResolvePath(c.gamePath), c.real) << c.gamePath;
        EXPECT_EQ(PathExists(c.gamePath), c.exists) << c.gamePath;
    }
    EXPECT_TRUE(IsDirectory("data\\SCRIPTS"));
    EXPECT_FALSE(IsRegularFile("data\\SCRIPTS"));
    EXPECT_TRUE(IsRegularFile("data\\scripts\\List.Dat"));
    EXPECT_EQ(ResolvePath(""), "");
}

// Paths longer or deeper than anything of the game are not walked: they
// resolve as missing even where the folders exist, and each bound says so.
TEST_F(PathResolverTest, PathsBeyondTheBoundsAreNotWalked)
{
    auto deep = [](size_t folders, const std::string& folder) {
        std::string path;
        for (size_t i = 0; i < folders; ++i)
            path += folder + "/";
        return path + "f.txt";
    };
    const std::string wide(255, 'w');
    for (const std::string& path : {deep(kMaxGamePathComponents - 1, "d"), deep(kMaxGamePathComponents, "d"),
                                     deep(3, wide), deep(4, wide)})
        MakeFile(path);
    struct Case
    {
        std::string path;
        const char* fault;
    } cases[] = {
        {deep(kMaxGamePathComponents - 1, "d"), nullptr},
        {deep(kMaxGamePathComponents, "d"), "more than 64 components"},
        {deep(kMaxGamePathComponents - 1, "D"), nullptr},
        {deep(3, wide), nullptr},
        {deep(4, wide), "longer than 1024 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40) + " of " + std::to_string(c.path.size()));
        const char* fault = GamePathBoundFault(c.path);
        EXPECT_EQ(fault ? std::string(fault) : "", c.fault ? c.fault : "");
        std::string backslashed = c.path;
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        EXPECT_EQ(GamePathBoundFault(backslashed), fault);
        EXPECT_EQ(PathExists(backslashed), fault == nullptr);
        EXPECT_EQ(IsRegularFile(c.path), fault == nullptr);
    }
    EXPECT_EQ(GamePathBoundFault(std::string(kMaxGamePathLength, 'x')), nullptr);
    EXPECT_FALSE(SUCCEEDED(CreateGameFolder(deep(kMaxGamePathComponents, "d"))));
}

// ".." and links are taken as the file system takes them, one folder at a
// time: ".." of a linked folder is the parent of where the link leads.
TEST_F(PathResolverTest, DotDotAndLinksResolveAsTheFileSystemDoes)
{
    MakeFile("Data/Deep/Inner/f.txt");
    MakeFile("Data/Other/g.txt");
    fs::create_directory_symlink("Deep/Inner", "Data/Short");
    struct Case
    {
        const char* gamePath;
        const char* real;
        bool exists;
    } cases[] = {
        {"data\\deep\\..\\other\\G.TXT", "Data/Deep/../Other/g.txt", true},
        {"data\\short\\F.TXT", "Data/Short/f.txt", true},
        {"data\\short\\..\\INNER\\f.txt", "Data/Short/../Inner/f.txt", true},
        {"data\\short\\..\\..\\other\\g.txt", "Data/Short/../../Other/g.txt", true},
        {"data\\other\\g.txt\\..\\g.txt", "Data/Other/g.txt/../g.txt", false},
        {"data\\missing\\..\\other", "Data/missing/../other", false},
    };
    for (const Case& c : cases) {
        std::string real;
        EXPECT_EQ(ResolveExistingPath(c.gamePath, &real), c.exists) << c.gamePath;
        EXPECT_EQ(real, c.real) << c.gamePath;
    }
}

TEST_F(PathResolverTest, ResolvesAbsolutePaths)
{
    MakeFile("Data/Textures/Road.tga");
    std::string real;
    ASSERT_TRUE(ResolveExistingPath(m_root.string() + "\\DATA\\textures\\road.TGA", &real));
    EXPECT_EQ(real, (m_root / "Data/Textures/Road.tga").string());
}

TEST_F(PathResolverTest, PrefersTheExactNameAndIsDeterministicOtherwise)
{
    MakeFile("Data/x.txt", "lower");
    MakeFile("Data/X.txt", "upper");
    EXPECT_EQ(ResolvePath("Data\\x.txt"), "Data/x.txt");
    EXPECT_EQ(ResolvePath("Data\\X.txt"), "Data/X.txt");
    // Neither matches exactly: the smaller name is chosen, whatever the
    // order of the directory listing.
    EXPECT_EQ(ResolvePath("data\\X.TXT"), "Data/X.txt");
}

TEST_F(PathResolverTest, SeesFilesThatAppearAndDisappear)
{
    fs::create_directories("Data");
    EXPECT_FALSE(PathExists("data\\late.TXT"));
    MakeFile("Data/Late.txt");
    EXPECT_TRUE(PathExists("data\\late.TXT"));
    EXPECT_EQ(ResolvePath("data\\late.TXT"), "Data/Late.txt");
    fs::remove("Data/Late.txt");
    EXPECT_FALSE(PathExists("data\\late.TXT"));
    EXPECT_EQ(ResolvePath("data\\late.TXT"), "Data/late.TXT");
}

TEST_F(PathResolverTest, CreatesMissingFoldersBelowTheExistingOnes)
{
    fs::create_directories("Data");
    EXPECT_EQ(CreateGameFolder("DATA\\Saves\\Deep\\"), S_OK);
    EXPECT_TRUE(fs::is_directory("Data/Saves/Deep"));
    EXPECT_FALSE(fs::exists("DATA"));
    EXPECT_EQ(CreateGameFolder("data\\saves"), S_OK); // already there
    MakeFile("Data/Saves/file");
    EXPECT_EQ(CreateGameFolder("Data\\Saves\\file\\below"), E_FAIL);
    EXPECT_EQ(CreateGameFolder("Data\\Saves\\file"), E_FAIL);
    EXPECT_EQ(CreateGameFolder(""), E_FAIL);
}

TEST_F(PathResolverTest, GameCodePageNamesMatchStoredUtf8NamesRegardlessOfCase)
{
    // "Трасса" is stored in UTF-8; the game asks in Windows-1251, upper case.
    MakeFile("Data/\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0.txt");
    const std::string upper1251 = "data\\\xD2\xD0\xC0\xD1\xD1\xC0.TXT";
    std::string real;
    EXPECT_TRUE(ResolveExistingPath(upper1251, &real));
    EXPECT_EQ(real, "Data/\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0.txt");
    // Listing gives the game's form of the name.
    std::vector<FindData> found = FindFiles("DATA\\*.txt");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "\xD2\xF0\xE0\xF1\xF1\xE0.txt");
    // A new name is stored in UTF-8 ("Ёж").
    EXPECT_EQ(ResolvePath("data\\\xA8\xE6.sav"), "Data/\xD0\x81\xD0\xB6.sav");
}

using FileSearchTest = SystemFolderTest;

std::vector<std::string> Names(const std::vector<FindData>& found)
{
    std::vector<std::string> names;
    for (const FindData& f : found)
        names.push_back(f.name);
    return names;
}

TEST_F(FileSearchTest, MatchesPatternsInResolvedFolders)
{
    MakeFile("Data/Levels/Level1.lvl");
    MakeFile("Data/Levels/level2.LVL");
    MakeFile("Data/Levels/notes.txt");
    MakeFile("Data/Levels/readme");
    fs::create_directories("Data/Levels/Sub");

    using List = std::vector<std::string>;
    struct Case
    {
        const char* pattern;
        List names;
    };
    const Case cases[] = {
        {"data\\levels\\*.lvl", {"Level1.lvl", "level2.LVL"}},
        {"Data\\Levels\\LEVEL?.lvl", {"Level1.lvl", "level2.LVL"}},
        {"Data\\Levels\\level1?.lvl", {}},
        {"Data\\Levels\\*.*", {"Level1.lvl", "level2.LVL", "notes.txt", "readme", "Sub"}},
        {"Data/Levels/*", {"Level1.lvl", "level2.LVL", "notes.txt", "readme", "Sub"}},
        {"Data\\Levels\\*e*.t?t", {"notes.txt"}},
        {"Data\\Levels\\READ*", {"readme"}},
        {"Data\\Levels\\notes.txt", {"notes.txt"}},
        {"Data\\Levels\\", {}},
        {"Data\\Missing\\*.*", {}},
        {"*.*", {"Data"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(FindFiles(c.pattern)), c.names) << c.pattern;

    for (const FindData& f : FindFiles("Data\\Levels\\*")) {
        bool folder = (f.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        EXPECT_EQ(folder, f.name == "Sub") << f.name;
    }
    std::vector<FindData> one = FindFiles("Data\\Levels\\readme");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size, 1u);
}

TEST(FilePattern, WildcardsAndCase)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "", true},          {"*", "anything", true},     {"?", "", false},
        {"?.txt", ".txt", false}, {"?.txt", "a.TXT", true},    {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false}, {"*.dat", "game1.dat.bak", false}, {"*a", "banana", true},
        {"*.*", "readme", true},  {"save*.*", "save1", true},  {"*.sav", "save1", false},
        {"GAME*.DAT", "game12.dat", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFilePattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(Clock, CountersAreMonotonic)
{
    int64_t frequency = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency, 0);
    int64_t previous = 0;
    ASSERT_TRUE(QueryPerformanceCounter(&previous));
    uint32_t previousMs = timeGetTime();
    for (int i = 0; i < 1000; ++i) {
        int64_t now = 0;
        ASSERT_TRUE(QueryPerformanceCounter(&now));
        EXPECT_GE(now, previous);
        previous = now;
        uint32_t ms = timeGetTime();
        EXPECT_GE(ms, previousMs);
        previousMs = ms;
    }
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, LocalTimeFieldsAreInRange)
{
    LocalTime t = GetLocalTime();
    EXPECT_GE(t.year, 2020);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.dayOfWeek >= 0 && t.dayOfWeek <= 6);
    EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
    EXPECT_TRUE(t.minute >= 0 && t.minute <= 59);
    EXPECT_TRUE(t.second >= 0 && t.second <= 60);
    EXPECT_TRUE(t.milliseconds >= 0 && t.milliseconds <= 999);
}

using ShellOpenTest = SystemFolderTest;

TEST_F(ShellOpenTest, PassesTheLinkAsOneUninterpretedArgument)
{
    // A stand-in opener that records its arguments.
    const std::string opener = (m_root / "opener.sh").string();
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << (m_root / "args").string() << "\"\n";
    }
    fs::permissions(opener, fs::perms::owner_all);

    const std::string link = "http://example.com/a b?x=1&y=$(touch pwned);`touch pwned2` \"q\"";
    ASSERT_EQ(ShellOpenWith(opener, link, true), S_OK);
    EXPECT_EQ(ReadText((m_root / "args").string()), "1|" + link + "|");
    EXPECT_FALSE(fs::exists(m_root / "pwned"));
    EXPECT_FALSE(fs::exists(m_root / "pwned2"));
}

TEST_F(ShellOpenTest, ReportsWhetherTheProgramStarted)
{
    EXPECT_EQ(ShellOpenWith("/bin/true", "x", false), S_OK);
    EXPECT_EQ(ShellOpenWith("/bin/false", "x", true), E_FAIL);
    EXPECT_EQ(ShellOpenWith((m_root / "no-such-opener").string(), "x", false), E_FAIL);
    EXPECT_EQ(ShellOpenWith("kovrant-no-such-program", "x", true), E_FAIL);
    EXPECT_EQ(ShellOpen(""), E_FAIL);
}

} // namespace
