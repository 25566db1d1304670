#include "race/GameData.h"

#include <optional>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"
#include "platform/system/Clock.h"
#include "platform/system/FileIO.h"
#include "platform/system/PathResolver.h"
#include "race/ShopFile.h"
#include "script/ScriptManager.h"

namespace
{
CPGameData* g_gameData = nullptr;

constexpr size_t kNameBuckets = 100;
constexpr size_t kRacerBuckets = 20;

const char* const kStringsFile = "Data\\strings.txt";
const char* const kPlayerFile = "DATA\\player.dat";
const char* const kCoefficientFile = "DATA\\coeff.dat";
const char* const kScoreFile = "Data\\scores.dat";
const char* const kShopFile = "Data\\shop.txt";
constexpr int32_t kHardModeLevel = 15;
constexpr int32_t kMostSuperWeaponCharges = 3;

// The slot a script names, or -1 after a report.
int CheckedSlot(const std::string& fileName, const char* action)
{
    const int slot = SaveSlotNumber(fileName);
    if (slot < 0)
        GetMessageLog()->Print(0, "Saves: %s \"%s\" refused: slots are save0.sav .. save%d.sav\n", action,
                               fileName.c_str(), kSaveSlotCount - 1);
    return slot;
}

bool HoldsSave(int slot, SaveSlotData& out) { return ReadSaveSlot(slot, out) == SlotState::Whole; }

// Whether the admission, if any, lets the writer's file be written. A save
// that replaces its file is asked for what it adds to the folder only: a
// career saves its slot after every race, and a long session must not use up
// its script's write cap on bytes that replace themselves.
bool Admitted(const SaveAdmission& admit, const CPFileWriter& writer)
{
    if (!admit)
        return true;
    const uint64_t bytes = writer.GetBytes().size();
    std::string existing;
    const bool newFile = !ResolveExistingPath(writer.GetPath(), &existing);
    const int64_t replaced = newFile ? 0 : std::max<int64_t>(GetGameFileSize(existing), 0);
    return admit(bytes > uint64_t(replaced) ? bytes - uint64_t(replaced) : 0, newFile);
}

// Loads a data file whole; false (reported) when it cannot be read.
bool LoadDataFile(CPFileReader& reader, const char* what)
{
    if (SUCCEEDED(reader.Load()))
        return true;
    GetMessageLog()->Print(0, "%s: \"%s\" could not be read\n", what, reader.GetPath().c_str());
    return false;
}

} // namespace

CPGameData::CPGameData()
    : m_scoreTables(MakeEmptyScoreTables()), m_sources(kNameBuckets), m_strings(kNameBuckets),
      m_roundTimes(kRoundTimeCount, 0.0f), m_aiPositions(kNameBuckets), m_racerTimes(kRacerBuckets)
{
    g_gameData = this;
}

CPGameData::~CPGameData()
{
    ClearBonuses();
    if (g_gameData == this)
        g_gameData = nullptr;
}

void CPGameData::LoadStrings()
{
    for (LevelRecord& record : m_levelRecords)
        record.Reset();
    m_kills = 0;

    std::vector<std::string> lines;
    if (!ReadTextFileLines(kStringsFile, lines)) {
        GetMessageLog()->Print(0, "GameData: \"%s\" could not be read; the text table stays as it was\n",
                               kStringsFile);
        return;
    }
    for (const std::string& line : lines) {
        CPTokenizer tokens(line, "~", true);
        std::string key, value;
        if (!tokens.NextToken(key))
            continue;
        tokens.NextToken(value);
        m_strings[key] = value;
    }
}

const std::string& CPGameData::GetString(const std::string& key)
{
    // Looked up, never entered: a script asking for keys the table does not
    // hold must leave nothing behind.
    static const std::string kNone;
    auto found = m_strings.find(key);
    return found == m_strings.end() ? kNone : found->second;
}

