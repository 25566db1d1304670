// The shop and profile functions as the menu scripts use them: the
// catalogues' records with their texts, the goods on offer, a shop round
// (buy, fit, sell, the ready-made set-ups), the committed set-up, and the
// player's, car's and profile's names.
#include "ScriptLevel.h"

#include "race/ProfileFiles.h"

namespace
{
using script_level::LevelScriptTest;

CarSetup CarWith(std::string weapon1, std::string bumper = "", std::string engine = "")
{
    CarSetup setup;
    setup.weapon1 = std::move(weapon1);
    setup.bumper = std::move(bumper);
    setup.engine = std::move(engine);
    return setup;
}

// One or two goods of every kind; lgun is offered from mission 2.
void StockTheShop(ScriptWorld& w)
{
    ShopCatalogue goods;
    goods.weapons.Add({"mgun", 100, 1, 0.02f, 0, 2.0f, 0.5f, 120, 10.0f, 1.5f, "mgun_desc", 1});
    goods.weapons.Add({"lgun", 150, 2, 0.01f, 0, 3.0f, 0.0f, 100, 8.0f, 1.0f, "lgun_desc", 2});
    goods.mines.Add({"contact", 60, 5, 3.0f, 0.5f, 2, 20.0f, 0.25f, 0.75f, "contact_desc", 1});
    goods.superWeapons.Add({"smartbomb", 300, "smartbomb_desc", 1});
    goods.bumpers.Add({"bumper1", 80, 0.2f, "bumper1_desc", 1});
    goods.equipment.Add({"repair", 200, 0.25f, "repair_desc", 1});
    goods.armor.Add({"steel", 100, 0.15f, "steel_desc", 1});
    goods.engines.Add({"v8", 400, 1.5f, 2.0f, 2.5f, 0.1f, 0.05f, "v8_desc", 1});
    w.gameData->SetShop(std::move(goods), {CarWith("mgun"), CarWith("mgun", "bumper1"), CarWith("lgun", "", "v8")});
    w.gameData->LoadStrings();
}

class ShopFunctionsTest : public LevelScriptTest
{
protected:
    void SetUp() override
    {
        LevelScriptTest::SetUp();
        WriteFile("Data/strings.txt", "mgun~Machine gun\r\nmgun_desc~Fires fast\r\nv8~Eight cylinders\r\n");
    }
};

TEST_F(ShopFunctionsTest, InfoFunctionsGiveTheRecordWithItsTexts)
{
    RunRows(std::vector<ScriptRow>{
        {"each kind",
         "Record(GetWeaponInfo('mgun')) Record(GetMineInfo('contact')) Record(GetSuperWeaponInfo('smartbomb'))"
         " Record(GetBumperInfo('bumper1')) Record(GetEquipmentInfo('repair')) Record(GetArmorInfo('steel'))"
         " Record(GetEngineInfo('v8'))",
         {"Machine gun|100|1|0.019999999552965|0|2|0.5|120|10|1.5|Fires fast|1",
          "|60|5|3|0.5|2|20|0.25|0.75||1", "|300||1", "|80|0.20000000298023||1", "|200|0.25||1",
          "|100|0.15000000596046||1", "Eight cylinders|400|1.5|2|2.5|0.10000000149012|0.050000000745058||1"},
         1, nullptr, StockTheShop},
        {"a name the catalogue lacks gives nothing",
         "Record(select('#', GetWeaponInfo('v8')), select('#', GetEngineInfo('mgun')), select('#', GetMineInfo()),"
         " select('#', GetArmorInfo({})), select('#', GetBumperInfo(nil)))",
         {"0|0|0|0|0"}, 1, nullptr, StockTheShop},
        {"the goods' names are valid game-data names",
         "Record(IsValidGameDataName('mgun'), IsValidGameDataName('v8'), IsValidGameDataName('smartbomb'),"
         " IsValidGameDataName('mgun_desc'), IsValidGameDataName(''), IsValidGameDataName())",
         {"true|true|true|false|false|false"}, 1, nullptr, StockTheShop},
    });
}

TEST_F(ShopFunctionsTest, NamesFunctionsListWhatTheShopOffersNow)
{
    const char* const listed = "local function list(f) local n, t = f() Record(n, table.concat(t, ',')) end\n";
    RunRows(std::vector<ScriptRow>{
        {"mission 1 offers what is not held and not later",
         (std::string(listed) + "list(GetWeaponNames) SetCarInfo('mgun', '', '', '', '', '', '', '', '', 0, '')"
                                " list(GetWeaponNames) SetCurrentMission(2) list(GetWeaponNames)"
                                " list(GetEngineNames) list(GetMineNames) list(GetBumperNames)"
                                " list(GetEquipmentNames) list(GetArmorNames)")
             .c_str(),
         {"1|mgun", "0|", "1|lgun", "1|v8", "1|contact", "1|bumper1", "1|repair", "1|steel"}, 1, nullptr,
         StockTheShop},
        {"no more super weapons at three charges",
         (std::string(listed) + "list(GetSuperWeaponNames)"
                                " SetCarInfo('', '', '', '', '', '', '', '', 'smartbomb', 2, '') list(GetSuperWeaponNames)"
                                " SetCarInfo('', '', '', '', '', '', '', '', 'smartbomb', 3, '') list(GetSuperWeaponNames)")
             .c_str(),
         {"1|smartbomb", "1|smartbomb", "0|"}, 1, nullptr, StockTheShop},
        {"an empty catalogue", (std::string(listed) + "list(GetWeaponNames) list(GetEngineNames)").c_str(),
         {"0|", "0|"}},
    });
}

TEST_F(ShopFunctionsTest, AShopRoundBuysFitsSellsAndTradesForAReadyMadeSetUp)
{
    const char* const script =
        "SetMoney(1000)\n"
        "local _, price = GetWeaponInfo('mgun')\n"
        "SetMoney(GetMoney() - price) SetCarInfo('mgun', '', '', '', '', '', '', '', '', 0, '')\n"
        "Record('bought', GetMoney(), GetCarInfo())\n"
        "local _, bumper = GetBumperInfo('bumper1')\n"
        "SetMoney(GetMoney() - bumper) SetCarInfo('mgun', '', '', '', '', 'bumper1', '', '', '', 0, '')\n"
        "CommitCarSettings()\n"
        "SetMoney(GetMoney() + price) SetCarInfo('', '', '', '', '', 'bumper1', '', '', '', 0, '')\n"
        "Record('sold', GetMoney(), GetCarInfo())\n"
        "AutoSetting()\n"
        "Record('ready-made', GetMoney(), GetCarInfo())\n";
    // 1000 - 100 - 80 + 100 = 920, with the bumper worth 80: 1000 to spend,
    // of which the dearest ready-made set-up of mission 1 takes 550.
    EXPECT_EQ(Run(script, 1, StockTheShop),
              (std::vector<std::string>{"bought|900|mgun|||||||||0|", "sold|920||||||bumper1||||0|",
                                        "ready-made|450|lgun||||||v8|||0|"}));
    EXPECT_EQ(world->gameData->GetCommittedSetup(), CarWith("mgun", "bumper1")) << "committed before the sale";
}

TEST_F(ShopFunctionsTest, AutoSettingChangesNothingWhenNoSetUpIsAffordable)
{
    EXPECT_EQ(Run("SetMoney(50) SetCarInfo('', '', '', '', '', '', '', '', '', 0, '') AutoSetting()"
                  " Record(GetMoney(), GetCarInfo())",
                  1, StockTheShop),
              (std::vector<std::string>{"50||||||||||0|"}));
    EXPECT_EQ(Run("SetMoney(0) AutoSetting() Record(GetMoney())"), (std::vector<std::string>{"0"}))
        << "no ready-made set-ups at all";
}

TEST_F(ShopFunctionsTest, SetCarInfoGoesRoundAndReachesTheRaceOnlyWhenCommitted)
{
    EXPECT_EQ(Run("SetCarInfo('w1', 'w2', 'w3', 'e1', 'e2', 'b', 'en', 'ar', 'sw', 2.9, 'mi')"
                  " Record(GetCarInfo()) CommitCarSettings() SetCarInfo('x', nil, {}, 5, '', '', '', '', '', -4)"
                  " Record(GetCarInfo())"),
              (std::vector<std::string>{"w1|w2|w3|e1|e2|b|en|ar|sw|2|mi", "x|||5||||||0|"}));
    const CarSetup& committed = world->gameData->GetCommittedSetup();
    EXPECT_EQ(committed.weapon1, "w1");
    EXPECT_EQ(committed.superWeaponCount, 2);
    EXPECT_EQ(committed.mine, "mi");
}

TEST_F(ShopFunctionsTest, InitPlayerReadsThePlayerFile)
{
    CarSetup start = CarWith("mgun", "bumper1", "v8");
    start.superWeapon = "smartbomb";
    start.superWeaponCount = 1;
    WriteFile("DATA/player.dat", FormatPlayerFile(start));
    EXPECT_EQ(Run("InitPlayer() Record(GetCarInfo())"),
              (std::vector<std::string>{"mgun|||||bumper1|v8||smartbomb|1|"}));
    EXPECT_EQ(world->gameData->GetCommittedSetup(), start);
}

TEST_F(ShopFunctionsTest, MoneyThatIsNoNumberIsRefused)
{
    EXPECT_EQ(Run("SetMoney(250.5) SetMoney(0/0) SetMoney(1e300) SetMoney(-1e300) Record(GetMoney())"),
              (std::vector<std::string>{"250.5"}));
    EXPECT_NE(log.find("SetMoney: the amount is not a number; the money stays 250.50"), std::string::npos) << log;
}

TEST_F(ShopFunctionsTest, NamesOfThePlayerTheCarAndTheProfile)
{
    RunRows(std::vector<ScriptRow>{
        {"the car the scripts name for each player",
         "for _, p in ipairs({'audi_tt', 'bmw', 'gaz_3110_main', 'volswagen_toureg', 'uaz', 'zil_130_', 'bmw_i745',"
         " 'other'}) do SetPlayerName(p) Record(GetPlayerName(), GetActiveCar()) end",
         {"audi_tt|audi_tt", "bmw|bmw_i745", "gaz_3110_main|gaz_z110", "volswagen_toureg|volk_t", "uaz|uaz_469",
          "zil_130_|zil_130", "bmw_i745|bmw_i745", "other|other"}},
        {"a participant's car, or none",
         "SetPlayerName('zil_130_') InitLevel('level1', false) Record(GetPlayerName(TestPlayer()),"
         " GetPlayerName(nil), GetPlayerName(TestLevelObject(1)), GetPlayerName(TestDeadObject()), GetPlayerName())",
         {"zil_130_||||zil_130_"}},
        {"a new profile starts its progress again",
         "SetPoints(5) SetCurrentMission(3) SetProfileName('Ann') Record(GetProfileName(), GetPoints(),"
         " GetCurrentMission())",
         {"Ann|0|1"}},
    });
}

// The player's name is the car model's file name.
TEST_F(ShopFunctionsTest, PlayerNamesThatAreNoFileNameAreRefused)
{
    for (const char* name : {"'../zil'", "'..'", "'cars\\\\zil'", "'/zil'", "'c:zil'", "'zil\\0x'"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(std::string("SetPlayerName('zil_130_') SetPlayerName(") + name + ") NewPlayer(" + name +
                      ") Record(GetPlayerName())"),
                  (std::vector<std::string>{"zil_130_"}));
        EXPECT_NE(log.find("SetPlayerName(\""), std::string::npos) << log;
        EXPECT_NE(log.find("NewPlayer(\""), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists("Data/Saves/save0.sav")) << "no slot written";
    }
}

// Names that go into the profile are at most kMaxProfileNameLength long: a
// longer one changes nothing, writes no slot, gives nil and why, and is one
// line naming the script.
TEST_F(ShopFunctionsTest, NamesLongerThanAProfileKeepsAreRefused)
{
    const std::string longest(kMaxProfileNameLength, 'z');
    const std::string longer = longest + "z";
    const std::string refusal = " a name of 65 characters is longer than the 64 a profile keeps";
    EXPECT_EQ(Run("SetPlayerName('zil_130_') Record(SetPlayerName('" + longer + "')) Record(NewPlayer('" + longer +
                  "'))\nRecord(GetPlayerName()) Record(SetCarInfo('mgun', '', '', '', '', '', '', '" + longer +
                  "', '', 0, '')) Record(GetCarInfo())\nSetPlayerName('" + longest + "') Record(#GetPlayerName())"),
              (std::vector<std::string>{"nil|SetPlayerName:" + refusal, "nil|NewPlayer:" + refusal, "zil_130_",
                                        "nil|SetCarInfo:" + refusal, "|||||||||0|", "64"}));
    EXPECT_NE(log.find("Script 't': SetPlayerName:" + refusal + "; refused (this is logged once)"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Script 't': NewPlayer:"), std::string::npos) << "one line for the script's long names";
    EXPECT_FALSE(std::filesystem::exists("Data/Saves/save0.sav")) << "no slot written";
}

TEST_F(ShopFunctionsTest, NewPlayerWritesTheFirstSlotForTheProfile)
{
    EXPECT_EQ(Run("SetProfileName('Ann') NewPlayer('zil_130_') local n, labels = GetSaves()"
                  " Record(GetPlayerName(), labels[1], labels[2])"),
              (std::vector<std::string>{"zil_130_|Ann|"}));
    EXPECT_EQ(world->gameData->GetCurrentSlot(), -1) << "the current slot stays";
}

// Every function of the group with arguments that name nothing usable: the
// shop's state stays as it was and nothing raises.
TEST_F(ShopFunctionsTest, BadArgumentsChangeNothing)
{
    const std::string script =
        "local functions = {'GetWeaponInfo', 'GetMineInfo', 'GetSuperWeaponInfo', 'GetBumperInfo',"
        " 'GetEquipmentInfo', 'GetArmorInfo', 'GetEngineInfo', 'GetWeaponNames', 'GetMineNames',"
        " 'GetSuperWeaponNames', 'GetBumperNames', 'GetEquipmentNames', 'GetArmorNames', 'GetEngineNames',"
        " 'IsValidGameDataName', 'GetMoney', 'GetCarInfo', 'GetActiveCar', 'GetPlayerName', 'GetProfileName',"
        " 'SetPlayerName', 'NewPlayer', 'SetMoney'}\n"
        "local dead = TestDeadObject()\n"
        "local lists = {{}, {nil}, {{}}, {true}, {0/0}, {1e300}, {dead}, {globalObject}, {'..\\\\config.cfg'},"
        " {'a/b'}, {'\\0'}}\n"
        "SetMoney(75) SetPlayerName('zil_130_')\n"
        "local failed = 0\n"
        "for _, name in ipairs(functions) do\n"
        "  for _, list in ipairs(lists) do\n"
        "    if not pcall(_G[name], unpack(list, 1, 1)) then failed = failed + 1 end\n"
        "  end\n"
        "end\n"
        "Record(failed, GetMoney(), GetPlayerName())\n";
    // A value that is no text or number is the empty name, and no number at
    // all is the amount 0: the last list leaves both.
    EXPECT_EQ(Run(script, 1, StockTheShop), (std::vector<std::string>{"0|0|"})) << log;
    EXPECT_NE(log.find("SetPlayerName(\"a/b\") refused"), std::string::npos) << log;
    EXPECT_EQ(world->gameData->GetShop().weapons.GetCount(), 2u);
}
} // namespace
