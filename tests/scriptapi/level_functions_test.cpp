// The level's life and its questions as scripts ask them, on a level the
// test writes: make, start, stop and delete; the two rays, the size, what the
// camera sees, the player's place, rigid bodies and animations; and what
// each gives without a level or with arguments that name nothing.
#include "ScriptLevel.h"

namespace
{
using script_level::LevelScriptTest;
using LevelFunctionsTest = LevelScriptTest;

TEST_F(LevelFunctionsTest, AScriptLoadsStartsQueriesStopsAndDeletesALevel)
{
    EXPECT_EQ(Run("Record(TestLevel())\n"
                  "InitLevel('level1', false)\n"
                  "Record(TestLevel(), GetLevelSize())\n"
                  "Record(GetPlayerPosition())\n"
                  "StartLevel()\n"
                  "Record(TestLevel())\n"
                  "StopLevel()\n"
                  "Record(TestLevel(), GetPlayerPosition())\n"
                  "DeleteLevel()\n"
                  "DeleteLevel()\n"
                  "Record(TestLevel(), select('#', GetLevelSize()), GetPlayerPosition())"),
              (std::vector<std::string>{"none", "loaded level1|1000|1000", "0|0|1", "running level1",
                                        "stopped level1|0|0|0", "none|0|0|0|0"}))
        << log;
}

TEST_F(LevelFunctionsTest, InitLevelTakesTheModesAndReplacesTheLevelThereIs)
{
    WriteLevel("level3", script_level::TestLevelFile());
    WriteLevel("demo", script_level::TestLevelFile());
    RunRows(std::vector<ScriptRow>{
        {"single race, time attack off without a third argument",
         "InitLevel('level3', true) Record(TestLevel(), IsSingleMode(), IsTimeMode())",
         {"loaded level3|true|false"}},
        {"time attack as the third argument",
         "InitLevel('level1', false, true) Record(IsSingleMode(), IsTimeMode())"
         " InitLevel('level1', 1, false) Record(IsSingleMode(), IsTimeMode())",
         {"false|true", "true|false"}},
        {"a running level is stopped and replaced",
         "InitLevel('level1', false) StartLevel() InitLevel('demo', false) Record(TestLevel(), GetLevelSize())",
         {"loaded demo|1000|1000"}},
        {"a missing file leaves an empty level that every function tolerates",
         "InitLevel('nolevel', false) StartLevel() Record(TestLevel(), GetLevelSize())"
         " Record(GetPlayerPosition()) Record(CrossPlayerRay(0, 0, 0, 0, 0, 10)) StopLevel() DeleteLevel()"
         " Record(TestLevel())",
         {"empty |10|10", "0|0|0", "true|0|0|10", "none"}, 1, "nolevel.lvl\" is not loaded"},
    });
}

// Each refused name leaves the level there is and says why in the log.
TEST_F(LevelFunctionsTest, InitLevelRefusesNamesThatLeaveTheLevelFolder)
{
    const char* const names[] = {"'..\\\\config'", "'../config'", "'Levels/level1'", "'/etc/passwd'",
                                 "'C:level1'", "''", "'level1\\0x'", "{}", "nil"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(std::string("InitLevel('level1', false) InitLevel(") + name + ", false) Record(TestLevel())"),
                  (std::vector<std::string>{"loaded level1"}));
        EXPECT_NE(log.find("InitLevel(\""), std::string::npos) << log;
        EXPECT_NE(log.find("refused"), std::string::npos) << log;
    }
}

TEST_F(LevelFunctionsTest, TheTrafficCountReachesTheNextLoadWithinWhatALevelTakes)
{
    EXPECT_EQ(Run("SetLevelTransportCount(3.9) InitLevel('level1', false) Record(TestLevel())"),
              (std::vector<std::string>{"loaded level1"}));
    EXPECT_EQ(world->gameData->GetTransportCount(), 3);
    ASSERT_NE(GetLevel(), nullptr);
    EXPECT_EQ(GetLevel()->GetTransportCount(), 3);
    for (const auto& [asked, kept] : {std::pair{"1e300", 32}, std::pair{"-5", 0}}) {
        Run(std::string("SetLevelTransportCount(") + asked + ")");
        EXPECT_EQ(world->gameData->GetTransportCount(), kept) << asked;
        EXPECT_NE(log.find("traffic cars are not possible; the level gets " + std::to_string(kept)),
                  std::string::npos) << log;
    }
    Run("SetLevelTransportCount(5) SetLevelTransportCount(0/0)");
    EXPECT_EQ(world->gameData->GetTransportCount(), 0);
}

