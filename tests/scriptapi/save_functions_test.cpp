// The progress functions as scripts use them: save slots written, loaded,
// listed and deleted (and hostile slot names refused with every file left
// as it was), record tables ranked and listed, the bonus list, and the
// centre path's angles and points on the test level.
#include "ScriptLevel.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "platform/system/PathResolver.h"
#include "race/GameData.h"
#include "race/SaveSlot.h"
#include "race/ScoreTable.h"
#include "script/ScriptSandbox.h"

namespace
{
using script_level::LevelScriptTest;

class SaveFunctionsTest : public LevelScriptTest
{
protected:
    // A whole slot file of that profile, written as the game writes one.
    static void WriteSlot(int slot, const std::string& profile, float bestTimeOfLevel1 = 0.0f)
    {
        ASSERT_EQ(CreateGameFolder(kSaveFolder), S_OK);
        SaveSlotData data;
        data.profileName = profile;
        data.playerName = "zil_130_";
        data.time.year = 2024;
        data.time.month = 5;
        data.time.day = uint16_t(1 + slot);
        data.racesPassed = 2;
        data.points = 30;
        data.levels[0].bestTime = bestTimeOfLevel1;
        CPFileWriter writer(SaveSlotPath(slot));
        EncodeSaveSlot(writer, data);
        ASSERT_EQ(writer.Save(), S_OK);
    }
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The harness folder has "Data" already: the saves folder is made in it.
    static std::string SlotFile(int slot) { return "Data/Saves/save" + std::to_string(slot) + ".sav"; }
};

const char* const kLabels = "local function labels() local n, t = GetSaves() Record(n, unpack(t, 1, 6)) end\n";

std::string WithLabels(const std::string& rest) { return kLabels + rest; }

TEST_F(SaveFunctionsTest, ASaveGoesRoundWithTheProfileAndItsBestTimes)
{
    auto progress = [](ScriptWorld& w) {
        w.gameData->ResetProgress("Ann");
        w.gameData->SetPlayerName("zil_130_");
        w.gameData->SetRacesPassed(4);
        w.gameData->SetPoints(17);
        w.gameData->GetLevelRecord(0)->bestTime = 83.5f;
        w.gameData->GetLevelRecord(11)->bestTime = 61.25f;
    };
    EXPECT_EQ(Run(WithLabels("SaveGame() labels()"), 1, progress),
              (std::vector<std::string>{"6|Ann|||||"}));
    // A fresh game: nothing of Ann until her slot is loaded.
    EXPECT_EQ(Run("Record(GetProfileName(), GetPlayerName()) LoadGame('save0.sav')"
                  " Record(GetProfileName(), GetPlayerName(), GetNumRacesPassed(), GetPoints())"
                  " Record(GetBestTimeAttack2(0)) Record(GetBestTimeAttack2(11))"),
              (std::vector<std::string>{"|", "Ann|zil_130_|4|17", "1|23|50", "1|1|25"}));
    EXPECT_EQ(world->gameData->GetCurrentSlot(), 0);
}

TEST_F(SaveFunctionsTest, SlotsAreListedDeletedAndChosen)
{
    WriteSlot(1, "Bo");
    RunRows(std::vector<ScriptRow>{
        {"only save1.sav holds a save", WithLabels("labels()").c_str(), {"6||Bo||||"}},
        {"a deleted slot is empty and the first free one for SaveGame",
         WithLabels("SetProfileName('Cy') SaveGame() labels() DeleteSave('save0.sav') DeleteSave('save1.sav')"
                    " labels() SetProfileName('Di') SaveGame() labels()")
             .c_str(),
         {"6|Cy|Bo||||", "6||||||", "6|Di|||||"}},
    });
    EXPECT_TRUE(std::filesystem::exists(SlotFile(1)));
    EXPECT_EQ(std::filesystem::file_size(SlotFile(1)), 0u) << "a deleted slot is an empty file";
}

// Only the six slot names are slots: everything else is refused with a line
// and every file stays byte for byte as it was.
TEST_F(SaveFunctionsTest, HostileSlotNamesTouchNoFile)
{
    WriteFile("config.cfg", "screenWidth 1024\r\n");
    WriteFile("Data/Saves.sav", "not a slot");
    WriteSlot(0, "Ann", 70.0f);
    WriteSlot(1, "Bo");
    const std::string config = Read("config.cfg"), slot0 = Read(SlotFile(0)), slot1 = Read(SlotFile(1));
    ASSERT_FALSE(slot0.empty());
    ASSERT_FALSE(slot1.empty());
    const char* const names[] = {"'..\\\\config.cfg'", "'../config.cfg'", "'..\\\\..\\\\config.cfg'",
                                 "'save6.sav'", "'save0.sav\\0x'", "'Saves\\\\save0.sav'", "'/tmp/save0.sav'",
                                 "'save-1.sav'", "'save00.sav'", "''", "nil", "{}"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(std::string("SetProfileName('Eve') LoadGame(") + name + ") DeleteSave(" + name +
                      ") Record(GetProfileName())"),
                  (std::vector<std::string>{"Eve"}));
        EXPECT_NE(log.find("refused: slots are save0.sav .. save5.sav"), std::string::npos) << log;
        EXPECT_EQ(Read("config.cfg"), config);
        EXPECT_EQ(Read(SlotFile(0)), slot0);
        EXPECT_EQ(Read(SlotFile(1)), slot1);
        EXPECT_EQ(Read("Data/Saves.sav"), "not a slot");
        for (int slot = 2; slot < kSaveSlotCount; ++slot)
            EXPECT_FALSE(std::filesystem::exists(SlotFile(slot)));
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/save0.sav.tmp"));
}

TEST_F(SaveFunctionsTest, RecordsAreRankedAndListed)
{
    // One race of three rounds, the best 75.25 s.
    auto race = [](ScriptWorld& w) {
        const float times[] = {80.5f, 75.25f, 90.0f};
        for (int i = 0; i < 3; ++i) {
            w.gameData->SetCurrentRound(i + 1);
            w.gameData->StoreRoundTime(times[i]);
        }
    };
    const char* const list = "local function list(n) local t = GetRecords(n) local out = {}\n"
                             "  for i, r in ipairs(t) do out[i] = r[1] .. '=' .. r[2] end\n"
                             "  Record(#t, table.concat(out, ',')) end\n";
    RunRows(std::vector<ScriptRow>{
        {"right after start seven empty records", (std::string(list) + "list(1) list(6)").c_str(),
         {"7|=,=,=,=,=,=,=", "7|=,=,=,=,=,=,="}},
        // After ClearGameData no round has been driven: there is no time to rank.
        {"the best round enters; a race without a driven round enters nothing",
         (std::string(list) + "SetProfileName('Ann') Record(CheckPlayerRecords(1)) list(1) list(2) ClearGameData()"
                              " SetProfileName('Bo') Record(CheckPlayerRecords(1)) list(1)")
             .c_str(),
         {"true", "7|Ann=01:15:25,=,=,=,=,=,=", "7|=,=,=,=,=,=,=", "false", "7|Ann=01:15:25,=,=,=,=,=,="},
         1, nullptr, race},
        {"a table number outside 1..6",
         (std::string(list) + "SetProfileName('Ann') Record(CheckPlayerRecords(0), CheckPlayerRecords(7),"
                              " CheckPlayerRecords(0/0)) list(0) list(7) list() list(1e300)")
             .c_str(),
         {"false|false|false", "0|", "0|", "0|", "0|"}, 1, nullptr, race},
    });
}

TEST_F(SaveFunctionsTest, SaveScoreWritesTheTablesScrambled)
{
    EXPECT_EQ(Run("SetProfileName('Ann') SetNumRounds(1) CheckPlayerRecords(3) SaveScore() Record(GetScore(),"
                  " select('#', SetScoreLine('x', 1, 2)), GetScoreLine(4))",
                  1, [](ScriptWorld& w) {
                      w.gameData->StoreRoundTime(65.5f);
                      w.gameData->SetKills(6);
                  }),
              (std::vector<std::string>{"6|0||0"}));
    CPFileReader reader("Data\\scores.dat", true);
    ASSERT_EQ(reader.Load(), S_OK);
    std::vector<ScoreTable> tables;
    ASSERT_TRUE(ParseScoreFile(reader, tables));
    ASSERT_EQ(tables.size(), 6u);
    EXPECT_EQ(tables[2][0], (ScoreRecord{"Ann", 1, 5, 50}));
    EXPECT_EQ(tables[0][0].name, "");
}

TEST_F(SaveFunctionsTest, TheBonusListKeepsObjectsAndNumbersInOrder)
{
    RunRows(std::vector<ScriptRow>{
        {"added, listed, erased, cleared",
         "InitLevel('level1', false) local a, b = TestLevelObject(1), TestLevelObject(2)\n"
         "local function list() local out = {} for i, e in ipairs(GetBonusList()) do\n"
         "  out[i] = (e[1] == a and 'a' or e[1] == b and 'b' or tostring(e[1])) .. e[2] end\n"
         "  Record(GetBonusesCount(), table.concat(out, ',')) end\n"
         "AddBonus(a, 2) AddBonus(b, 5.9) list() EraseBonus(a) list()\n"
         "AddBonus(nil, 3) AddBonus(TestDeadObject(), 4) list() EraseBonus(nil) list() ClearBonuses() list()",
         {"2|a2,b5", "1|b5", "3|b5,nil3,nil4", "2|b5,nil4", "0|"}},
        // The level deletes its objects with it: their entries stay and read
        // as nil, and letting them go touches nothing that has gone.
        {"bonuses kept across DeleteLevel",
         "InitLevel('level1', false) AddBonus(TestLevelObject(1), 1) AddBonus(TestLevelObject(2), 2) DeleteLevel()\n"
         "local e = GetBonusList() Record(GetBonusesCount(), tostring(e[1][1]), e[1][2], tostring(e[2][1]))\n"
         "EraseBonus(nil) Record(GetBonusesCount()) ClearBonuses() Record(GetBonusesCount())",
         {"2|nil|1|nil", "1", "0"}},
        {"a stopped level's objects go at Stop",
         "InitLevel('level1', false) StartLevel() AddBonus(TestLevelObject(1), 1) StopLevel()"
         " Record(tostring(GetBonusList()[1][1]))",
         {"nil"}},
    });
}

// The list keeps a bounded number of entries: a full one adds nothing
// (nil and why, one line naming the script). Erasing nil and listing walk
// the list, and the walk counts against the script's budget, so a loop of
// them ends at the budget.
TEST_F(SaveFunctionsTest, TheBonusListIsBoundedAndItsWalksCostTheBudget)
{
    const std::string full = "InitLevel('level1', false) local a = TestLevelObject(1)\n"
                             "for i = 1, " + std::to_string(CPGameData::kMaxBonusEntries) +
                             " do assert(AddBonus(a, i) == nil) end\n";
    const uint64_t budget = SetScriptInstructionBudget(2'000'000);
    RunRows(std::vector<ScriptRow>{
        {"a full list", (full + "Record(AddBonus(a, 0)) Record(AddBonus(nil, 0)) Record(GetBonusesCount())\n"
                                "EraseBonus(a) Record(select('#', AddBonus(a, 1)), GetBonusList()[4096][2])")
                            .c_str(),
         {"nil|AddBonus: the bonus list is full", "nil|AddBonus: the bonus list is full", "4096", "0|1"}, 1,
         "Script 't': AddBonus: the bonus list holds 4096 entries, the most it keeps; no more are added"},
        {"erasing nil in a loop", (full + "Update() for i = 1, 1e5 do EraseBonus(nil) end Record('walked')").c_str(),
         {}, 2, "ran more than 2000000 instructions"},
        {"listing in a loop", (full + "Update() for i = 1, 1e5 do GetBonusList() end Record('listed')").c_str(), {},
         2, "ran more than 2000000 instructions"},
    });
    SetScriptInstructionBudget(budget);
}

// A save counts against the script's write cap and the files it may
// create, before anything is written: refused, nothing is written and the
// function gives nil and why; a name longer than a profile keeps is refused
// the same way.
TEST_F(SaveFunctionsTest, SavesCountAgainstTheScriptsLimits)
{
    const uint32_t files = SetScriptFileCreationLimit(1);
    RunRows(std::vector<ScriptRow>{
        {"a second new file",
         "SetProfileName('Ann') Record(SaveGame()) Record(SaveGame()) SetProfileName('Bo') Record(SaveGame())",
         {"", "", "nil|SaveGame: the script may create no more files; nothing is saved"}, 1,
         "Script 't': SaveGame: has created 1 files, the most a script may"},
    });
    SetScriptFileCreationLimit(files);
    EXPECT_TRUE(std::filesystem::exists(SlotFile(0)));
    EXPECT_FALSE(std::filesystem::exists(SlotFile(1)));

    const uint64_t writes = SetScriptWriteLimit(100);
    RunRows(std::vector<ScriptRow>{
        {"a slot larger than the writes left",
         "SetProfileName('Cy') Record(SaveGame()) Record(SaveScore()) Record(DeleteSave('save2.sav'))",
         {"nil|SaveGame: the script's write limit is reached; nothing is saved",
          "nil|SaveScore: the script's write limit is reached; nothing is saved", ""},
         1, "Script 't': has written 0 bytes of its 100; further writes are refused"},
    });
    SetScriptWriteLimit(writes);
    EXPECT_FALSE(std::filesystem::exists(SlotFile(1)));
    EXPECT_FALSE(std::filesystem::exists("Data/scores.dat"));
    EXPECT_EQ(std::filesystem::file_size(SlotFile(2)), 0u) << "an empty slot costs no bytes";

    const std::string longest(kMaxProfileNameLength, 'n');
    RunRows(std::vector<ScriptRow>{
        {"profile names at and past the bound",
         ("SetProfileName('" + longest + "') Record(#GetProfileName())\n"
          "Record(SetProfileName('" + longest + "x')) Record(#GetProfileName()) Record(SaveGame())")
             .c_str(),
         {"64", "nil|SetProfileName: a name of 65 characters is longer than the 64 a profile keeps", "64", ""}, 1,
         "Script 't': SetProfileName: a name of 65 characters is longer than the 64 a profile keeps; refused"},
    });
    SaveSlotData slot;
    ASSERT_EQ(ReadSaveSlot(1, slot), SlotState::Whole);
    EXPECT_EQ(slot.profileName, longest);
}

// A save that replaces its slot costs the write cap what it adds to the
// folder, not its whole size again: a career saves after every race, and a
// long session would otherwise use up the cap and lose its saves. Making the
// slot anew after deleting it costs it all again.
TEST_F(SaveFunctionsTest, ASaveThatReplacesItsSlotCostsOnlyWhatItAdds)
{
    RunRows(std::vector<ScriptRow>{{"the first save", "SetProfileName('Dee') Record(SaveGame())", {""}}});
    const uint64_t slotBytes = std::filesystem::file_size(SlotFile(0));
    ASSERT_GT(slotBytes, 0u);
    const uint64_t writes = SetScriptWriteLimit(3 * slotBytes);
    RunRows(std::vector<ScriptRow>{
        {"fifty saves over a slot, then saves over emptied slots until the cap",
         "SetProfileName('Dee') for i = 1, 50 do local ok, why = SaveGame() if why then Record(i, why) end end\n"
         "Record('fifty')\n"
         "local function anew() for n = 0, 5 do DeleteSave('save' .. n .. '.sav') end Record(SaveGame()) end\n"
         "anew() anew() anew()",
         {"fifty", "", "", "nil|SaveGame: the script's write limit is reached; nothing is saved"}},
    });
    SetScriptWriteLimit(writes);
}

// level1's centre path is a ring of radius 300 about the origin.
TEST_F(SaveFunctionsTest, SplineHelpersWalkTheCentrePath)
{
    const char* const near = "local function near(a, b) return math.abs(a - b) < 1e-3 end\n";
    RunRows(std::vector<ScriptRow>{
        {"a piece's centre n pieces on from the first",
         (std::string(near) + "InitLevel('level1', false) Record(GetSplineLineCount())\n"
                              "for _, n in ipairs({0, 5, -3}) do\n"
                              "  local x, y, z = GetSplineLinePoint(n) local px, py, pz = TestPiece(math.max(n, 0))\n"
                              "  Record(n, near(x, px) and near(y, py) and near(z, pz))\n"
                              "end\n"
                              "Record(select('#', GetSplineLinePoint(1e300)))")
             .c_str(),
         {"1", "0|true", "5|true", "-3|true", "3"}},
        {"the closest centre, n pieces back or forward",
         (std::string(near) + "InitLevel('level1', false)\n"
                              "local x, y = TestPiece(10)\n"
                              "local function at(n, piece)\n"
                              "  local cx, cy, half, angle = GetClosestLineCenter(x, y, 99, n)\n"
                              "  local px, py, _, pangle = TestPiece(piece)\n"
                              "  Record(n, near(cx, px) and near(cy, py), half, near(angle, pangle - 1.5707964))\n"
                              "end\n"
                              "at(0, 9) at(1, 8) at(-1, 10) at(-2, 11)\n"
                              "Record(select('#', GetClosestLineCenter(0, 0, 0, 0)),"
                              " select('#', GetClosestLineCenter(0/0, 0, 0, 0)))")
             .c_str(),
         {"0|true|0.5|true", "1|true|0.5|true", "-1|true|0.5|true", "-2|true|0.5|true", "0|0"}},
        {"the player's heading and the angle of the piece it is on",
         (std::string(near) + "InitLevel('level1', false)\n"
                              "local x, y, z, angle = TestPiece(30) TestPlacePlayer(x, y, z)\n"
                              "TestSetLevelValue('heading', 1.25)\n"
                              "local heading, a = GetPlayerSplineAngle(true) Record(heading, near(a, angle))\n"
                              "x, y, z, angle = TestPiece(32) TestPlacePlayer(x, y, z)\n"
                              "heading, a = GetPlayerSplineAngle() Record(near(a, angle), a >= 0, a < 6.2831855)")
             .c_str(),
         {"1.25|true", "true|true|true"}},
        // The piece found last belongs to the deleted level's path: the next
        // level's path starts from its own.
        {"a new level's path after the old one went",
         (std::string(near) + "InitLevel('level1', false) local x, y, z = TestPiece(40) TestPlacePlayer(x, y, z)\n"
                              "GetPlayerSplineAngle(true) DeleteLevel()\n"
                              "InitLevel('level1', false) local x, y, z, angle = TestPiece(3) TestPlacePlayer(x, y, z)\n"
                              "local _, a = GetPlayerSplineAngle() Record(near(a, angle))")
             .c_str(),
         {"true"}},
        {"without a level or a path",
         "Record(select('#', GetPlayerSplineAngle()), select('#', GetSplineLinePoint(0)),"
         " select('#', GetClosestLineCenter(1, 2, 3, 0)), GetSplineLineCount())\n"
         "InitLevel('level1', false) StartLevel() StopLevel()\n"
         "Record(select('#', GetPlayerSplineAngle(true)), select('#', GetSplineLinePoint(0)),"
         " select('#', GetClosestLineCenter(1, 2, 3, 0)))",
         {"0|0|0|1", "0|0|0"}},
    });
}

// Every function of the group with arguments that name nothing usable, with
// and without a level: nothing raises, no slot is written, and the files in
// the folder stay as they were.
TEST_F(SaveFunctionsTest, BadArgumentsChangeNothing)
{
    WriteFile("config.cfg", "screenWidth 1024\r\n");
    WriteSlot(0, "Ann");
    const std::string slot0 = Read(SlotFile(0));
    ASSERT_FALSE(slot0.empty());
    const std::string script =
        "local functions = {'LoadGame', 'DeleteSave', 'GetSaves', 'CheckPlayerRecords', 'GetRecords',"
        " 'GetScore', 'SetScoreLine', 'GetScoreLine', 'AddBonus', 'EraseBonus', 'GetBonusesCount',"
        " 'GetBonusList', 'GetPlayerSplineAngle', 'GetSplineLineCount', 'GetSplineLinePoint',"
        " 'GetClosestLineCenter'}\n"
        "local dead = TestDeadObject()\n"
        "local lists = {{}, {nil, nil, nil, nil}, {{}, {}, {}, {}}, {true, false, true, false},"
        " {0/0, 0/0, 0/0, 0/0}, {1e300, -1e300, 1e300, -1e300}, {dead, 1, 2, 3}, {globalObject, 'x', 1, 2},"
        " {'..\\\\config.cfg', '/x', 'a/b', 'save9.sav'}}\n"
        "local function all(tag)\n"
        "  local failed = 0\n"
        "  for _, name in ipairs(functions) do\n"
        "    for _, list in ipairs(lists) do\n"
        "      if not pcall(_G[name], unpack(list, 1, 4)) then failed = failed + 1 end\n"
        "    end\n"
        "  end\n"
        "  Record(tag, failed, GetProfileName())\n"
        "end\n"
        "SetProfileName('Eve')\n"
        "all('no level')\n"
        "InitLevel('level1', false) StartLevel()\n"
        "all('level')\n";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"no level|0|Eve", "level|0|Eve"})) << log;
    EXPECT_EQ(Read("config.cfg"), "screenWidth 1024\r\n");
    EXPECT_EQ(Read(SlotFile(0)), slot0);
}
} // namespace
