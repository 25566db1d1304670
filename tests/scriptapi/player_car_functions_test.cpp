// The player's car read, pushed, braked and locked through the functions,
// the search for the nearest car of a side, the committed set-up as the
// race mounts it, the game data's mana and abilities, and the level light.
#include "RaceScriptFixture.h"

namespace
{
using race_script::RaceScriptTest;
using PlayerCarFunctionsTest = RaceScriptTest;
}

TEST_F(PlayerCarFunctionsTest, TheFollowedCarIsReadAndPushed)
{
    RunRows(std::vector<ScriptRow>{
        {"speed, slide, mass and direction of a car at the start",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer()\n"
                       "R(GetPlayerSpeed(), GetPlayerSlide(), GetPlayerMass(), GetPlayerMass(TestOpponent(1)),\n"
                       "  GetPlayerMass(nil), GetPlayerMass(globalObject), GetPlayerMass(CreateInterface('hud', 0)))\n"
                       "R(GetPlayerDirection()) TestPlace(p, 0, 0, 1, 90) R(GetPlayerDirection())"),
         {"0|1|100|100|0|0|0", "1|0|0", "0|1|0"}},
        {"a push at the car, then at a point: the point turns the car; pushes that are no numbers are dropped",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer()\n"
                       "PlayerApplyImpulse(0, 0, 5000) R(TestBody(p))\n"
                       "PlayerApplyImpulse(1, 2, 3, 0, 0, 5000) R(TestBody(p))\n"
                       "PlayerApplyImpulse(0 / 0, 0, 1) PlayerApplyImpulse(1, 1, 1, 1e300, 0, 0) R(TestBody(p))"),
         {"0|0|50|0|0|0|0|0|1", "0|0|100|10000|-5000|0|0|0|1", "0|0|100|10000|-5000|0|0|0|1"}},
        {"nitro: the capacity, the boost given; none while locked or once the race has ended",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer()\n"
                       "R(GetNitro(), IsNitro()) PlayerNitro(5) R(IsNitro(), (TestCar(p)))\n"
                       "LockPlayer(true) PlayerNitro(5) R(IsNitro()) LockPlayer(false)\n"
                       "TestRaceEnded(true) PlayerNitro(7) R(IsNitro(), (TestCar(p)))"),
         {"100|false", "true|5", "false", "false|0"}},
        {"LockPlayers locks the followed car and every opponent, LockPlayer the followed car alone",
         "InitLevel('level1', false) local p, o1, o3 = TestPlayer(), TestOpponent(1), TestOpponent(3)\n"
         "local function locks() Record((select(5, TestCar(p))), (select(5, TestCar(o1))), (select(5, TestCar(o3)))) end\n"
         "LockPlayers(true) locks() LockPlayer(false) locks() LockPlayers(nil) locks()",
         {"true|true|true", "false|true|true", "false|false|false"}},
    });
}

TEST_F(PlayerCarFunctionsTest, AMovingCarIsBrakedAndToldFromOneGoingBackwards)
{
    RunRows(std::vector<ScriptRow>{
        {"the race's speed value, the way the camera looks, the brake of StopPlayerCar",
         WITH_ROUNDING("InitLevel('level1', false) StartLevel() local p = TestPlayer() PlayerApplyImpulse(1000, 0, 0)\n"
                       "Update() Update()\n"
                       "R(GetPlayerSpeed() > 0, IsPlayerMoveForward(), type(IsPlayerMovingBackwards()))\n"
                       "local vx = TestBody(p) local cx = select(10, TestCar(p))\n"
                       "StopPlayerCar() R(TestBody(p) - (vx - 4 * cx / 100))\n"
                       "PlayerApplyImpulse(-3000, 0, 0) Update() R(IsPlayerMoveForward())"),
         {"true|true|boolean", "0", "false"}, 4},
        {"CheckIntersection pushes dark-side cars on the ground within the radius back against their motion",
         WITH_ROUNDING("InitLevel('level1', false) StartLevel() local p = TestPlayer() TestFlags(p, 10)\n"
                       "PlayerApplyImpulse(1000, 0, 0) Update() Update()\n"
                       "local px, py = GetPosition(p) local vx = TestBody(p)\n"
                       "local cx, cy, cz = select(10, TestCar(p)) local c = math.sqrt(cx * cx + cy * cy + cz * cz)\n"
                       "CheckIntersection(px + 30, py + 40, 0, 49) R(TestBody(p) - vx)\n"
                       "CheckIntersection(px + 30, py + 40, 1000, 50.01) R(TestBody(p) - vx + 72 * cx / c / 100)\n"
                       "local after = TestBody(p) TestFlags(p, 9) CheckIntersection(px, py, 0, 100) R(TestBody(p) - after)\n"
                       "CheckIntersection(px, py, 0, 0 / 0)"),
         {"0", "0", "0"}, 3},
    });
}