// The barrier stands over the player at (0, 0, 5), half-size 1.
TEST_F(LevelFunctionsTest, CrossPlayerRayIsClearUnlessTheLevelIsInTheWay)
{
    RunRows(std::vector<ScriptRow>{
        {"with a level",
         "InitLevel('level1', false)\n"
         "Record(CrossPlayerRay(3, 0, 0, 0, 0, 10))\n"
         "Record(CrossPlayerRay(0, 0, 0, 0, 0, 10))\n"
         "Record(CrossPlayerRay(0, 0, 0, 0, 0, 3))\n"
         "Record(CrossPlayerRay(0, 0, 0, 0, 0, 0))\n"
         "Record(CrossPlayerRay(0/0, 0, 0, 0, 0, 10))\n"
         "Record(CrossPlayerRay(0, 0, 0, 0, 0/0, 10))\n"
         "Record(CrossPlayerRay(0, 0, 0, 1e300, 0, 0))",
         {"true|0|0|10", "false|0|0|1", "true|0|0|3", "true|0|0|0", "true|0|0|10", "true|0|0|0",
          "true|0|0|0"}},
        {"without one", "Record(CrossPlayerRay(0, 0, 0, 0, 0, 10)) Record(CrossPlayerRay(1, 2, 3, 3, 0, 4))",
         {"false|0|0|1", "false|0.60000002384186|0|0.80000001192093"}},
    });
}

TEST_F(LevelFunctionsTest, SetWeaponPosMakesThePlayerFireAtThePoint)
{
    RunRows(std::vector<ScriptRow>{
        {"at a point and a target",
         "InitLevel('level1', false) local barrier = TestLevelObject(1)\n"
         "SetWeaponPos(10, 20, 3, barrier) local n, x, y, z, target = TestShots()\n"
         "Record(n, x, y, z, target == barrier)\n"
         "SetWeaponPos(1, 2, 3) Record(TestShots())",
         {"1|10|20|3|true", "2|1|2|3|nil"}},
        {"a point that is no number fires nothing",
         "InitLevel('level1', false) SetWeaponPos(0/0, 1, 2, nil) SetWeaponPos(1e300, 1, 2) Record(TestShots())",
         {"0|0|0|0|nil"}},
        {"without a level nothing happens", "Record(select('#', SetWeaponPos(1, 2, 3, nil)))", {"0"}},
    });
}

TEST_F(LevelFunctionsTest, CrossInterfaceRayCastsFromTheEyeThroughTheScreen)
{
    RunRows(std::vector<ScriptRow>{
        {"the screen centre meets the ground where the camera looks",
         "InitLevel('level1', false) TestLookFrom(0, -100, 50, 20, 30, 0)\n"
         "local hit, owner, gx, gy, zero = CrossInterfaceRay(0.5, 0.5)\n"
         "Record(hit, owner, string.format('%.2f %.2f', gx, gy), zero)",
         {"false|nil|20.00 30.00|0"}},
        {"the screen's edges lie either side of the centre, the top farther away",
         "InitLevel('level1', false) TestLookFrom(0, -100, 100, 0, 0, 0)\n"
         "local _, _, left = CrossInterfaceRay(0, 0.5) local _, _, right = CrossInterfaceRay(1, 0.5)\n"
         "local _, _, _, top = CrossInterfaceRay(0.5, 0) local _, _, _, bottom = CrossInterfaceRay(0.5, 1)\n"
         "Record(left * right < 0, math.abs(left + right) < 0.01, top > 0, bottom < 0)",
         {"true|true|true|true"}},
        {"a ray along the ground hits the barrier and meets the ground under the eye",
         "InitLevel('level1', false) TestLookFrom(0, -10, 5, 0, 0, 5)\n"
         "local hit, owner, gx, gy = CrossInterfaceRay(0.5, 0.5) Record(hit, owner == TestLevelObject(1), gx, gy)",
         {"true|true|0|-10"}},
        {"without a level", "Record(CrossInterfaceRay(0.5, 0.5))", {"false|nil|0|0|0"}},
        {"a point that is no number", "InitLevel('level1', false) Record(CrossInterfaceRay(0/0, 0.5))",
         {"false|nil|0|0|0"}},
    });
}

