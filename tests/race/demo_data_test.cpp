// The race's demo data files as the build assembles them name each other
// correctly: every shot's model, particle template, hit shot and sound is
// there; the sound table has every sound the race asks for by name; the
// text table has a text for every word the race posts and for every goods
// name; the cars have names of their own and no shown text names a real car
// maker; config.cfg holds the race's settings.
#include "BuiltGameFiles.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "LevelFileParse.h"
#include "core/TextReader.h"
#include "race/GameData.h"
#include "scene/ParticleFiles.h"
#include "sound/SoundTable.h"
#include "Regex.h"

namespace fs = std::filesystem;

namespace
{

const fs::path kGame = fs::path(KOVRANT_GAME_DIR);

std::string ReadText(const fs::path& path)
{
    const std::vector<uint8_t> bytes = race_test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (char c : line)
        if (c == ';')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    return fields;
}

// The lines as the game reads them: comments and blank lines dropped.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    CPTextReader reader(text.data(), text.size());
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back(line);
    return lines;
}

// The game folder's text table, read as the game reads it (from the folder it runs in).
void LoadGameStrings(CPGameData& data)
{
    const fs::path previous = fs::current_path();
    fs::current_path(kGame);
    data.LoadStrings();
    fs::current_path(previous);
}

class DemoDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GameFolderHas("Data/shots.txt"));
    }
};

} // namespace

TEST_F(DemoDataTest, EveryShotFindsWhatItNames)
{
    std::set<std::string> templates;
    for (const char* file : {"particles.dat", "spots.dat"}) {
        const std::string text = ReadText(kGame / "Data" / file);
        std::vector<ParticleTemplateLine> lines;
        ReadParticleTemplates(text.data(), text.size(), file, &lines);
        for (const ParticleTemplateLine& t : lines)
            templates.insert(t.name);
    }
    for (const char* name : {"smoke3car", "iskra3blue", "derbis", "pil_", "gilze", "wall", "firethrower"})
        EXPECT_EQ(templates.count(name), 1u) << "the race spawns " << name;

    std::map<std::string, std::vector<std::string>> shots;
    for (const std::string& line : Lines(ReadText(kGame / "Data" / "shots.txt"))) {
        const std::vector<std::string> f = Fields(line);
        ASSERT_GE(f.size(), 3u) << line;
        EXPECT_TRUE(shots.emplace(f[0], f).second) << "one line per shot: " << f[0];
    }
    const std::map<std::string, size_t> fieldsByKind = {{"bullet", 8}, {"rocket", 8}, {"burst", 7}};
    for (const auto& [name, f] : shots) {
        SCOPED_TRACE(name);
        ASSERT_EQ(fieldsByKind.count(f[1]), 1u) << "kind " << f[1];
        ASSERT_EQ(f.size(), fieldsByKind.at(f[1]));
        const std::string sound = f.back().substr(0, f.back().find(','));
        if (sound != "none") {
            EXPECT_TRUE(fs::is_regular_file(kGame / "Data" / "Sounds" / sound)) << sound;
        }
        if (f[1] == "burst") {
            EXPECT_EQ(templates.count(f[2]), 1u) << f[2];
            EXPECT_GT(std::stoi(f[3]), 0) << "count";
        } else {
            EXPECT_GT(std::stof(f[2]), 0.0f) << "speed";
            EXPECT_EQ(shots.count(f[5]), 1u) << "hit or explosion " << f[5];
            EXPECT_TRUE(fs::is_regular_file(kGame / "Data" / "Meshes" / f[6])) << f[6];
        }
    }
    for (const char* name : {"trasser11", "trasser12", "trasser13", "srocket1", "rocket1", "plazma", "gauss1",
                             "sparks4", "sparks4red", "sparks4_remont", "sparks4_gloom"})
        EXPECT_EQ(shots.count(name), 1u) << "the race fires " << name;
    EXPECT_EQ(shots.at("rocket1")[2], "17") << "the launcher aims for a launch speed of 17";
}

