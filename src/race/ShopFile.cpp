#include "race/ShopFile.h"

#include "core/MessageLog.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"
#include "race/TextNumbers.h"

namespace
{

// Hands out the fields after the kind, checking each against its type.
class FieldCursor
{
public:
    explicit FieldCursor(const std::vector<std::string>& fields) : m_fields(fields) {}

    std::string Text() { return m_next < m_fields.size() ? m_fields[m_next++] : std::string(); }
    int32_t Int()
    {
        int32_t value = 0;
        const std::string text = Text();
        if (!ParseWholeInt(text, value))
            Fail("\"" + text + "\" is not a whole number");
        return value;
    }
    float Float()
    {
        float value = 0.0f;
        const std::string text = Text();
        if (!ParseWholeFloat(text, value))
            Fail("\"" + text + "\" is not a number");
        return value;
    }
    std::string Name()
    {
        std::string name = Text();
        if (name.empty())
            Fail("the name is empty");
        return name;
    }
    int32_t Count(const char* what)
    {
        const int32_t value = Int();
        if (value < 0)
            Fail(std::string("the ") + what + " is negative");
        return value;
    }
    void Fail(const std::string& reason)
    {
        if (m_error.empty())
            m_error = reason;
    }
    const std::string& GetError() const { return m_error; }

private:
    const std::vector<std::string>& m_fields;
    size_t m_next = 1;
    std::string m_error;
};

// Every record starts with its name and price and ends with its
// description key and level; numbers(r) reads the fields between.
template <class Record, class Numbers> Record ReadRecord(FieldCursor& f, Numbers numbers)
{
    Record r;
    r.name = f.Name();
    r.price = f.Count("price");
    numbers(r);
    r.description = f.Text();
    r.level = f.Int();
    return r;
}

WeaponRecord ReadWeapon(FieldCursor& f)
{
    return ReadRecord<WeaponRecord>(f, [&f](WeaponRecord& r) {
        r.pellets = f.Int();
        r.number3 = f.Float();
        r.number4 = f.Int();
        r.damage = f.Float();
        r.number6 = f.Float();
        r.shotsPerLoad = f.Int();
        r.fireRate = f.Float();
        r.number9 = f.Float();
    });
}

MineRecord ReadMine(FieldCursor& f)
{
    return ReadRecord<MineRecord>(f, [&f](MineRecord& r) {
        r.number2 = f.Int();
        for (float* n : {&r.number3, &r.number4})
            *n = f.Float();
        r.number5 = f.Int();
        for (float* n : {&r.number6, &r.number7, &r.number8})
            *n = f.Float();
    });
}

SuperWeaponRecord ReadSuperWeapon(FieldCursor& f)
{
    return ReadRecord<SuperWeaponRecord>(f, [](SuperWeaponRecord&) {});
}

PartRecord ReadPart(FieldCursor& f)
{
    return ReadRecord<PartRecord>(f, [&f](PartRecord& r) { r.number2 = f.Float(); });
}

EngineRecord ReadEngine(FieldCursor& f)
{
    return ReadRecord<EngineRecord>(f, [&f](EngineRecord& r) {
        for (float* n : {&r.number2, &r.number3, &r.number4, &r.heatingRate, &r.coolingRate})
            *n = f.Float();
    });
}

CarSetup ReadPreset(FieldCursor& f)
{
    auto slot = [&f] {
        std::string name = f.Text();
        return name == "none" ? std::string() : name;
    };
    CarSetup s;
    s.weapon1 = slot();
    s.weapon2 = slot();
    s.weapon3 = slot();
    s.equipment1 = slot();
    s.equipment2 = slot();
    s.bumper = slot();
    s.engine = slot();
    s.armor = slot();
    s.superWeapon = slot();
    s.superWeaponCount = f.Count("count of charges");
    s.mine = slot();
    return s;
}

// Reads a record into the catalogue; false when its name was there already.
template <class Record> bool AddRecord(CPCatalogue<Record>& catalogue, FieldCursor& f, Record (*read)(FieldCursor&))
{
    const Record record = read(f);
    return !f.GetError().empty() || catalogue.Add(record);
}

// The goods a preset names that its catalogues lack, comma separated.
std::string MissingGoods(const ShopCatalogue& goods, const CarSetup& s)
{
    const std::pair<GoodsKind, const std::string*> slots[] = {
        {GoodsKind::Weapon, &s.weapon1},     {GoodsKind::Weapon, &s.weapon2},     {GoodsKind::Weapon, &s.weapon3},
        {GoodsKind::Equipment, &s.equipment1}, {GoodsKind::Equipment, &s.equipment2}, {GoodsKind::Bumper, &s.bumper},
        {GoodsKind::Engine, &s.engine},      {GoodsKind::Armor, &s.armor},        {GoodsKind::SuperWeapon, &s.superWeapon},
        {GoodsKind::Mine, &s.mine},
    };
    std::string missing;
    for (const auto& [kind, name] : slots)
        if (!name->empty() && !goods.Contains(kind, *name))
            missing += (missing.empty() ? "" : ", ") + *name;
    return missing;
}

} // namespace