void CPGameData::InitPlayer()
{
    CarSetup setup;
    CPFileReader reader(kPlayerFile);
    if (LoadDataFile(reader, "Profile"))
        setup = ParsePlayerFile(reader.GetData(), size_t(reader.GetDataSize()), kPlayerFile);
    CopyCarSetup(setup);
    CommitPlayerRecord();
}

void CPGameData::LoadCoefficients()
{
    if (cam_speed != 0 && m_hardMode) {
        m_coefficients = DifficultyCoefficients();
        return;
    }
    CPFileReader reader(kCoefficientFile);
    if (LoadDataFile(reader, "Difficulty"))
        ParseCoefficientFile(reader.GetData(), size_t(reader.GetDataSize()), kCoefficientFile, m_coefficients);
}

void CPGameData::SetMoney(float amount)
{
    m_money = amount;
    if (CPScriptManager* scripts = GetScriptManager()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", double(amount));
        scripts->PostToScript("gamemenu", "change_money", text);
    }
}

void CPGameData::CopyCarSetup(const CarSetup& setup)
{
    if (&setup != &m_currentSetup)
        m_currentSetup = setup;
}

void CPGameData::CommitPlayerRecord() { m_committedSetup = m_currentSetup; }

void CPGameData::LoadShop()
{
    CPFileReader reader(kShopFile);
    if (!LoadDataFile(reader, "Shop"))
        return;
    ShopFile shop = ParseShopFile(reader.GetData(), size_t(reader.GetDataSize()), kShopFile);
    SetShop(std::move(shop.goods), std::move(shop.presets));
}

void CPGameData::SetShop(ShopCatalogue goods, std::vector<CarSetup> presets)
{
    m_shop = std::move(goods);
    m_presetSetups = std::move(presets);
}

float CPGameData::GetSetupPrice(const CarSetup& s) const
{
    float price = 0.0f;
    for (const std::string* weapon : {&s.weapon1, &s.weapon2, &s.weapon3})
        price += float(m_shop.weapons.GetPrice(*weapon));
    for (const std::string* part : {&s.equipment1, &s.equipment2})
        price += float(m_shop.equipment.GetPrice(*part));
    price += float(m_shop.armor.GetPrice(s.armor));
    price += float(m_shop.bumpers.GetPrice(s.bumper));
    price += float(m_shop.engines.GetPrice(s.engine));
    price += float(m_shop.mines.GetPrice(s.mine));
    if (!s.superWeapon.empty())
        price += float(int64_t(m_shop.superWeapons.GetPrice(s.superWeapon)) * s.superWeaponCount);
    return price;
}

std::vector<std::string> CPGameData::GetOfferedNames(GoodsKind kind) const
{
    const CarSetup& s = m_currentSetup;
    std::vector<const std::string*> held;
    switch (kind) {
    case GoodsKind::Weapon: held = {&s.weapon1, &s.weapon2, &s.weapon3}; break;
    case GoodsKind::Equipment: held = {&s.equipment1, &s.equipment2}; break;
    case GoodsKind::Mine: held = {&s.mine}; break;
    case GoodsKind::Bumper: held = {&s.bumper}; break;
    case GoodsKind::Armor: held = {&s.armor}; break;
    case GoodsKind::Engine: held = {&s.engine}; break;
    case GoodsKind::SuperWeapon:
        if (s.superWeaponCount >= kMostSuperWeaponCharges)
            return {};
        break;
    }
    const int32_t limit = m_hardMode ? kHardModeLevel : m_currentMission;
    std::vector<std::string> names;
    for (const auto& [name, level] : m_shop.ListLevels(kind)) {
        bool isHeld = false;
        for (const std::string* slot : held)
            isHeld |= *slot == name;
        if (level <= limit && !isHeld)
            names.push_back(name);
    }
    return names;
}

