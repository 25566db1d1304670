#include "race/GameData.h"

#include <cstdio>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"
#include "platform/system/PathResolver.h"
#include "script/ScriptManager.h"

namespace
{
CPGameData* g_gameData = nullptr;

constexpr size_t kNameBuckets = 100;
constexpr size_t kRacerBuckets = 20;

const char* const kStringsFile = "Data\\strings.txt";
const char* const kPlayerFile = "DATA\\player.dat";
const char* const kCoefficientFile = "DATA\\coeff.dat";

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

const std::string& CPGameData::GetString(const std::string& key) { return m_strings[key]; }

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

void CPGameData::AddBonus(CPGameObject* object, int32_t number)
{
    // Built in place: a release drops the whole count, so no temporary may
    // hold the object on the way in.
    BonusEntry& entry = m_bonusList.emplace_back();
    entry.object = object;
    entry.number = number;
}

void CPGameData::EraseBonus(CPGameObject* object)
{
    for (auto it = m_bonusList.begin(); it != m_bonusList.end(); ++it) {
        if (it->object.Get() == object) {
            m_bonusList.erase(it);
            return;
        }
    }
}

void CPGameData::ClearBonuses() { m_bonusList.clear(); }

CPGameData* GetGameData() { return g_gameData; }
