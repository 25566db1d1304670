// The game data files the demo ships (content/Data) read without a report
// and fit together: the starting set-up and every preset name goods on sale,
// the presets rise in price so AutoSetting's search from the top finds the
// best affordable one, and each demo mission offers 3 x mission of them;
// the opponents' names in the text table are written one way.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "GameDataFixture.h"

namespace
{
const std::filesystem::path kContent =
    (std::filesystem::path(KOVRANT_TEST_DATA) / "../../../content/Data").lexically_normal();
constexpr int kDemoMissions = 2;
} // namespace

class ShippedGameDataTest : public GameDataTest
{
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        std::filesystem::create_directories("Data/Levels");
        for (const char* file : {"shop.txt", "player.dat", "coeff.dat", "strings.txt", "Levels/mission1.txt",
                                 "Levels/mission2.txt"})
            std::filesystem::copy_file(kContent / file, std::filesystem::path("Data") / file);
    }

    // Every name of the set-up is on sale in its own catalogue.
    void ExpectOnSale(const CarSetup& s)
    {
        const ShopCatalogue& shop = m_data->GetShop();
        for (const std::string* w : {&s.weapon1, &s.weapon2, &s.weapon3})
            EXPECT_TRUE(w->empty() || shop.weapons.Contains(*w)) << *w;
        for (const std::string* e : {&s.equipment1, &s.equipment2})
            EXPECT_TRUE(e->empty() || shop.equipment.Contains(*e)) << *e;
        EXPECT_TRUE(s.bumper.empty() || shop.bumpers.Contains(s.bumper)) << s.bumper;
        EXPECT_TRUE(s.engine.empty() || shop.engines.Contains(s.engine)) << s.engine;
        EXPECT_TRUE(s.armor.empty() || shop.armor.Contains(s.armor)) << s.armor;
        EXPECT_TRUE(s.superWeapon.empty() || shop.superWeapons.Contains(s.superWeapon)) << s.superWeapon;
        EXPECT_TRUE(s.mine.empty() || shop.mines.Contains(s.mine)) << s.mine;
    }
};

TEST_F(ShippedGameDataTest, ReadWithoutReportsAndFitTogether)
{
    m_data->LoadShop();
    m_data->InitPlayer();
    m_data->LoadCoefficients();
    EXPECT_EQ(m_reports, "");

    EXPECT_EQ(m_data->GetCommittedSetup().weapon1, "mgun");
    ExpectOnSale(m_data->GetCommittedSetup());
    EXPECT_EQ(m_data->GetCoefficients(), DifficultyCoefficients());

    const auto& presets = m_data->GetPresetSetups();
    ASSERT_GE(presets.size(), size_t(3 * kDemoMissions));
    std::vector<float> prices;
    for (const CarSetup& preset : presets) {
        ExpectOnSale(preset);
        prices.push_back(m_data->GetSetupPrice(preset));
    }
    // Cheapest first, as docs/modding.md lists them.
    EXPECT_EQ(prices, (std::vector<float>{250, 630, 840, 1310, 2100, 3400}));
    for (int kind = 0; kind < kGoodsKindCount; ++kind) {
        EXPECT_FALSE(m_data->GetShop().ListLevels(GoodsKind(kind)).empty()) << kind;
        for (const auto& [name, level] : m_data->GetShop().ListLevels(GoodsKind(kind)))
            EXPECT_TRUE(level >= 1 && level <= 15) << name;
    }
    // Mission 1 offers something of every kind but the super weapon.
    for (GoodsKind kind : {GoodsKind::Weapon, GoodsKind::Mine, GoodsKind::Bumper, GoodsKind::Equipment,
                           GoodsKind::Armor, GoodsKind::Engine})
        EXPECT_FALSE(m_data->GetOfferedNames(kind).empty()) << int(kind);

    // Each demo level's mission: six checkpoints, sources on the level's bridge.
    for (const char* mission : {"mission1.txt", "mission2.txt"}) {
        m_data->LoadMissionInfo(mission, {{"bridge", VECTOR3(100, 0, 0)}});
        EXPECT_EQ(m_reports, "") << mission;
        EXPECT_EQ(m_data->GetMissionRecords().size(), 6u) << mission;
        for (const MissionRecord& r : m_data->GetMissionRecords()) {
            EXPECT_GT(r.value, 0.0f);
            EXPECT_EQ(r.enemyTypes.back().high, 100) << mission;
            EXPECT_EQ(r.secondList.back().high, 100) << mission;
        }
        EXPECT_FALSE(m_data->GetSources().empty()) << mission;
    }
}

// The career's opponents ("subaru" and a number) and a single race's (the
// player's car and a number) are named alike: a colour and the kind of car,
// only the first letter a capital ("White saloon").
TEST_F(ShippedGameDataTest, TheOpponentsAreNamedOneWay)
{
    m_data->LoadStrings();
    EXPECT_EQ(m_reports, "");
    for (const char* car : {"subaru", "zil_130_", "saloon_", "coupe_"})
        for (int i = 1; i <= 3; ++i) {
            const std::string key = car + std::to_string(i);
            SCOPED_TRACE(key);
            const std::string name = m_data->GetString(key);
            const size_t blank = name.find(' ');
            ASSERT_NE(blank, std::string::npos) << name;
            ASSERT_GE(name.size(), 3u);
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0]))) << name;
            for (size_t at = 1; at < name.size(); ++at)
                EXPECT_FALSE(std::isupper(static_cast<unsigned char>(name[at]))) << name;
        }
}