TEST_F(DemoDataTest, TheSoundTableHasTheRacesSounds)
{
    const std::string text = ReadText(kGame / "Data" / "Sounds" / "Sounds.dat");
    std::map<std::string, SoundTableLine> table;
    for (const SoundTableLine& line : ParseSoundTable(text.data(), text.size()))
        table[line.name] = line;
    for (const char* name : {"chik", "bonus_fast", "bonus_slow", "bonus_plus", "bonus_minus", "enter_sumrak", "hit1",
                             "hit2"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(table.count(name), 1u);
        EXPECT_EQ(table[name].mode, 1) << "placed in the world";
    }
    for (const auto& [name, line] : table)
        EXPECT_TRUE(fs::is_regular_file(kGame / "Data" / "Sounds" / line.file)) << name << ": " << line.file;
    for (const char* car : {"slam.wav", "main.wav", "vizg.wav", "stop.wav"})
        EXPECT_TRUE(fs::is_regular_file(kGame / "Data" / "Sounds" / car)) << car;
}

TEST_F(DemoDataTest, EveryWordTheRaceShowsHasAText)
{
    CPGameData data;
    LoadGameStrings(data);
    for (const char* key : {"remont!", "uskorenie!", "zamedlenie!", "sposobnost-1!", "sposobnost+1!", "uron_x2!",
                            "krug_proiden!", "posledniy_krug!", "finish!", "lost!", "proigrish!", "carcrashed!",
                            "checkpoint!", "timeout!", "bonus_time", "drift_time", "1st", "2nd", "3rd", "4th",
                            "level1", "level2", "zil_130_", "none", "menu_title", "settings_title"})
        EXPECT_FALSE(data.GetString(key).empty()) << key;
    // Every goods of the shop has its name and its description.
    size_t goods = 0;
    for (const std::string& line : Lines(ReadText(kGame / "Data" / "shop.txt"))) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "preset" || f.size() < 4)
            continue;
        SCOPED_TRACE(f[1]);
        ++goods;
        EXPECT_FALSE(data.GetString(f[1]).empty());
        EXPECT_FALSE(data.GetString(f[f.size() - 2]).empty()) << "the description " << f[f.size() - 2];
    }
    EXPECT_GE(goods, 14u) << "one or two of each kind at least";
}

TEST_F(DemoDataTest, TheCarsHaveNamesOfTheirOwnAndNoShownTextNamesACarMaker)
{
    CPGameData data;
    LoadGameStrings(data);
    // Every car a player picks or meets: the three cars, their colours in a
    // single race and the career's opponents.
    for (const char* car : {"zil_130_", "saloon_", "coupe_"})
        for (const char* variant : {"", "1", "2", "3"})
            EXPECT_FALSE(data.GetString(std::string(car) + variant).empty()) << car << variant;
    for (const char* opponent : {"subaru1", "subaru2", "subaru3"})
        EXPECT_FALSE(data.GetString(opponent).empty()) << opponent;
    EXPECT_EQ(data.GetString("zil_130_"), "Lorry");

    // The texts (right of the "~"; the keys are the game's own names) and the
    // key assignment's action names.
    std::vector<std::string> shown;
    for (const std::string& line : Lines(ReadText(kGame / "Data" / "strings.txt")))
        if (const size_t tilde = line.find('~'); tilde != std::string::npos)
            shown.push_back(line.substr(tilde + 1));
    for (const std::string& line : Lines(ReadText(kGame / "Actions.cfg")))
        shown.push_back(Fields(line).size() > 1 ? Fields(line)[1] : line);
    ASSERT_GT(shown.size(), 100u);
    const std::regex maker("\\b(zil|subaru|toyota|celica|lister|uaz|volkswagen|touareg|toureg|lada|kamaz|gaz|volga|jeep|"
                           "ford|bmw|audi|mercedes|porsche|ferrari|nissan|honda|mitsubishi|impreza|lancer|hummer)\\b",
                           std::regex::icase);
    for (const std::string& text : shown)
        EXPECT_FALSE(std::regex_search(text, maker)) << text;
}

// No car carries or drops mines: what the shop says of each one it sells.
TEST_F(DemoDataTest, TheShopSaysAMineIsNeverDropped)
{
    CPGameData data;
    LoadGameStrings(data);
    size_t mines = 0;
    for (const std::string& line : Lines(ReadText(kGame / "Data" / "shop.txt"))) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] != "mine")
            continue;
        SCOPED_TRACE(f[1]);
        ++mines;
        const std::string text = data.GetString(f[f.size() - 2]);
        EXPECT_NE(text.find("No car drops mines in a race"), std::string::npos) << text;
        EXPECT_NE(text.find("sells back for its price"), std::string::npos) << text;
    }
    EXPECT_GE(mines, 1u);
}

TEST_F(DemoDataTest, ConfigHoldsTheRaceSettings)
{
    std::map<std::string, std::string> values;
    for (const std::string& line : Lines(ReadText(kGame / "config.cfg"))) {
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        values[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    const std::map<std::string, std::string> race = {
        {"rolling", "0"}, {"quadlevels", "0"}, {"static", "0"}, {"plane", "0"},      {"cam_speed", "1"},
        {"dust", "1"},    {"psystems", "25"},  {"distance", "200"}, {"blur", "0"},   {"weather", "0"}};
    for (const auto& [key, value] : race)
        EXPECT_EQ(values[key], value) << key;
}
