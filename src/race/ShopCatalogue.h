#pragma once
// The shop's goods: seven catalogues, one per kind, each keeping its records
// by name and in shop order. Every record starts with the goods name (also
// the text-table key of its display text) and ends with the text-table key
// of its description and the mission from which the shop offers it. The
// numbers between are parameters for the parts that use the goods.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct WeaponRecord
{
    std::string name;
    int32_t price = 0;
    int32_t pellets = 0; // per shot
    float number3 = 0.0f;
    int32_t number4 = 0;
    float damage = 0.0f;
    float number6 = 0.0f;
    int32_t shotsPerLoad = 0;
    float fireRate = 0.0f; // shots per second
    float number9 = 0.0f;
    std::string description;
    int32_t level = 0;
};

struct MineRecord
{
    std::string name;
    int32_t price = 0;
    int32_t number2 = 0;
    float number3 = 0.0f;
    float number4 = 0.0f;
    int32_t number5 = 0;
    float number6 = 0.0f;
    float number7 = 0.0f;
    float number8 = 0.0f;
    std::string description;
    int32_t level = 0;
};

struct SuperWeaponRecord
{
    std::string name;
    int32_t price = 0; // per charge
    std::string description;
    int32_t level = 0;
};

// Bumpers, equipment and armour share one layout; an armour's number is the
// share of a hit's damage it takes away.
struct PartRecord
{
    std::string name;
    int32_t price = 0;
    float number2 = 0.0f;
    std::string description;
    int32_t level = 0;
};

struct EngineRecord
{
    std::string name;
    int32_t price = 0;
    float number2 = 0.0f;
    float number3 = 0.0f;
    float number4 = 0.0f;
    float heatingRate = 0.0f; // per second
    float coolingRate = 0.0f; // per second
    std::string description;
    int32_t level = 0;
};

// One kind of goods: a record per name, in the order they were added.
template <class Record> class CPCatalogue
{
public:
    using Entry = std::pair<std::string, Record>;

    CPCatalogue() : m_index(100) {}

    // Adds the record under its name. A name already held keeps its place and
    // takes the new record; false then.
    bool Add(const Record& record)
    {
        auto [at, added] = m_index.emplace(record.name, m_entries.size());
        if (!added) {
            m_entries[at->second].second = record;
            return false;
        }
        m_entries.emplace_back(record.name, record);
        return true;
    }
    const Record* Find(const std::string& name) const
    {
        auto at = m_index.find(name);
        return at == m_index.end() ? nullptr : &m_entries[at->second].second;
    }
    bool Contains(const std::string& name) const { return m_index.count(name) != 0; }
    // A name not in the catalogue costs nothing.
    int32_t GetPrice(const std::string& name) const
    {
        const Record* record = Find(name);
        return record ? record->price : 0;
    }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};

enum class GoodsKind { Weapon, Mine, SuperWeapon, Bumper, Equipment, Armor, Engine };
constexpr int kGoodsKindCount = 7;

struct ShopCatalogue
{
    CPCatalogue<WeaponRecord> weapons;
    CPCatalogue<MineRecord> mines;
    CPCatalogue<SuperWeaponRecord> superWeapons;
    CPCatalogue<PartRecord> bumpers;
    CPCatalogue<PartRecord> equipment;
    CPCatalogue<PartRecord> armor;
    CPCatalogue<EngineRecord> engines;

    // True when any of the seven catalogues holds the name.
    bool IsGoodsName(const std::string& name) const;
    bool Contains(GoodsKind kind, const std::string& name) const;
    // The names of a kind with their missions, in shop order.
    std::vector<std::pair<std::string, int32_t>> ListLevels(GoodsKind kind) const;
};
