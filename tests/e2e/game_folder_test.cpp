// The build assembles the game folder again at every build (and at every
// `./build.sh run`): what the game wrote there for the player must survive it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../BuiltGameFiles.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

int Assemble(const fs::path& game)
{
    const std::string command = std::string("bash '") + KOVRANT_SOURCE_DIR + "/tools/assemble_game.sh' '" +
                                KOVRANT_SOURCE_DIR + "/content' '" + game.string() + "' '" + KOVRANT_TOOLS_DIR +
                                "' > /dev/null";
    return std::system(command.c_str());
}

class AssembledFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovrant_assembled_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_game = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_game, ec);
    }
    fs::path m_game;
};
}

TEST_F(AssembledFolder, APlayersSettingsKeysRecordsAndSavesOutliveTheNextBuild)
{
    ASSERT_TRUE(ToolIsBuilt("makemeshes"));
    const fs::path content = fs::path(KOVRANT_SOURCE_DIR) / "content";
    ASSERT_EQ(Assemble(m_game), 0);
    // A new folder gets the first form of the player's files.
    EXPECT_EQ(ReadText(m_game / "config.cfg"), ReadText(content / "config.cfg"));
    EXPECT_EQ(ReadText(m_game / "Actions.cfg"), ReadText(content / "Actions.cfg"));
    EXPECT_TRUE(fs::is_directory(m_game / "Data/Saves"));

    // The player plays: settings, a key, a record and a save slot written;
    // and a data file of the game's has gone stale.
    const struct
    {
        const char* file;
        const char* text;
    } played[] = {
        {"config.cfg", "screenWidth = 1024\r\nmusicVolume = 20\r\n"},
        {"Actions.cfg", "fire;Fire;F;false\r\n"},
        {"Data/scores.dat", "records"},
        {"Data/Saves/save1.sav", "slot one"},
    };
    for (const auto& p : played)
        WriteText(m_game / p.file, p.text);
    WriteText(m_game / "Data/strings.txt", "stale");

    ASSERT_EQ(Assemble(m_game), 0);
    for (const auto& p : played) {
        EXPECT_EQ(ReadText(m_game / p.file), p.text) << p.file;
    }
    EXPECT_EQ(ReadText(m_game / "Data/strings.txt"), ReadText(content / "Data/strings.txt"))
        << "the game's own data is brought up to date";
}

// A settings file the player never changed is the game's own: a new build
// brings what it ships now (here: the folder holds what an older build
// shipped).
TEST_F(AssembledFolder, AFileThePlayerNeverChangedFollowsWhatTheBuildShips)
{
    ASSERT_TRUE(ToolIsBuilt("makemeshes"));
    const fs::path content = fs::path(KOVRANT_SOURCE_DIR) / "content";
    ASSERT_EQ(Assemble(m_game), 0);
    const std::string older = "mine;Drop a mine;M;false\r\n";
    WriteText(m_game / "Actions.cfg", older);
    WriteText(m_game / ".shipped/Actions.cfg", older);
    WriteText(m_game / "config.cfg", "screenWidth = 1024\r\n"); // the player's
    ASSERT_EQ(Assemble(m_game), 0);
    EXPECT_EQ(ReadText(m_game / "Actions.cfg"), ReadText(content / "Actions.cfg"));
    EXPECT_EQ(ReadText(m_game / "config.cfg"), "screenWidth = 1024\r\n");
}
