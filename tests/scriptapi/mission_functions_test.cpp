// The mission scripts' functions on the test level and a mission file: the
// mission records, enemy types from sources at a fair distance (more than 25
// and less than 40 from the player) or from the record's list, places for
// enemies inside the level, the shown mission checkpoint moved, and the
// inert enemy entries.
#include "ScriptLevel.h"

#include <deque>

namespace
{
using script_level::LevelScriptTest;

// The player stands at (0, 0, 1); the sources "near", "far" and "edge" lie
// 30, 40 and 25 units away on the x axis.
const char* const kMission = "10 1 2 3 A,30;B,70 0 X,100\r\n"
                             "20.5 4 5 6 C,100 1 Y,100\r\n"
                             "sources\r\n"
                             "near 1 1 5 P,100\r\n"
                             "far 1 1 6 Q,100\r\n"
                             "edge 1 1 7 R,100\r\n"
                             "near 2 0 8 S,100\r\n"
                             "near n30 1 0 P,100\r\n"
                             "far n40 1 0 P,100\r\n"
                             "edge n25 1 0 P,100\r\n";

class MissionFunctionsTest : public LevelScriptTest
{
protected:
    void SetUp() override
    {
        LevelScriptTest::SetUp();
        WriteFile("Data/Levels/mission_test.txt", kMission);
    }
};

const char* const kLoad = "InitLevel('level1', false) LoadMissionInfo('mission_test.txt')\n";

// The rest of a row's script after the level and the mission are loaded;
// the text lives as long as the test program.
const char* Loaded(const std::string& rest)
{
    static std::deque<std::string> sources;
    return sources.emplace_back(kLoad + rest).c_str();
}

TEST_F(MissionFunctionsTest, MissionRecordsAreCountedAndReadInOrder)
{
    RunRows(std::vector<ScriptRow>{
        {"the two records", Loaded("Record(GetCheckPointsCount())"
                                                 " Record(GetCheckPointInfo(0)) Record(GetCheckPointInfo(1.9))"),
         {"2", "1|2|3|10", "4|5|6|20.5"}},
        {"a record the mission lacks reads as zeros",
         Loaded("Record(GetCheckPointInfo(2)) Record(GetCheckPointInfo(-1)) Record(GetCheckPointInfo(1e300))"),
         {"0|0|0|0", "0|0|0|0", "0|0|0|0"}},
        {"no mission read", "Record(GetCheckPointsCount(), GetCheckPointInfo(0))", {"0|0|0|0|0"}},
    });
}

TEST_F(MissionFunctionsTest, ASourceIsFairStrictlyBetween25And40UnitsAway)
{
    RunRows(std::vector<ScriptRow>{
        {"30 is fair, 25 and 40 are not",
         Loaded("Record(IsEnemySourceNear(true, 'n30'), IsEnemySourceNear(true, 'n25'),"
                              " IsEnemySourceNear(true, 'n40'))"),
         {"true|false|false"}},
        {"only sources of the state asked for",
         Loaded("Record(IsEnemySourceNear(false, '2'), IsEnemySourceNear(true, '2'),"
                              " IsEnemySourceNear(false, 'n30'), IsEnemySourceNear(true, 'unknown'))"),
         {"true|false|false|false"}},
        {"measured from where the player is now",
         Loaded("TestPlacePlayer(30, 30, 1) Record(IsEnemySourceNear(true, 'n30'))"
                              " TestPlacePlayer(60, 30, 1) Record(IsEnemySourceNear(true, 'n30'))"),
         {"true", "false"}},
        {"without a level there is no answer",
         "LoadMissionInfo('mission_test.txt') Record(select('#', IsEnemySourceNear(true, 'n30')))", {"0"}},
    });
}

TEST_F(MissionFunctionsTest, GetEnemyTypeTakesAFairSourceElseTheMissionRecordsList)
{
    RunRows(std::vector<ScriptRow>{
        {"the one fair source of list 1, by number or by its text",
         Loaded("Record(GetEnemyType(1, true)) Record(GetEnemyType('1', true))"),
         {"P|true|30|0", "P|true|30|0"}},
        {"list 2 has only an inactive source",
         Loaded("Record(GetEnemyType(2, false)) Record(GetEnemyType(2, true))"),
         {"S|true|30|0", "C|false|0|0"}},
        {"no fair source: record n - 1's list, at the player's place",
         Loaded("TestPlacePlayer(100, 200, 1) local t, s, x, y = GetEnemyType(1, true)\n"
                              "Record(t == 'A' or t == 'B', s, x, y)"),
         {"true|false|100|200"}},
        {"a record the mission lacks gives no type",
         Loaded("Record(GetEnemyType(3, true)) Record(GetEnemyType(0, true)) Record(GetEnemyType(-1e300, true))"),
         {"|false|0|0", "|false|0|0", "|false|0|0"}},
        {"without a level there is no answer",
         "LoadMissionInfo('mission_test.txt') Record(select('#', GetEnemyType(1, true)))", {"0"}},
    });
}

TEST_F(MissionFunctionsTest, GetPositionForEnemyKeepsEnemiesInsideTheLevel)
{
    RunRows(std::vector<ScriptRow>{
        {"beside a marker, inside or too near the border of a 1000-unit level",
         "InitLevel('level1', false) Record(GetPositionForEnemy('x', 0, 'm', 100, 50))"
         " Record(GetPositionForEnemy('x', 0, 'm', 500, 0)) Record(GetPositionForEnemy('x', 0, 7, -480, 478))"
         " Record(GetPositionForEnemy('x', 0, 'm', -480, 479))"
         " local ok, x, y = GetPositionForEnemy('x', 0, 'm', 0/0, 0) Record(ok, x ~= x, y)",
         {"true|102|52", "false|502|2", "true|-478|480", "false|-478|481", "false|true|2"}},
        // Without a marker: 40 units across, from ahead of a moving player or
        // from a random side of a standing one; ok says whether the place lies
        // 20 units or more inside the border.
        {"near the player, standing or moving",
         "InitLevel('level1', false)\n"
         "local bad = 0\n"
         "for _, place in ipairs({{0, 0, 0}, {0, 0, 5}, {470, 0, 0}, {-470, 470, 5}}) do\n"
         "  TestPlacePlayer(place[1], place[2], 1) TestSetLevelValue('speed', place[3])\n"
         "  for i = 1, 40 do\n"
         "    local ok, x, y = GetPositionForEnemy('x', 0, nil, 0, 0)\n"
         "    local dx, dy = x - place[1], y - place[2]\n"
         "    if math.abs(dx) > 20.001 or math.abs(dy) > 20.001 or dx * dx + dy * dy < 399.9 then bad = bad + 1 end\n"
         "    if ok ~= (math.abs(x) <= 480 and math.abs(y) <= 480) then bad = bad + 1 end\n"
         "  end\n"
         "end\n"
         "Record(bad)",
         {"0"}},
        {"without a level there is no answer", "Record(select('#', GetPositionForEnemy('x', 0, 'm', 1, 2)))", {"0"}},
    });
}

TEST_F(MissionFunctionsTest, ChangeCheckpointPositionMovesTheShownCheckpointOnly)
{
    RunRows(std::vector<ScriptRow>{
        {"nothing shown, nothing moves",
         "InitLevel('level1', false) ChangeCheckpointPosition(12, 34) local c = TestShowCheckpoint()"
         " Record(TestPosition(c))",
         {"100|0|0"}},
        {"the shown one moves onto the ground there",
         "InitLevel('level1', false) local c = TestShowCheckpoint() ChangeCheckpointPosition(12, 34)"
         " Record(TestPosition(c)) ChangeCheckpointPosition(0/0, 1) ChangeCheckpointPosition(1e300, 1)"
         " Record(TestPosition(c))",
         {"12|34|0", "12|34|0"}},
        {"without a level", "Record(select('#', ChangeCheckpointPosition(1, 2)))", {"0"}},
    });
}

TEST_F(MissionFunctionsTest, MissionFilesOutsideTheLevelFolderAreRefused)
{
    WriteFile("config.cfg", "1 0 0 0\r\n");
    for (const char* name : {"'..\\\\..\\\\config.cfg'", "'../../config.cfg'", "'/etc/passwd'", "''", "nil",
                             "'mission_test.txt\\0x'"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(std::string(kLoad) + "LoadMissionInfo(" + name + ") Record(GetCheckPointsCount())"),
                  (std::vector<std::string>{"2"}));
        EXPECT_NE(log.find("LoadMissionInfo(\""), std::string::npos) << log;
    }
}

TEST_F(MissionFunctionsTest, EnemyDataIsTheEmptyRecordAndAddEnemyChangesNothing)
{
    RunRows(std::vector<ScriptRow>{
        {"any name reads the empty record",
         "Record(GetEnemyData('subaru')) Record(GetEnemyData(5)) Record(select('#', AddEnemy('subaru', 1, 2)))"
         " Record(GetEnemyData('subaru'))",
         {"0||0||", "0||0||", "0", "0||0||"}},
        {"the name is required", "Record((pcall(GetEnemyData)), (pcall(GetEnemyData, {})))", {"false|false"}},
    });
}

// Every function of the group with arguments that name nothing usable, with
// and without a level and mission: only GetEnemyData's missing name raises,
// and the mission read stays.
TEST_F(MissionFunctionsTest, BadArgumentsChangeNothing)
{
    const std::string script =
        "local functions = {'LoadMissionInfo', 'GetCheckPointsCount', 'GetCheckPointInfo', 'GetEnemyType',"
        " 'IsEnemySourceNear', 'GetPositionForEnemy', 'ChangeCheckpointPosition', 'GetEnemyData', 'AddEnemy'}\n"
        "local dead = TestDeadObject()\n"
        "local lists = {{}, {nil, nil, nil, nil, nil}, {{}, {}, {}, {}, {}}, {true, false, true, false, true},"
        " {0/0, 0/0, 0/0, 0/0, 0/0}, {1e300, -1e300, 1e300, -1e300, 1e300}, {dead, dead, dead, dead, dead},"
        " {globalObject, globalObject, 'x', 1, 2}, {'..\\\\config.cfg', '/x', 'a/b', '', 'c:\\\\x'}}\n"
        "local function all(tag)\n"
        "  local failed = 0\n"
        "  for _, name in ipairs(functions) do\n"
        "    for _, list in ipairs(lists) do\n"
        "      if not pcall(_G[name], unpack(list, 1, 5)) then failed = failed + 1 end\n"
        "    end\n"
        "  end\n"
        "  Record(tag, failed, GetCheckPointsCount())\n"
        "end\n"
        "all('no level')\n"
        "InitLevel('level1', false) TestShowCheckpoint()\n"
        "LoadMissionInfo('mission_test.txt')\n"
        "all('level')\n";
    // GetEnemyData raises for the six lists whose first value is no text;
    // LoadMissionInfo("1e+300") finds no file, so the records are gone.
    EXPECT_EQ(Run(script), (std::vector<std::string>{"no level|6|0", "level|6|0"})) << log;
}
} // namespace