bool CPGameData::AutoSetting()
{
    const float budget = m_money + GetSetupPrice(m_currentSetup);
    const int64_t offered = std::min<int64_t>(3 * int64_t(m_currentMission), int64_t(m_presetSetups.size()));
    for (int64_t n = offered - 1; n >= 0; --n) {
        const CarSetup& preset = m_presetSetups[size_t(n)];
        const float price = GetSetupPrice(preset);
        if (price <= budget) {
            CopyCarSetup(preset);
            SetMoney(budget - price);
            return true;
        }
    }
    return false;
}

void CPGameData::LoadMissionInfo(const std::string& name, const SourcePositions& levelSources)
{
    m_missionRecords.clear();
    const std::string path = "Data\\Levels\\" + name;
    if (name.empty() || !IsInsideGameFolder(path)) {
        GetMessageLog()->Print(0, "Mission: \"%s\" is not a file of the level folder; nothing is read\n",
                               name.c_str());
        return;
    }
    CPFileReader reader(path);
    if (!LoadDataFile(reader, "Mission"))
        return;
    MissionInfo info = ParseMissionInfo(reader.GetData(), size_t(reader.GetDataSize()), levelSources, path);
    m_missionRecords = std::move(info.records);
    if (info.hasSources)
        m_sources = std::move(info.sources);
}

const std::vector<SourceRecord>* CPGameData::FindSources(const std::string& key) const
{
    auto at = m_sources.find(key);
    return at == m_sources.end() ? nullptr : &at->second;
}

void CPGameData::Clear()
{
    m_currentRound = 1;
    m_roundTimes.assign(kRoundTimeCount, 0.0f);
    m_roundMarker = -1;
    m_aiPositions.clear();
    m_racerTimes = std::unordered_map<std::string, RacerRecord>(kRacerBuckets);
    ClearBonuses();
}

float CPGameData::GetCurrentRoundTime() const
{
    const int64_t index = int64_t(m_currentRound) - 1;
    return index >= 0 && index < int64_t(m_roundTimes.size()) ? m_roundTimes[size_t(index)] : 0.0f;
}

void CPGameData::StoreRoundTime(float seconds)
{
    const int64_t index = int64_t(m_currentRound) - 1;
    if (index < 0)
        return;
    if (index < int64_t(m_roundTimes.size()))
        m_roundTimes[size_t(index)] = seconds;
    else
        m_roundTimes.push_back(seconds);
}

LevelRecord* CPGameData::GetLevelRecord(int index)
{
    return index >= 0 && index < kLevelRecordCount ? &m_levelRecords[index] : nullptr;
}

const LevelRecord* CPGameData::GetLevelRecord(int index) const
{
    return index >= 0 && index < kLevelRecordCount ? &m_levelRecords[index] : nullptr;
}

CPBonusObjectRef::CPBonusObjectRef(CPGameObject* object) : m_object(object), m_serial(object ? object->GetSerial() : 0)
{
    if (m_object)
        m_object->AddRef();
}

CPBonusObjectRef::~CPBonusObjectRef()
{
    if (CPGameObject* object = Get())
        object->Release();
}

CPGameObject* CPBonusObjectRef::Get() const
{
    return m_object && ObjectRegistry::Find(m_serial) == m_object ? m_object : nullptr;
}

bool CPGameData::AddBonus(CPGameObject* object, int32_t number)
{
    if (m_bonusList.size() >= kMaxBonusEntries)
        return false;
    // Built in place: a release drops the whole count, so no temporary may
    // hold the object on the way in.
    m_bonusList.emplace_back(object, number);
    const auto entry = std::prev(m_bonusList.end());
    m_bonusIndex[entry->object.GetSerial()].push_back(entry);
    return true;
}

void CPGameData::ForgetBonusEntry(std::list<BonusEntry>::iterator entry)
{
    const auto found = m_bonusIndex.find(entry->object.GetSerial());
    if (found == m_bonusIndex.end())
        return;
    std::vector<std::list<BonusEntry>::iterator>& entries = found->second;
    entries.erase(std::find(entries.begin(), entries.end(), entry));
    if (entries.empty())
        m_bonusIndex.erase(found);
}

