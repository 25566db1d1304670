// The shop: "Data\shop.txt", the price of a set-up, the names offered by
// mission and difficulty, and the automatic choice of a ready-made set-up
// with the money it reports to the menu.
#include <gtest/gtest.h>

#include <memory>

#include "GameDataFixture.h"
#include "race/ShopFile.h"
#include "script/ScriptManager.h"

namespace
{

const char* const kShop = "// the demo shop\n"
                          "weapon;mgun;100;1;0.5;2;4.5;0.1;50;10;0.25;mgun_desc;1\n"
                          "weapon;rocket;300;1;0;0;40;0;4;1.5;0;rocket_desc;2\n"
                          "weapon;gauss;900;1;0;0;90;0;2;0.5;0;gauss_desc;3\n"
                          "mine;spike;60;3;1.5;2;1;0.5;0.25;4;spike_desc;1\n"
                          "super;bomb;50;bomb_desc;1\n"
                          "bumper;ram;80;0.3;ram_desc;1\n"
                          "equipment;radar;40;1;radar_desc;1\n"
                          "equipment;jammer;45;2;jammer_desc;2\n"
                          "armor;plate;120;0.25;plate_desc;1\n"
                          "engine;v8;200;1;2;3;0.2;0.1;v8_desc;1\n"
                          "preset;mgun;none;none;radar;none;ram;v8;plate;bomb;1;spike\n";

} // namespace

class ShopTest : public GameDataTest
{
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        WriteText("Data/Scripts/gamemenu.lua", "while true do Update() end\n");
        WriteText("Data/Scripts/list.dat", "gamemenu t_interface\r\n");
        m_scripts = std::make_unique<CPScriptManager>();
        m_scripts->LoadScriptList();
        m_scripts->FindScript("gamemenu")->Start();
    }
    void TearDown() override
    {
        m_scripts.reset();
        GameDataTest::TearDown();
    }

    void LoadShop(const std::string& text)
    {
        WriteText("Data/shop.txt", text);
        m_data->LoadShop();
    }
    // The parameters of every "change_money" the menu got since the last call.
    std::vector<std::string> TakeMoneyReports()
    {
        std::vector<std::string> reports;
        CPLuaScript* menu = m_scripts->FindScript("gamemenu").Get();
        while (menu->SetNextCommand()) {
            const ScriptCommand* command = menu->GetCurrentCommand();
            EXPECT_EQ(command->name, "change_money");
            reports.push_back(command->params.empty() ? "" : command->params[0]);
        }
        return reports;
    }
    // A set-up with only the given parts.
    static CarSetup With(std::string weapon, std::string super = "", int32_t charges = 0)
    {
        CarSetup s;
        s.weapon1 = std::move(weapon);
        s.superWeapon = std::move(super);
        s.superWeaponCount = charges;
        return s;
    }

    std::unique_ptr<CPScriptManager> m_scripts;
};

TEST_F(ShopTest, ShopFileFillsTheCataloguesInFileOrderWithTypedFields)
{
    LoadShop(kShop);
    EXPECT_TRUE(m_reports.empty()) << m_reports;
    const ShopCatalogue& shop = m_data->GetShop();
    ASSERT_EQ(shop.weapons.GetCount(), 3u);
    EXPECT_EQ(shop.weapons.GetEntries()[1].first, "rocket");
    const WeaponRecord* mgun = shop.weapons.Find("mgun");
    ASSERT_NE(mgun, nullptr);
    EXPECT_EQ(mgun->price, 100);
    EXPECT_EQ(mgun->pellets, 1);
    EXPECT_EQ(mgun->number3, 0.5f);
    EXPECT_EQ(mgun->number4, 2);
    EXPECT_EQ(mgun->damage, 4.5f);
    EXPECT_EQ(mgun->number6, 0.1f);
    EXPECT_EQ(mgun->shotsPerLoad, 50);
    EXPECT_EQ(mgun->fireRate, 10.0f);
    EXPECT_EQ(mgun->number9, 0.25f);
    EXPECT_EQ(mgun->description, "mgun_desc");
    EXPECT_EQ(mgun->level, 1);
    const MineRecord* spike = shop.mines.Find("spike");
    ASSERT_NE(spike, nullptr);
    EXPECT_EQ(spike->number2, 3);
    EXPECT_EQ(spike->number5, 1);
    EXPECT_EQ(spike->number8, 4.0f);
    const EngineRecord* v8 = shop.engines.Find("v8");
    ASSERT_NE(v8, nullptr);
    EXPECT_EQ(v8->heatingRate, 0.2f);
    EXPECT_EQ(v8->coolingRate, 0.1f);
    EXPECT_EQ(shop.armor.Find("plate")->number2, 0.25f);
    EXPECT_EQ(shop.equipment.GetCount(), 2u);
    EXPECT_EQ(shop.superWeapons.Find("bomb")->price, 50);
    EXPECT_EQ(shop.bumpers.Find("ram")->description, "ram_desc");
    ASSERT_EQ(m_data->GetPresetSetups().size(), 1u);
    const CarSetup& preset = m_data->GetPresetSetups()[0];
    EXPECT_EQ(preset.weapon1, "mgun");
    EXPECT_EQ(preset.weapon2, "");
    EXPECT_EQ(preset.equipment1, "radar");
    EXPECT_EQ(preset.superWeaponCount, 1);
    EXPECT_EQ(preset.mine, "spike");
    for (const char* name : {"mgun", "spike", "bomb", "ram", "radar", "plate", "v8"})
        EXPECT_TRUE(m_data->IsValidGoodsName(name)) << name;
    EXPECT_FALSE(m_data->IsValidGoodsName("mgun_desc"));
    EXPECT_FALSE(m_data->IsValidGoodsName(""));
}

