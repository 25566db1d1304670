// Files of the game folder are opened without ever leaving it: links and
// ".." that lead out are refused by the resolver and by every opening
// function, with openat2 and with the component walk of kernels without it,
// and nothing but regular files is opened.
#include "platform/system/FileIO.h"
#include "platform/system/FileSearch.h"
#include "platform/system/GameFolderOpen.h"
#include "platform/system/PathResolver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game folder (the working folder) beside a folder outside it, with
// links from the one into the other:
//   outside/secret.txt, outside/dir/f.txt
//   game/Data/real.txt, Data/Sub/, Data/pipe (a named pipe)
//   game/Data/out.txt -> /abs/outside/secret.txt
//   game/Data/rel_out.txt -> ../../outside/secret.txt
//   game/Data/outdir -> /abs/outside/dir
//   game/Data/in.txt -> real.txt (stays inside)
class GameFolderTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovrant_gamefolder_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_top = pattern;
        m_outside = m_top / "outside";
        fs::create_directories(m_outside / "dir");
        std::ofstream(m_outside / "secret.txt") << "secret";
        std::ofstream(m_outside / "dir" / "f.txt") << "outside f";
        fs::create_directories(m_top / "game" / "Data" / "Sub");
        m_previous = fs::current_path();
        fs::current_path(m_top / "game");
        std::ofstream("Data/real.txt") << "inside";
        fs::create_symlink(m_outside / "secret.txt", "Data/out.txt");
        fs::create_symlink("../../outside/secret.txt", "Data/rel_out.txt");
        fs::create_symlink(m_outside / "dir", "Data/outdir");
        fs::create_symlink("real.txt", "Data/in.txt");
        ASSERT_EQ(::mkfifo("Data/pipe", 0644), 0);
        m_snapshot = Snapshot();
        m_walk = ForceComponentWalk(GetParam());
    }
    void TearDown() override
    {
        ForceComponentWalk(m_walk);
        fs::current_path(m_previous);
        std::error_code ec;
        fs::remove_all(m_top, ec);
    }
    bool Walking() const { return GetParam(); }

    // Every file outside with its contents.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_outside))
            files[entry.path().string()] = entry.is_regular_file() ? ReadText(entry.path()) : "(folder)";
        return files;
    }
    void ExpectOutsideUntouched() const { EXPECT_EQ(Snapshot(), m_snapshot); }

    fs::path m_top;
    fs::path m_outside;
    fs::path m_previous;
    std::map<std::string, std::string> m_snapshot;
    bool m_walk = false;
};

// Game paths that lead out of the folder, however they are spelt.
const char* const kLeadingOut[] = {
    "Data\\out.txt",           "Data\\rel_out.txt",         "Data\\outdir\\f.txt", "data\\OUTDIR\\F.TXT",
    "..\\outside\\secret.txt", "Data\\..\\..\\outside\\secret.txt", "Data\\outdir\\new.txt",
};

TEST_P(GameFolderTest, PathsThatLeadOutDoNotExistForTheResolver)
{
    for (const char* path : kLeadingOut) {
        SCOPED_TRACE(path);
        std::string real;
        EXPECT_EQ(ResolveGamePath(path, &real), GamePathStatus::LeadsOutside);
        EXPECT_FALSE(ResolveExistingPath(path, &real));
        EXPECT_FALSE(PathExists(path));
        EXPECT_FALSE(IsRegularFile(path));
    }
    EXPECT_FALSE(IsDirectory("data\\outdir"));
    EXPECT_EQ(ResolveGamePath("Data\\Real.TXT", nullptr), GamePathStatus::Exists);
    EXPECT_EQ(ResolveGamePath("Data\\Sub\\..\\real.txt", nullptr), GamePathStatus::Exists);
    EXPECT_EQ(ResolveGamePath("Data\\Sub\\missing.txt", nullptr), GamePathStatus::Missing);
    // A link that stays inside is followed by openat2; the walk follows none.
    EXPECT_EQ(ResolveGamePath("Data\\in.txt", nullptr),
              Walking() ? GamePathStatus::LeadsOutside : GamePathStatus::Exists);
}

TEST_P(GameFolderTest, EveryFileFunctionRefusesPathsThatLeadOut)
{
    for (const char* gamePath : kLeadingOut) {
        SCOPED_TRACE(gamePath);
        const std::string path = ResolvePath(gamePath);
        std::vector<char> bytes;
        std::string error;
        EXPECT_EQ(ReadGameFile(path, bytes, &error), E_FAIL);
        EXPECT_TRUE(bytes.empty());
        EXPECT_TRUE(error.find("leads outside the game folder") != std::string::npos ||
                    error.find("goes through a symbolic link") != std::string::npos)
            << error;
        EXPECT_EQ(ReadGameFileRange(path, 0, 1, bytes), E_FAIL);
        EXPECT_EQ(GetGameFileSize(path), -1);
        EXPECT_EQ(OpenGameFile(path, O_RDONLY), -1);
        EXPECT_EQ(OpenGameFile(path, O_WRONLY | O_CREAT | O_TRUNC), -1);
        EXPECT_EQ(OpenGameFile(path, O_WRONLY | O_APPEND), -1);
        const char text[] = "overwritten";
        EXPECT_EQ(WriteGameFileAtomically(path, text, sizeof text), E_FAIL);
        if (std::string(gamePath).find("out.txt") == std::string::npos) {
            // A link itself is an entry inside the folder; what lies behind
            // one is not.
            EXPECT_EQ(RemoveGameFile(path), E_FAIL);
            EXPECT_EQ(RenameGameFile(path, "Data/taken.txt"), E_FAIL);
            EXPECT_EQ(RenameGameFile("Data/real.txt", path), E_FAIL);
        }
        EXPECT_EQ(CreateGameFolder(std::string(gamePath) + "\\Made\\Deeper"), E_FAIL);
        EXPECT_EQ(ReadText("Data/real.txt"), "inside");
    }
    EXPECT_EQ(RemoveGameFile("Data/outdir/f.txt"), E_FAIL);
    ExpectOutsideUntouched();
    EXPECT_FALSE(fs::exists("Data/taken.txt"));
}

