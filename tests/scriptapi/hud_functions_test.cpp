// The race display functions fill the display layout of the tests
// (tests/scriptapi/data/hud1024.int) from the committed car set-up, the
// kills, the level's clock and the participant the camera follows.
#include "RaceScriptFixture.h"

namespace
{
using race_script::RaceScriptTest;
using HudFunctionsTest = RaceScriptTest;

// h is the display; shown(...) records which of the names are shown, in the
// order given; at(name) records a window's position; goods and weapons
// name every window InitGameInterface and UpdateGameInterface hide.
#define WITH_HUD(body)                                                                                          \
    "local h = CreateInterface('hud', 0)\n"                                                                    \
    "local function shown(...)\n"                                                                              \
    "  local out = {}\n"                                                                                       \
    "  for _, name in ipairs({...}) do\n"                                                                     \
    "    if TestWindow(h, name) == true then out[#out + 1] = name end\n"                                      \
    "  end\n"                                                                                                  \
    "  Record(table.concat(out, ' '))\n"                                                                       \
    "end\n"                                                                                                    \
    "local function shownOf(list) shown(unpack(list)) end\n"                                                  \
    "local function at(name) local _, x, y = TestWindow(h, name) Record(name, x, y) end\n"                    \
    "local goods = {'krest', 'steel', 'steelfibre', 'titan', 'energy', 'engine1', 'engine2', 'engine3',\n"    \
    "  'analyzer', 'repair', 'laser', 'bullets', 'firerate', 'damage', 'regeneration', 'analyzer2',\n"        \
    "  'repair2', 'laser2', 'bullets2', 'firerate2', 'damage2', 'regeneration2', 'noequipment1', 'noequipment2'}\n" \
    "local everything = {'lgun', 'lgun_off', 'gauss', 'gauss_off', 'plasma', 'plasma_off', 'contact', 'no_mina',\n" \
    "  'mines', 'slot1', 'slot2', 'slot3', 'nosuper1', 'nosuper2', 'nosuper3', 'super1', 'super2', 'super3'}\n" \
    "local function showAll(list) for _, name in ipairs(list) do SetWindowVisible(h, name, true) end end\n"    \
    body
}

TEST_F(HudFunctionsTest, ScoreTimeAndKillsAreWrittenAsDigits)
{
    RunRows(std::vector<ScriptRow>{
        {"the score truncated to five digits; nothing without an interface",
         WITH_HUD("UpdateScore(h, 1234.9) Record(TestText(h, 'score'))\n"
                  "UpdateScore(nil, 7) UpdateScore(globalObject, 7) Record(TestText(h, 'score'))\n"
                  "UpdateScore(h, -3) Record(TestText(h, 'score'))\n"
                  "UpdateScore(h, 0 / 0) Record(TestText(h, 'score')) UpdateScore(h, 1e300) Record(TestText(h, 'score'))"),
         {"01234", "01234", "-0003", "00000", "2147483647"}},
        {"the time left as minutes and seconds, and the kills, on a level",
         WITH_HUD("UpdateTime(h) Record(TestText(h, 'time'), TestText(h, 'kills'))\n"
                  "InitLevel('level1', false) SetLevelTime(75.5) SetKills(42) UpdateTime(h) UpdateTime(nil)\n"
                  "Record(TestText(h, 'time'), TestText(h, 'kills'))\n"
                  "SetLevelTime(600) UpdateTime(h) Record(TestText(h, 'time'))\n"
                  "SetLevelTime(59.99) UpdateTime(h) Record(TestText(h, 'time'))"),
         {"|", "01:15|00042", "10:00", "00:59"}},
        {"the engine heat bar: twelfths rounded half up, none when the heat is no number",
         WITH_HUD("InitLevel('level1', false) local p = TestPlayer()\n"
                  "local function heat(t)\n"
                  "  TestEngineHeat(p, t) UpdateTime(h) local n = 0\n"
                  "  for i = 1, 12 do if TestWindow(h, 'overheat' .. i) == true then n = n + 1 end end\n"
                  "  return n\n"
                  "end\n"
                  "Record(heat(0.5), heat(0.04), heat(0.05), heat(1), heat(0 / 0), heat(7), (TestWindow(h, 'overheat6')))"),
         {"6|0|1|12|0|12|true"}},
    });
}

TEST_F(HudFunctionsTest, TheFittedGoodsAreShownInTheirWindows)
{
    RunRows(std::vector<ScriptRow>{
        {"armour, engine and both equipment windows; the second equipment's window ends in 2",
         WITH_HUD("showAll(goods) SetCarInfo('', '', '', 'laser', 'laser', '', 'engine2', 'titan') CommitCarSettings() InitGameInterface(h)\n"
                  "shownOf(goods)"),
         {"titan engine2 laser laser2"}},
        {"nothing fitted: the cross, and the two empty equipment marks",
         WITH_HUD("showAll(goods) InitGameInterface(h) shownOf(goods) InitGameInterface(nil)"),
         {"krest noequipment1 noequipment2"}},
        {"EngineState shows and hides the fitted engine only",
         WITH_HUD("EngineState(h, true) shownOf(goods)\n"
                  "SetCarInfo('', '', '', '', '', '', 'engine3') CommitCarSettings() EngineState(h, true) shownOf(goods)\n"
                  "EngineState(h, false) shownOf(goods) EngineState(nil, true)"),
         {"", "engine3", ""}},
    });
}