void CPGameData::EraseBonus(CPGameObject* object)
{
    if (!object) {
        for (auto it = m_bonusList.begin(); it != m_bonusList.end(); ++it) {
            if (!it->object.Get()) {
                ForgetBonusEntry(it);
                m_bonusList.erase(it);
                return;
            }
        }
        return;
    }
    // A live object's entries are those of its serial; at an address where
    // no object lives, no entry reads as that object.
    const int32_t serial = ObjectRegistry::SerialAt(object);
    const auto found = serial > 0 ? m_bonusIndex.find(serial) : m_bonusIndex.end();
    if (found == m_bonusIndex.end())
        return;
    const auto entry = found->second.front();
    found->second.erase(found->second.begin());
    if (found->second.empty())
        m_bonusIndex.erase(found);
    m_bonusList.erase(entry);
}

void CPGameData::ClearBonuses()
{
    m_bonusIndex.clear();
    m_bonusList.clear();
}

SaveSlotData CPGameData::MakeSlot() const
{
    SaveSlotData slot;
    slot.profileName = m_profileName;
    slot.playerName = m_playerName;
    slot.time = SlotTime::FromLocalTime(GetTimerLocalTime());
    slot.racesPassed = m_racesPassed;
    slot.points = m_points;
    for (int i = 0; i < kSavedLevelCount; ++i)
        slot.levels[size_t(i)] = m_levelRecords[i];
    return slot;
}

HRESULT CPGameData::WriteSlot(int slot, const SaveAdmission& admit) const
{
    CPFileWriter writer(SaveSlotPath(slot));
    EncodeSaveSlot(writer, MakeSlot());
    if (!Admitted(admit, writer))
        return E_FAIL;
    if (FAILED(CreateGameFolder(kSaveFolder))) {
        GetMessageLog()->Print(0, "Saves: the folder \"%s\" cannot be made; slot %d is not written\n", kSaveFolder,
                               slot);
        return E_FAIL;
    }
    return writer.Save();
}

HRESULT CPGameData::SaveGame(const SaveAdmission& admit)
{
    int slot = m_currentSlot;
    if (slot < 0 || slot >= kSaveSlotCount) {
        // The first slot without a save, else the oldest save.
        SaveSlotData stored;
        SlotTime oldest = HoldsSave(0, stored) ? stored.time : SlotTime();
        slot = 0;
        for (int i = 0; i < kSaveSlotCount; ++i) {
            if (!HoldsSave(i, stored)) {
                slot = i;
                break;
            }
            if (stored.time.IsEarlierThan(oldest)) {
                oldest = stored.time;
                slot = i;
            }
        }
    }
    const HRESULT result = WriteSlot(slot, admit);
    if (SUCCEEDED(result))
        m_currentSlot = slot;
    return result;
}

HRESULT CPGameData::WriteSaveSlot(const std::string& fileName, const SaveAdmission& admit)
{
    const int slot = CheckedSlot(fileName, "writing");
    return slot < 0 ? E_FAIL : WriteSlot(slot, admit);
}

bool CPGameData::LoadSlot(const std::string& fileName)
{
    const int slot = CheckedSlot(fileName, "loading");
    if (slot < 0)
        return false;
    SaveSlotData stored;
    const SlotState state = ReadSaveSlot(slot, stored);
    if (state != SlotState::Whole) {
        if (state != SlotState::Corrupt)
            GetMessageLog()->Print(0, "Saves: \"%s\" holds no save; nothing is loaded\n", fileName.c_str());
        return false;
    }
    ResetProgress(stored.profileName);
    m_currentSlot = slot;
    m_playerName = stored.playerName;
    m_racesPassed = stored.racesPassed;
    m_points = stored.points;
    for (int i = 0; i < kSavedLevelCount; ++i)
        m_levelRecords[i] = std::move(stored.levels[size_t(i)]);
    return true;
}