TEST_P(GameFolderTest, WorkInsideTheFolderGoesOn)
{
    std::vector<char> bytes;
    ASSERT_EQ(ReadGameFile("Data/real.txt", bytes), S_OK);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "inside");
    ASSERT_EQ(ReadGameFileRange("Data/Sub/../real.txt", 2, 3, bytes), S_OK);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "sid");
    EXPECT_EQ(GetGameFileSize("Data/real.txt"), 6);
    // Through the link that stays inside, only where links are followed.
    EXPECT_EQ(ReadGameFile("Data/in.txt", bytes), Walking() ? E_FAIL : S_OK);

    ASSERT_EQ(CreateGameFolder("data\\SUB\\Made\\Deeper"), S_OK);
    EXPECT_TRUE(fs::is_directory("Data/Sub/Made/Deeper"));
    fs::remove_all("Data/Sub/Made");
    ASSERT_EQ(WriteGameFileAtomically("Data/Sub/new.txt", "new", 3), S_OK);
    EXPECT_EQ(ReadText("Data/Sub/new.txt"), "new");
    int fd = OpenGameFile("Data/Sub/new.txt", O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "er", 2), 2);
    // The descriptor blocks again as the caller asked.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
    EXPECT_EQ(ReadText("Data/Sub/new.txt"), "newer");
    ASSERT_EQ(RenameGameFile("Data/Sub/new.txt", "Data/renamed.txt"), S_OK);
    EXPECT_EQ(ReadText("Data/renamed.txt"), "newer");
    ASSERT_EQ(RemoveGameFile("Data/renamed.txt"), S_OK);
    EXPECT_FALSE(fs::exists("Data/renamed.txt"));
    ASSERT_EQ(RemoveGameFile("Data/Sub"), S_OK);
    EXPECT_FALSE(fs::exists("Data/Sub"));
    // Removing or renaming a link touches the link, not what it points at.
    ASSERT_EQ(RenameGameFile("Data/out.txt", "Data/moved.txt"), S_OK);
    ASSERT_EQ(RemoveGameFile("Data/moved.txt"), S_OK);
    EXPECT_FALSE(fs::is_symlink("Data/moved.txt"));
    ExpectOutsideUntouched();
}

TEST_P(GameFolderTest, WritingOverALinkIsRefusedAndTheLinkStays)
{
    for (const char* path : {"Data/in.txt", "Data/out.txt"}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_EQ(WriteGameFileAtomically(path, "x", 1, &error), E_FAIL);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(fs::is_symlink(path));
    }
    EXPECT_EQ(ReadText("Data/real.txt"), "inside");
    ExpectOutsideUntouched();
    // The tools' writer follows links as before.
    ASSERT_EQ(WriteFileAtomically("Data/in.txt", "tool", 4), S_OK);
    EXPECT_FALSE(fs::is_symlink("Data/in.txt"));
}

// Runs call on another thread; a call stuck in open() or read() on the pipe
// is freed by opening the pipe's other end, and fails the test.
void ExpectReturnsWithoutBlocking(const std::function<void()>& call, const char* pipe)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return;
    ADD_FAILURE() << "blocked on the named pipe";
    int other = ::open(pipe, O_RDWR | O_NONBLOCK);
    done.wait();
    ::close(other);
}

TEST_P(GameFolderTest, NamedPipesAndFoldersAreNeverOpened)
{
    ExpectReturnsWithoutBlocking(
        [] {
            for (const char* path : {"Data/pipe", "Data/Sub"}) {
                std::vector<char> bytes;
                std::string error;
                EXPECT_EQ(ReadGameFile(path, bytes, &error), E_FAIL) << path;
                EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
                EXPECT_EQ(ReadWholeFile(path, bytes), E_FAIL) << path;
                EXPECT_EQ(ReadGameFileRange(path, 0, 0, bytes), E_FAIL) << path;
                EXPECT_EQ(GetGameFileSize(path), -1) << path;
                EXPECT_EQ(OpenGameFile(path, O_RDONLY), -1) << path;
                EXPECT_EQ(OpenGameFile(path, O_WRONLY | O_CREAT | O_TRUNC), -1) << path;
                EXPECT_EQ(WriteGameFileAtomically(path, "x", 1), E_FAIL) << path;
            }
        },
        "Data/pipe");
    struct stat st;
    ASSERT_EQ(::lstat("Data/pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_P(GameFolderTest, ListingsLeaveOutLinksThatLeadOut)
{
    std::vector<std::string> names;
    for (const FindData& found : FindFiles("data\\*"))
        names.push_back(found.name);
    std::vector<std::string> expected = {"in.txt", "pipe", "real.txt", "Sub"};
    if (Walking())
        expected.erase(expected.begin());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(FindFiles("Data\\outdir\\*").empty());
}

INSTANTIATE_TEST_SUITE_P(Openat2AndWalk, GameFolderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ComponentWalk") : std::string("Openat2");
                         });

} // namespace