TEST_F(LevelFunctionsTest, CheckVisibleAsksTheMainViewsFrustum)
{
    RunRows(std::vector<ScriptRow>{
        {"in front of the camera and behind it",
         "InitLevel('level1', false) local barrier = TestLevelObject(1)\n"
         "TestLookFrom(0, -20, 5, 0, 0, 5) Record(CheckVisible(barrier))\n"
         "TestLookFrom(0, -20, 5, 0, -40, 5) Record(CheckVisible(barrier))",
         {"true", "false"}},
        {"nothing to see", "InitLevel('level1', false) Record(CheckVisible(nil), CheckVisible(TestDeadObject()))",
         {"false|false"}},
    });
}

TEST_F(LevelFunctionsTest, IsRigidAndStartAnimationWorkOnTheObjectTheyAreGiven)
{
    RunRows(std::vector<ScriptRow>{
        {"the crate has a rigid body, the barrier none",
         "InitLevel('level1', false) Record(IsRigid(TestLevelObject(2)), IsRigid(TestLevelObject(1)),"
         " IsRigid(nil), IsRigid(globalObject), IsRigid(TestDeadObject()))",
         {"true|false|false|false|false"}},
        {"the named animation plays, once per count",
         "InitLevel('level1', false) local o = TestAnimated() Record(TestAnimation(o))\n"
         "StartAnimation(o, 'jump', 2, globalObject) Record(TestAnimation(o))\n"
         "StartAnimation(o, 'nothing', 1) StartAnimation(nil, 'idle', 1) StartAnimation(TestDeadObject(), 'idle')\n"
         "Record(TestAnimation(o))",
         {"|0", "jump|0", "jump|0"}},
    });
}

// The demo's physics functions are its harness's alone.
TEST_F(LevelFunctionsTest, TheDropDemosPhysicsFunctionsAreNotGameFunctions)
{
    EXPECT_EQ(Run("Record(type(CreatePhysicsWorld), type(BuildLevelCollision), type(AddPhysicsObject),"
                  " type(GetPhysicsBodyPosition), type(GetGroundHeight), type(InitLevel))"),
              (std::vector<std::string>{"nil|nil|nil|nil|nil|function"}));
}

// Every question and setter of the group with arguments that name nothing
// usable, with and without a level: nothing raises, and the level is still
// there and whole. (InitLevel's names have a test of their own.)
TEST_F(LevelFunctionsTest, BadArgumentsChangeNothing)
{
    const std::string script =
        "local functions = {'SetLevelTransportCount', 'CrossPlayerRay', 'SetWeaponPos',"
        " 'CrossInterfaceRay', 'GetLevelSize', 'CheckVisible', 'GetPlayerPosition', 'IsRigid', 'StartAnimation'}\n"
        "local dead = TestDeadObject()\n"
        "local lists = {{}, {nil, nil, nil, nil}, {{}, {}, {}, {}, {}, {}}, {true, false, true, false},"
        " {0/0, 0/0, 0/0, 0/0, 0/0, 0/0}, {1e300, -1e300, 1e300, -1e300, 1e300, -1e300},"
        " {dead, 'x', 1, dead}, {globalObject, 'idle', 1, globalObject}, {'..\\\\config.cfg', '/x', 'a/b'}}\n"
        "local function all(tag)\n"
        "  local failed = 0\n"
        "  for _, name in ipairs(functions) do\n"
        "    for _, list in ipairs(lists) do\n"
        "      if not pcall(_G[name], unpack(list, 1, 6)) then failed = failed + 1 end\n"
        "    end\n"
        "  end\n"
        "  Record(tag, failed, TestLevel())\n"
        "end\n"
        "all('no level')\n"
        "InitLevel('level1', false) StartLevel()\n"
        "all('level')\n"
        "Record(GetLevelSize())\n";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"no level|0|none", "level|0|running level1", "1000|1000"}))
        << log;
}
} // namespace