TEST_F(PlayerCarFunctionsTest, TheNearestDarkSideCarIsFoundWreckedOrNot)
{
    RunRows(std::vector<ScriptRow>{
        {"no side: nothing found; the followed car counts when it is on the side",
         WITH_ROUNDING("InitLevel('level1', false) R(select('#', GetNearestVelsorPlayer(0, 0, 0)))\n"
                       "TestFlags(TestPlayer(), 10) local x, y, z, p, d = GetNearestVelsorPlayer(3, 4, 1)\n"
                       "R(x, y, z, rawequal(p, TestPlayer()), d)"),
         {"0", "0|0|1|true|5"}},
        {"among equals the later opponent wins; the followed car only when strictly nearer",
         WITH_ROUNDING("InitLevel('level1', false) local o1, o2 = TestOpponent(1), TestOpponent(2)\n"
                       "TestFlags(TestPlayer(), 10) TestFlags(o1, 2) TestFlags(o2, 2)\n"
                       "TestPlace(o1, 6, 8, 1) TestPlace(o2, 6, 0, 1)\n"
                       "local _, _, _, p, d = GetNearestVelsorPlayer(3, 4, 1) R(rawequal(p, o2), d)\n"
                       "TestPlace(TestPlayer(), 3, 4, 2) _, _, _, p, d = GetNearestVelsorPlayer(3, 4, 1)\n"
                       "R(rawequal(p, TestPlayer()), d)\n"
                       "TestFlags(TestPlayer(), 9) TestPlace(o1, 3, 4, 1e4 + 10) TestPlace(o2, 3, 4, -1e4 - 10)\n"
                       "R(select('#', GetNearestVelsorPlayer(3, 4, 1)))"),
         {"true|5", "true|1", "0"}},
    });
}

TEST_F(PlayerCarFunctionsTest, TheLightSideCountsOnlyCarsThatAreNotWrecked)
{
    RunRows(std::vector<ScriptRow>{
        {"the sides left: opponents have no side, the followed car does not count",
         "InitLevel('level1', false) local o1, o2 = TestOpponent(1), TestOpponent(2)\n"
         "Record(IsLightLeft(), IsDarkLeft()) TestFlags(o1, 1) TestFlags(o2, 2) Record(IsLightLeft(), IsDarkLeft())\n"
         "TestDamage(o1, 100) TestDamage(o2, 100) Record(IsLightLeft(), IsDarkLeft())\n"
         "DeleteLevel() Record(IsLightLeft(), IsDarkLeft())",
         {"0|0", "1|1", "0|0", "0|0"}},
        {"the nearest light-side car passes over a wreck; wide also counts traffic, wrecked or not",
         WITH_ROUNDING("InitLevel('level1', false) local p, o1, o2, o3 = TestPlayer(), TestOpponent(1), TestOpponent(2), TestOpponent(3)\n"
                       "TestFlags(o1, 1) TestFlags(o2, 2) TestFlags(o3, 4) TestPlace(o1, 3, 4, 2) TestPlace(o2, 3, 4, 1)\n"
                       "TestPlace(o3, 3, 4, 1.5) TestDamage(o1, 100) TestDamage(o2, 100)\n"
                       "local _, _, _, near, d = GetNearestTambrelPlayer(3, 4, 1) R(rawequal(near, p), d)\n"
                       "_, _, _, near, d = GetNearestTambrelPlayer(3, 4, 1, true) R(rawequal(near, o3), d)\n"
                       "_, _, _, near, d = GetNearestVelsorPlayer(3, 4, 1) R(near, select('#', GetNearestVelsorPlayer(3, 4, 1)))\n"
                       "TestFlags(o2, 2) TestFlags(p, 10) _, _, _, near = GetNearestVelsorPlayer(3, 4, 1) R(rawequal(near, o2))\n"
                       "TestFlags(p, 8) R(select('#', GetNearestTambrelPlayer(3, 4, 1)))"),
         {"true|5", "true|0.5", "userdata|5", "true", "0"}},
    });
}