ShopFile ParseShopFile(const char* text, size_t size, const std::string& fileName)
{
    struct Kind
    {
        const char* word;
        size_t fields; // after the kind
    };
    static const Kind kinds[] = {{"weapon", 12}, {"mine", 11},      {"super", 4}, {"bumper", 5},
                                 {"equipment", 5}, {"armor", 5}, {"engine", 9}, {"preset", 11}};

    ShopFile shop;
    std::vector<std::pair<int, CarSetup>> presets;
    CPMessageLog* log = GetMessageLog();
    for (const NumberedTextLine& line : ReadNumberedTextLines(text, size)) {
        const std::vector<std::string> fields = SplitTokens(line.text, ";", true);
        if (fields.empty())
            continue;
        const Kind* kind = nullptr;
        for (const Kind& k : kinds)
            if (fields[0] == k.word)
                kind = &k;
        if (!kind) {
            log->Print(0, "Shop: %s:%d: unknown kind \"%s\"; the line is skipped\n", fileName.c_str(), line.number,
                       fields[0].c_str());
            continue;
        }
        if (fields.size() != kind->fields + 1) {
            log->Print(0, "Shop: %s:%d: a %s line has %zu fields after its kind, not %zu; the line is skipped\n",
                       fileName.c_str(), line.number, kind->word, fields.size() - 1, kind->fields);
            continue;
        }
        FieldCursor f(fields);
        const std::string word = kind->word;
        ShopCatalogue& g = shop.goods;
        bool fresh = true;
        if (word == "weapon")
            fresh = AddRecord(g.weapons, f, ReadWeapon);
        else if (word == "mine")
            fresh = AddRecord(g.mines, f, ReadMine);
        else if (word == "super")
            fresh = AddRecord(g.superWeapons, f, ReadSuperWeapon);
        else if (word == "engine")
            fresh = AddRecord(g.engines, f, ReadEngine);
        else if (word == "bumper")
            fresh = AddRecord(g.bumpers, f, ReadPart);
        else if (word == "equipment")
            fresh = AddRecord(g.equipment, f, ReadPart);
        else if (word == "armor")
            fresh = AddRecord(g.armor, f, ReadPart);
        else if (CarSetup preset = ReadPreset(f); f.GetError().empty())
            presets.emplace_back(line.number, std::move(preset));
        if (!f.GetError().empty())
            log->Print(0, "Shop: %s:%d: %s; the line is skipped\n", fileName.c_str(), line.number,
                       f.GetError().c_str());
        else if (!fresh)
            log->Print(0, "Shop: %s:%d: the %s \"%s\" is listed again; the later line holds\n", fileName.c_str(),
                       line.number, kind->word, fields[1].c_str());
    }
    for (auto& [number, preset] : presets) {
        const std::string missing = MissingGoods(shop.goods, preset);
        if (!missing.empty())
            log->Print(0, "Shop: %s:%d: the preset names goods the shop does not sell (%s); they cost nothing\n",
                       fileName.c_str(), number, missing.c_str());
        shop.presets.push_back(std::move(preset));
    }
    return shop;
}