TEST_F(HudFunctionsTest, WeaponSlotsAndSuperWeaponsFollowTheSetUp)
{
    RunRows(std::vector<ScriptRow>{
        {"no level: nothing changes",
         WITH_HUD("showAll(everything) UpdateGameInterface(h) shownOf(everything)"),
         {"lgun lgun_off gauss gauss_off plasma plasma_off contact no_mina mines slot1 slot2 slot3 nosuper1 "
          "nosuper2 nosuper3 super1 super2 super3"}},
        {"the weapon in hand shows on its slot, the others in their _off look; an empty slot shows its mark",
         WITH_HUD("showAll(everything) SetCarInfo('lgun', '', 'plasma', '', '', '', '', '', '', 2) CommitCarSettings()\n"
                  "InitLevel('level1', false)\n"
                  "UpdateGameInterface(h) shownOf(everything) at('lgun') at('slot1') at('plasma_off') at('slot3')\n"
                  "Record(TestText(h, 'life'), TestText(h, 'mines'))"),
         {"lgun plasma_off no_mina slot2 nosuper3 super1 super2", "lgun|771.5|683.5", "slot1|771.5|683.5",
          "plasma_off|931.5|683.5", "slot3|931.5|683.5", "100000|00"}},
        {"with slot 1 in hand of three weapons: the first and third _off, the second itself",
         WITH_HUD("SetCarInfo('lgun', 'gauss', 'plasma') CommitCarSettings() InitLevel('level1', false)\n"
                  "SetNextWeapon(TestPlayer()) UpdateGameInterface(h) shown('lgun', 'lgun_off', 'gauss', 'gauss_off',\n"
                  "  'plasma', 'plasma_off') at('lgun_off') at('gauss') at('plasma_off')"),
         {"lgun_off gauss plasma_off", "lgun_off|771.5|683.5", "gauss|851.5|683.5", "plasma_off|931.5|683.5"}},
        {"the ammunition bar shows the load of the slot in hand, seventeenths rounded half up; none without a slot",
         WITH_HUD("SetCarInfo('lgun', 'plasma') CommitCarSettings() InitLevel('level1', false) local p = TestPlayer()\n"
                  "local function bar()\n"
                  "  UpdateGameInterface(h) local n = 0\n"
                  "  for i = 1, 17 do if TestWindow(h, 'bullet' .. i) == true then n = n + 1 end end\n"
                  "  return n\n"
                  "end\n"
                  "TestAmmunition(p, 0, 0.5) TestAmmunition(p, 1, 0.02) Record(bar()) SetNextWeapon(p) Record(bar())\n"
                  "SetCarInfo() CommitCarSettings() SetNextWeapon(p) Record(bar(), (TestWeapons(p)))"),
         {"9", "0", "0|-1"}},
        {"the cross-hair by the kind of the weapon mounted",
         WITH_HUD("SetCarInfo('shotgun', 'rlauncher', 'plasma') CommitCarSettings() InitLevel('level1', false)\n"
                  "local p = TestPlayer()\n"
                  "for i = 1, 3 do SetNextWeapon(p) UpdateGameInterface(h) Record(GetCursor(h)) end"),
         {"rocket", "plazma", "bullet"}},
        {"three charges show every super weapon; the cursor stays without a weapon in hand",
         WITH_HUD("SetCarInfo('', '', '', '', '', '', '', '', '', 3) CommitCarSettings() InitLevel('level1', false) SetCursor(h, 'cursor')\n"
                  "UpdateGameInterface(h) shown('super1', 'super2', 'super3', 'nosuper1') Record(GetCursor(h))"),
         {"super1 super2 super3", "cursor"}},
    });
}

TEST_F(HudFunctionsTest, TheCursorNameIsKeptAndBadArgumentsChangeNothing)
{
    RunRows(std::vector<ScriptRow>{
        {"GetCursor gives the name selected, even one the layout has no object for",
         WITH_HUD("SetCursor(h, 'rocket') Record(GetCursor(h)) Record(GetCursor(nil), GetCursor(globalObject))"),
         {"rocket", "|"}},
        {"nil, numbers, tables, other objects and odd strings in every place",
         WITH_HUD("InitLevel('level1', false)\n"
                  "for _, bad in ipairs({0, 1e300, 'h', '../../x', {}, true, globalObject}) do\n"
                  "  UpdateScore(bad, bad) UpdateTime(bad) InitGameInterface(bad) EngineState(bad, bad)\n"
                  "  UpdateGameInterface(bad) GetCursor(bad)\n"
                  "end\n"
                  "UpdateScore() UpdateTime() InitGameInterface() EngineState() UpdateGameInterface()\n"
                  "Record(TestText(h, 'score'), GetCursor())"),
         {"|"}},
    });
}