TEST_F(PlayerCarFunctionsTest, DamageAndDeathAreReadByCarName)
{
    RunRows(std::vector<ScriptRow>{
        {"the followed car's damage and wreck; an opponent's by its script car name",
         "InitLevel('level1', false) local p, o1 = TestPlayer(), TestOpponent(1)\n"
         "Record(GetPlayerDamage(), IsDead(), IsPlayerDead(), GetAIDamage('subaru1'), GetAIDamage('nobody'))\n"
         "TestDamage(p, 30) TestDamage(o1, 40) TestCarName(o1, 'bmw')\n"
         "Record(GetPlayerDamage(), GetAIDamage('bmw_i745'), GetAIDamage('subaru1'), IsPlayerDead('bmw_i745'))\n"
         "TestDamage(o1, 100) TestHit(p, 100) Record(IsDead(), IsPlayerDead(), IsPlayerDead('bmw_i745'), IsPlayerDead('zil_130'))\n"
         "Record(IsPlayerDead('subaru2'), IsPlayerDead('nobody'), IsPlayerDead(nil))",
         {"0|false|false|0|0", "30|40|0|false", "true|true|true|true", "false|false|false"}},
        {"the damage message follows the race's end; without a level the dead test has no result, IsDead is true",
         "Record(IsDamageMsg(), IsDead(), select('#', IsPlayerDead()), select('#', GetPlayerDamage()),\n"
         "  select('#', GetAIDamage('x')), IsLightLeft(), select('#', GetNearestTambrelPlayer(0, 0, 0)))\n"
         "InitLevel('level1', false) Record(IsDamageMsg()) TestRaceEnded(true) Record(IsDamageMsg())",
         {"false|true|0|0|0|0|0", "false", "true"}},
        {"abilities of the followed car",
         "InitLevel('level1', false) SetAbilitiesCount(3.9) Record(ActivateAbilitiesAI(TestPlayer())) SetAbilitiesCount(0 / 0)\n"
         "Record(ActivateAbilitiesAI(TestPlayer())) SetAbilitiesCount(2) SetMaxAbilityCount(4) Record(ActivateAbilities())\n"
         "DeleteLevel() SetAbilitiesCount(5) Record(select('#', ActivateAbilities()))",
         {"3", "0", "2|4", "0"}},
    });
}

TEST_F(PlayerCarFunctionsTest, SetUpManaAbilitiesAndTheLightRoundTrip)
{
    RunRows(std::vector<ScriptRow>{
        {"the committed set-up in the race's order",
         "Record(GetRealCarInfo()) SetCarInfo('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 3, 'j') CommitCarSettings() Record(GetRealCarInfo())",
         {"|||||||||0|", "a|b|c|d|e|f|g|h|i|3|j"}},
        {"mana and the most abilities, truncated",
         "SetPlayerMana(7.9) SetMaxAbilityCount(3.7) Record(GetPlayerMana(), TestMaxAbilities())\n"
         "SetPlayerMana(1e300) SetMaxAbilityCount(0 / 0) Record(GetPlayerMana(), TestMaxAbilities())",
         {"7|3", "2147483647|0"}},
        {"the level light: its start, the fifteen numbers set, and a set with one that is no number refused",
         WITH_ROUNDING("InitLevel('level1', false) R(GetLight())\n"
                       "SetLight(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15) R(GetLight())\n"
                       "SetLight(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 / 0) SetLight() R(select('#', GetLight()))\n"
                       "R(GetLight())"),
         {"0.9961|0.9961|0.9961|0|0.9961|0.9961|0.9961|0|0|0|0|0|0|0|-1",
          "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15", "15", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"}},
    });
}

TEST_F(PlayerCarFunctionsTest, WithoutALevelTheReadersGiveNothingAndBadArgumentsChangeNothing)
{
    RunRows(std::vector<ScriptRow>{
        {"no level",
         "PlayerNitro(5) PlayerApplyImpulse(1, 2, 3) StopPlayerCar() LockPlayers(true) LockPlayer(true)\n"
         "CheckIntersection(0, 0, 0, 100) SetLight(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)\n"
         "Record(GetPlayerSpeed(), GetPlayerSlide(), select('#', GetNitro()), select('#', IsNitro()),\n"
         "  select('#', IsPlayerMoveForward()), select('#', IsPlayerMovingBackwards()),\n"
         "  select('#', GetPlayerDirection()), select('#', GetPlayerMass()), select('#', GetPlayerMass(nil)),\n"
         "  select('#', GetNearestVelsorPlayer(0, 0, 0)), select('#', GetLight()))",
         {"0|1|0|0|0|0|0|0|0|0|0"}},
        {"odd values in every place, on a level",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer()\n"
                       "for _, bad in ipairs({'x', {}, globalObject, 1e300, -1e300, 0 / 0}) do\n"
                       "  PlayerNitro(bad) PlayerApplyImpulse(bad, bad, bad) PlayerApplyImpulse(bad, bad, bad, bad, bad, bad)\n"
                       "  LockPlayer(bad) LockPlayers(bad) CheckIntersection(bad, bad, bad, bad)\n"
                       "  GetNearestVelsorPlayer(bad, bad, bad) GetPlayerMass(bad) SetPlayerMana(bad)\n"
                       "end\n"
                       "R(TestBody(p))"),
         {"0|0|0|0|0|0|0|0|1"}},
    });
}
