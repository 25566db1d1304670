// Fuzz target: "Data\shop.txt". Whatever the text, the catalogues hold
// named goods with prices of zero or more, each found under its own name,
// and the shop's questions (prices, offered names, AutoSetting) stay sane.
#include "FuzzSupport.h"

#include <cmath>
#include <memory>

#include "race/GameData.h"
#include "race/ShopFile.h"

namespace
{

template <class Record> bool CatalogueHolds(const CPCatalogue<Record>& catalogue)
{
    for (const auto& [name, record] : catalogue.GetEntries())
        if (name.empty() || record.name != name || record.price < 0 || catalogue.Find(name) != &record)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    ShopFile shop = ParseShopFile(reinterpret_cast<const char*>(data), size, "Data\\shop.txt");
    const ShopCatalogue& g = shop.goods;
    FUZZ_CHECK(CatalogueHolds(g.weapons) && CatalogueHolds(g.mines) && CatalogueHolds(g.superWeapons) &&
               CatalogueHolds(g.bumpers) && CatalogueHolds(g.equipment) && CatalogueHolds(g.armor) &&
               CatalogueHolds(g.engines));
    for (const CarSetup& preset : shop.presets)
        FUZZ_CHECK(preset.superWeaponCount >= 0);

    static CPGameData* game = new CPGameData();
    game->SetShop(std::move(shop.goods), std::move(shop.presets));
    for (const CarSetup& preset : game->GetPresetSetups()) {
        const float price = game->GetSetupPrice(preset);
        FUZZ_CHECK(std::isfinite(price) && price >= 0.0f);
    }
    for (int mission : {1, 3, 15}) {
        game->SetCurrentMission(mission);
        for (int kind = 0; kind < kGoodsKindCount; ++kind)
            for (const std::string& name : game->GetOfferedNames(GoodsKind(kind)))
                FUZZ_CHECK(game->GetShop().Contains(GoodsKind(kind), name));
        game->CopyCarSetup(CarSetup());
        game->SetMoney(1000.0f);
        if (game->AutoSetting())
            FUZZ_CHECK(game->GetMoney() >= 0.0f);
    }
    return 0;
}