TEST_F(ShopTest, BadShopLinesAreReportedWithTheirLineAndSkipped)
{
    const std::string good = "weapon;mgun;100;1;0.5;2;4.5;0.1;50;10;0.25;mgun_desc;1\n";
    struct Case
    {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"gadget;x;1;desc;1", "unknown kind"},
        {"armor;plate;120;0.25;plate_desc", "fields after its kind"},
        {"armor;plate;120;0.25;plate_desc;1;extra", "fields after its kind"},
        {"armor;plate;cheap;0.25;plate_desc;1", "\"cheap\" is not a whole number"},
        {"armor;plate;120;0.25;plate_desc;1.5", "\"1.5\" is not a whole number"},
        {"armor;plate;120;lots;plate_desc;1", "\"lots\" is not a number"},
        {"armor;plate;120;nan;plate_desc;1", "\"nan\" is not a number"},
        {"armor;plate;-5;0.25;plate_desc;1", "price is negative"},
        {"armor;;120;0.25;plate_desc;1", "name is empty"},
        {"preset;mgun;none;none;none;none;none;none;none;bomb;-1;none", "count of charges is negative"},
        {"weapon;mgun;100;1.5;0.5;2;4.5;0.1;50;10;0.25;mgun_desc;1", "\"1.5\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_reports.clear();
        LoadShop(good + "\n" + c.line + "\n");
        EXPECT_NE(m_reports.find("shop.txt:3"), std::string::npos) << m_reports;
        EXPECT_NE(m_reports.find(c.reason), std::string::npos) << m_reports;
        EXPECT_EQ(m_data->GetShop().weapons.GetCount(), 1u);
        EXPECT_EQ(m_data->GetShop().armor.GetCount(), 0u);
        EXPECT_TRUE(m_data->GetPresetSetups().empty());
        EXPECT_EQ(m_data->GetShop().weapons.Find("mgun")->pellets, 1);
    }

    // A name given again keeps its place and takes the later record.
    m_reports.clear();
    LoadShop(good + "weapon;rocket;300;1;0;0;40;0;4;1.5;0;rocket_desc;2\n"
                    "weapon;mgun;150;1;0.5;2;4.5;0.1;50;10;0.25;mgun_desc;1\n"
                    "preset;laser;none;none;none;none;none;none;none;none;0;none\n");
    EXPECT_EQ(m_data->GetShop().weapons.GetEntries()[0].first, "mgun");
    EXPECT_EQ(m_data->GetShop().weapons.GetPrice("mgun"), 150);
    EXPECT_NE(m_reports.find("shop.txt:3"), std::string::npos);
    // A preset naming goods not for sale is kept, and they cost nothing.
    EXPECT_NE(m_reports.find("shop.txt:4"), std::string::npos);
    EXPECT_NE(m_reports.find("laser"), std::string::npos);
    ASSERT_EQ(m_data->GetPresetSetups().size(), 1u);
    EXPECT_EQ(m_data->GetSetupPrice(m_data->GetPresetSetups()[0]), 0.0f);

    // Without a file the shop stays as it was.
    m_reports.clear();
    std::filesystem::remove("Data/shop.txt");
    m_data->LoadShop();
    EXPECT_EQ(m_data->GetShop().weapons.GetCount(), 2u);
    EXPECT_NE(m_reports.find("shop.txt"), std::string::npos);
}

