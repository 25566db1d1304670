#include "race/ShopCatalogue.h"

namespace
{

template <class Record> std::vector<std::pair<std::string, int32_t>> Levels(const CPCatalogue<Record>& catalogue)
{
    std::vector<std::pair<std::string, int32_t>> list;
    list.reserve(catalogue.GetCount());
    for (const auto& [name, record] : catalogue.GetEntries())
        list.emplace_back(name, record.level);
    return list;
}

} // namespace

bool ShopCatalogue::IsGoodsName(const std::string& name) const
{
    for (int kind = 0; kind < kGoodsKindCount; ++kind)
        if (Contains(static_cast<GoodsKind>(kind), name))
            return true;
    return false;
}

bool ShopCatalogue::Contains(GoodsKind kind, const std::string& name) const
{
    switch (kind) {
    case GoodsKind::Weapon: return weapons.Contains(name);
    case GoodsKind::Mine: return mines.Contains(name);
    case GoodsKind::SuperWeapon: return superWeapons.Contains(name);
    case GoodsKind::Bumper: return bumpers.Contains(name);
    case GoodsKind::Equipment: return equipment.Contains(name);
    case GoodsKind::Armor: return armor.Contains(name);
    case GoodsKind::Engine: return engines.Contains(name);
    }
    return false;
}

std::vector<std::pair<std::string, int32_t>> ShopCatalogue::ListLevels(GoodsKind kind) const
{
    switch (kind) {
    case GoodsKind::Weapon: return Levels(weapons);
    case GoodsKind::Mine: return Levels(mines);
    case GoodsKind::SuperWeapon: return Levels(superWeapons);
    case GoodsKind::Bumper: return Levels(bumpers);
    case GoodsKind::Equipment: return Levels(equipment);
    case GoodsKind::Armor: return Levels(armor);
    case GoodsKind::Engine: return Levels(engines);
    }
    return {};
}