HRESULT CPGameData::DeleteSave(const std::string& fileName, const SaveAdmission& admit)
{
    const int slot = CheckedSlot(fileName, "deleting");
    if (slot < 0)
        return E_FAIL;
    CPFileWriter empty(SaveSlotPath(slot));
    if (!Admitted(admit, empty) || FAILED(CreateGameFolder(kSaveFolder)))
        return E_FAIL;
    return empty.Save();
}

std::array<std::string, kSaveSlotCount> CPGameData::GetSaves() const
{
    std::array<std::string, kSaveSlotCount> labels;
    SaveSlotData stored;
    for (int i = 0; i < kSaveSlotCount; ++i)
        if (HoldsSave(i, stored))
            labels[size_t(i)] = stored.profileName;
    return labels;
}

HRESULT CPGameData::NewPlayer(const std::string& playerName, const SaveAdmission& admit)
{
    m_playerName = playerName;
    // Slot 0 unless it holds another profile's save: that one is kept when
    // a slot is free.
    SaveSlotData stored;
    int slot = 0;
    if (HoldsSave(0, stored) && stored.profileName != m_profileName) {
        for (int i = 1; i < kSaveSlotCount; ++i) {
            if (!HoldsSave(i, stored)) {
                slot = i;
                break;
            }
        }
    }
    return WriteSlot(slot, admit);
}

void CPGameData::ResetProgress(const std::string& profileName)
{
    m_currentSlot = -1;
    m_currentMission = 1;
    m_points = 0;
    for (int i = 0; i < kSavedLevelCount; ++i)
        m_levelRecords[i].Reset();
    m_profileName = profileName;
}

const ScoreTable* CPGameData::GetScoreTable(int table) const
{
    return table >= 1 && table <= kScoreTableCount ? &m_scoreTables[size_t(table - 1)] : nullptr;
}

bool CPGameData::CheckPlayerRecord(int table, const ScoreRecord& record)
{
    if (table < 1 || table > kScoreTableCount) {
        GetMessageLog()->Print(0, "Scores: there is no table %d (tables are 1 .. %d)\n", table, kScoreTableCount);
        return false;
    }
    return RankScoreRecord(m_scoreTables[size_t(table - 1)], record);
}

std::optional<ScoreRecord> CPGameData::BestDrivenRound() const
{
    // A round that was never driven holds 0: it is no time at all, and must
    // not enter the tables as an unbeatable record.
    std::optional<ScoreRecord> best;
    const size_t rounds = std::min(m_roundTimes.size(), size_t(std::max(m_roundsNumber, 1)));
    for (size_t i = 0; i < rounds; ++i) {
        if (!(m_roundTimes[i] > 0.0f))
            continue;
        const ScoreRecord round = MakeScoreRecord(m_profileName, m_roundTimes[i]);
        if (!best || IsFasterThan(round, *best))
            best = round;
    }
    return best;
}

ScoreRecord CPGameData::MakePlayerRecord() const
{
    return BestDrivenRound().value_or(ScoreRecord{m_profileName});
}

bool CPGameData::CheckPlayerRecords(int table)
{
    const std::optional<ScoreRecord> best = BestDrivenRound();
    if (!best && table >= 1 && table <= kScoreTableCount)
        return false;  // no round driven: nothing to rank
    return CheckPlayerRecord(table, best.value_or(ScoreRecord{m_profileName}));
}

HRESULT CPGameData::SaveScores(const SaveAdmission& admit) const
{
    CPFileWriter writer(kScoreFile, true);
    WriteScoreFile(writer, m_scoreTables);
    if (!Admitted(admit, writer))
        return E_FAIL;
    CreateGameFolder("Data");
    return writer.Save();
}

CPGameData* GetGameData() { return g_gameData; }