TEST_F(ShopTest, SetupPriceAddsEveryPartAndTheSuperWeaponPerCharge)
{
    LoadShop(kShop);
    // One weapon at 100, no armour, a super weapon at 50 with 3 charges.
    EXPECT_EQ(m_data->GetSetupPrice(With("mgun", "bomb", 3)), 250.0f);
    EXPECT_EQ(m_data->GetSetupPrice(With("", "bomb", 0)), 0.0f);
    EXPECT_EQ(m_data->GetSetupPrice(With("unknown")), 0.0f);
    EXPECT_EQ(m_data->GetSetupPrice(CarSetup()), 0.0f);
    // Every slot: 100 + 300 + 900 + 40 + 45 + 80 + 200 + 120 + 2 x 50 + 60.
    CarSetup full{"mgun", "rocket", "gauss", "radar", "jammer", "ram", "v8", "plate", "bomb", 2, "spike"};
    EXPECT_EQ(m_data->GetSetupPrice(full), 1945.0f);
    // A charge count the int32 product would overflow still prices sanely.
    EXPECT_EQ(m_data->GetSetupPrice(With("", "bomb", INT32_MAX)), 50.0f * float(INT32_MAX));
}

TEST_F(ShopTest, OfferedNamesFollowTheMissionTheModeAndTheHeldGoods)
{
    LoadShop(kShop);
    using Names = std::vector<std::string>;
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::Weapon), (Names{"mgun"}));
    m_data->SetCurrentMission(2);
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::Weapon), (Names{"mgun", "rocket"}));
    m_data->SetHardMode(true);
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::Weapon), (Names{"mgun", "rocket", "gauss"}));
    m_data->SetHardMode(false);

    CarSetup held;
    held.weapon2 = "mgun";
    held.equipment2 = "radar";
    held.engine = "v8";
    held.superWeapon = "bomb";
    held.superWeaponCount = 2;
    m_data->CopyCarSetup(held);
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::Weapon), (Names{"rocket"}));
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::Equipment), (Names{"jammer"}));
    EXPECT_TRUE(m_data->GetOfferedNames(GoodsKind::Engine).empty());
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::SuperWeapon), (Names{"bomb"})); // held ones stay on offer
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::Mine), (Names{"spike"}));
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::Armor), (Names{"plate"}));
    EXPECT_EQ(m_data->GetOfferedNames(GoodsKind::Bumper), (Names{"ram"}));
    held.superWeaponCount = 3;
    m_data->CopyCarSetup(held);
    EXPECT_TRUE(m_data->GetOfferedNames(GoodsKind::SuperWeapon).empty());
    m_data->SetCurrentMission(0);
    EXPECT_TRUE(m_data->GetOfferedNames(GoodsKind::Mine).empty());
}

TEST_F(ShopTest, AutoSettingTakesTheDearestAffordablePresetAndReportsTheMoney)
{
    // Presets worth 150, 250 and 500; the current set-up is worth 200.
    LoadShop("weapon;w150;150;1;0;0;1;0;1;1;0;d;1\n"
             "weapon;w200;200;1;0;0;1;0;1;1;0;d;1\n"
             "weapon;w250;250;1;0;0;1;0;1;1;0;d;1\n"
             "weapon;w500;500;1;0;0;1;0;1;1;0;d;1\n"
             "preset;w150;none;none;none;none;none;none;none;none;0;none\n"
             "preset;w250;none;none;none;none;none;none;none;none;0;none\n"
             "preset;w500;none;none;none;none;none;none;none;none;0;none\n");
    m_data->CopyCarSetup(With("w200"));
    m_data->SetMoney(100.0f);
    EXPECT_EQ(TakeMoneyReports(), (std::vector<std::string>{"100.00"}));

    EXPECT_TRUE(m_data->AutoSetting());
    EXPECT_EQ(m_data->GetCurrentSetup().weapon1, "w250");
    EXPECT_EQ(m_data->GetMoney(), 50.0f);
    EXPECT_EQ(TakeMoneyReports(), (std::vector<std::string>{"50.00"}));
    EXPECT_EQ(m_data->GetCommittedSetup(), CarSetup()); // the shop edits only

    // A later mission looks further than the presets there are.
    m_data->SetCurrentMission(4);
    m_data->SetMoney(260.0f); // with w250 traded in: 510
    TakeMoneyReports();
    EXPECT_TRUE(m_data->AutoSetting());
    EXPECT_EQ(m_data->GetCurrentSetup().weapon1, "w500");
    EXPECT_EQ(m_data->GetMoney(), 10.0f);
    TakeMoneyReports();

    // Nothing affordable, or no preset offered: nothing changes, nothing is said.
    m_data->CopyCarSetup(CarSetup());
    m_data->SetMoney(149.0f);
    TakeMoneyReports();
    for (int mission : {1, 0, -3}) {
        m_data->SetCurrentMission(mission);
        EXPECT_FALSE(m_data->AutoSetting());
        EXPECT_EQ(m_data->GetCurrentSetup(), CarSetup());
        EXPECT_EQ(m_data->GetMoney(), 149.0f);
        EXPECT_TRUE(TakeMoneyReports().empty());
    }
}
