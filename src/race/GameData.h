#pragma once
// The game data: everything the game keeps between races and menu screens.
// The text table, the profile (player and profile name, car set-ups,
// money), the race and mode values that the scripts and the race update
// read and write, the difficulty coefficients, the per-level records with
// their best time-attack runs, the score tables, the mission information of
// the level about to be played and the list of bonus objects. One object,
// made at start-up and reached through GetGameData(); kernel thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SmartPtr.h"
#include "platform/gfx/math/Math3D.h"
#include "race/CarSetup.h"
#include "race/LevelRecord.h"
#include "race/MissionInfo.h"
#include "race/ProfileFiles.h"
#include "race/SaveSlot.h"
#include "race/ScoreTable.h"
#include "race/ShopCatalogue.h"
#include "scene/GameObject.h"

// The bonus list's reference to an object. The level deletes its objects
// itself, so an entry may outlive its object: the reference then reads as
// null and lets go without touching the object that was.
class CPBonusObjectRef
{
public:
    explicit CPBonusObjectRef(CPGameObject* object = nullptr);
    ~CPBonusObjectRef();
    CPBonusObjectRef(const CPBonusObjectRef&) = delete;
    CPBonusObjectRef& operator=(const CPBonusObjectRef&) = delete;

    // The object while it lives, else null.
    CPGameObject* Get() const;
    // The serial the object had (0 for none).
    int32_t GetSerial() const { return m_serial; }

private:
    CPGameObject* m_object = nullptr;
    int32_t m_serial = 0;
};

// A bonus object registered by the scripts; the list holds a reference.
struct BonusEntry
{
    BonusEntry(CPGameObject* bonus, int32_t value) : object(bonus), number(value) {}

    CPBonusObjectRef object;
    int32_t number = 0;
};

// One participant's rounds as the race progress keeps them; the key is the
// participant's car name followed by its index ("subaru1" at 0: "subaru10").
struct RacerRecord
{
    static constexpr size_t kTimeCount = 20;

    int32_t round = 1; // 1-based
    // Seconds per round.
    std::vector<float> times = std::vector<float>(kTimeCount, 0.0f);
    int32_t progress = -1; // checkpoints summed over rounds
};

// Asked before a save is written, with the bytes it adds to the folder (its
// size less that of the file it replaces) and whether its file is new (a
// script's write and file limits); false writes nothing.
using SaveAdmission = std::function<bool(uint64_t bytes, bool newFile)>;

class CPGameData
{
public:
    static constexpr size_t kRoundTimeCount = 20;
    static constexpr int32_t kDefaultRoundsNumber = 3;
    // A level holds a dozen pick-ups; a script flooding the list made 30
    // million entries (1.5 GB).
    static constexpr size_t kMaxBonusEntries = 4096;

    // Sets the global pointer first; every field takes its starting value.
    CPGameData();
    virtual ~CPGameData();
    CPGameData(const CPGameData&) = delete;
    CPGameData& operator=(const CPGameData&) = delete;

    // --- Text table ---------------------------------------------------------
    // Resets the level records and the kills, then reads "Data\strings.txt"
    // (lines of key "~" text; a later key replaces an earlier one). A file
    // that cannot be read leaves the table as it was.
    void LoadStrings();
    // The text under the key; "" for a missing key (nothing is added).
    const std::string& GetString(const std::string& key);
    size_t GetStringCount() const { return m_strings.size(); }

    // --- Profile and difficulty ---------------------------------------------
    // Reads "DATA\player.dat" into the edited set-up and commits it; a
    // missing file leaves both set-ups empty.
    void InitPlayer();
    // With a difficulty level (cam_speed) above 0 and the hard mode on, every
    // coefficient is 1.0; otherwise "DATA\coeff.dat" is read. A file that
    // cannot be read or is malformed leaves the coefficients as they were.
    void LoadCoefficients();
    bool IsHardMode() const { return m_hardMode; }
    void SetHardMode(bool hard) { m_hardMode = hard; }
    const DifficultyCoefficients& GetCoefficients() const { return m_coefficients; }
    float GetReserveCoefficient() const { return m_coefficients.reserve; }
    float GetDamageCoefficient() const { return m_coefficients.damage; }
    float GetBonusCoefficient() const { return m_coefficients.bonus; }
    float GetTimeCoefficient() const { return m_coefficients.time; }

    const std::string& GetPlayerName() const { return m_playerName; }
    void SetPlayerName(const std::string& name) { m_playerName = name; }
    const std::string& GetProfileName() const { return m_profileName; }

    float GetMoney() const { return m_money; }
    // Sets the money and tells the script "gamemenu" ("change_money", "%.2f").
    void SetMoney(float amount);

    // The set-up being edited in the shop and the one the car mounts.
    const CarSetup& GetCurrentSetup() const { return m_currentSetup; }
    const CarSetup& GetCommittedSetup() const { return m_committedSetup; }
    // The charges of the super weapon the car carries (the smart bomb uses them up).
    void SetCommittedSuperWeaponCount(int32_t count) { m_committedSetup.superWeaponCount = count; }
    void CopyCarSetup(const CarSetup& setup);
    // The edited set-up becomes the one the car mounts.
    void CommitPlayerRecord();

    // --- Shop ---------------------------------------------------------------
    // Reads the catalogues and the ready-made set-ups from "Data\shop.txt"
    // (once, after the text table). A missing file leaves them as they were.
    void LoadShop();
    // Puts catalogues and set-ups in place as a loaded shop file would.
    void SetShop(ShopCatalogue goods, std::vector<CarSetup> presets);
    // The seven catalogues and the ready-made set-ups.
    const ShopCatalogue& GetShop() const { return m_shop; }
    const std::vector<CarSetup>& GetPresetSetups() const { return m_presetSetups; }
    // True when any catalogue holds the name.
    bool IsValidGoodsName(const std::string& name) const { return m_shop.IsGoodsName(name); }
    // The worth of a set-up: the price of each goods it holds (a name the
    // catalogue lacks costs nothing), the super weapon's per charge.
    float GetSetupPrice(const CarSetup& setup) const;
    // The names of a kind the shop offers now, in shop order: those offered
    // from the current mission on or before (every one in hard mode), less
    // the ones the edited set-up holds; no super weapon at 3 charges or more.
    std::vector<std::string> GetOfferedNames(GoodsKind kind) const;
    // Trades the edited set-up in for the dearest affordable of the first
    // 3 x mission presets, the later ones tried first, and pays the
    // difference (reported to "gamemenu"). False when none is affordable:
    // nothing changes then.
    bool AutoSetting();

    // --- Mission information ------------------------------------------------
    // Reads "Data\Levels\<name>" (the name as given, no extension added).
    // levelSources: the level's enemy sources by name. The mission records
    // are emptied first; the source lists are replaced only when the file has
    // a "sources" line. A name that leaves the game folder is refused.
    void LoadMissionInfo(const std::string& name, const SourcePositions& levelSources = {});
    const std::vector<MissionRecord>& GetMissionRecords() const { return m_missionRecords; }
    const SourceMap& GetSources() const { return m_sources; }
    // The source list under the key, or null.
    const std::vector<SourceRecord>* FindSources(const std::string& key) const;

    // --- Race bookkeeping ---------------------------------------------------
    // Round 1, twenty zero round times, marker -1, no opponent positions or
    // racer records, no bonuses. Nothing else changes.
    void Clear();
    int32_t GetCurrentRound() const { return m_currentRound; }
    void SetCurrentRound(int32_t round) { m_currentRound = round; }
    const std::vector<float>& GetRoundTimes() const { return m_roundTimes; }
    // The time of the round being driven (0 when none is stored yet).
    float GetCurrentRoundTime() const;
    // Stores the time of the round being driven: entry currentRound - 1,
    // appended when the list is shorter. A round below 1 stores nothing.
    void StoreRoundTime(float seconds);
    int32_t GetRoundMarker() const { return m_roundMarker; }
    void SetRoundMarker(int32_t marker) { m_roundMarker = marker; }
    int32_t GetRoundsNumber() const { return m_roundsNumber; }
    void SetRoundsNumber(int32_t rounds) { m_roundsNumber = rounds; }
    float GetRoundTime() const { return m_roundTime; }
    void SetRoundTime(float seconds) { m_roundTime = seconds; }
    float GetTotalRaceTime() const { return m_totalRaceTime; }
    void SetTotalRaceTime(float seconds) { m_totalRaceTime = seconds; }
    void ClearRaceTime() { m_totalRaceTime = 0.0f; }
    // Opponent positions on the ground by the text of their index ("%d").
    std::unordered_map<std::string, VECTOR2>& GetAIPositions() { return m_aiPositions; }
    std::unordered_map<std::string, RacerRecord>& GetRacerTimes() { return m_racerTimes; }

    // --- Modes and counters -------------------------------------------------
    int32_t GetTransportCount() const { return m_transportCount; }
    void SetTransportCount(int32_t count) { m_transportCount = count; }
    int32_t GetCurrentMission() const { return m_currentMission; }
    void SetCurrentMission(int32_t mission) { m_currentMission = mission; }
    int32_t GetKills() const { return m_kills; }
    void SetKills(int32_t kills) { m_kills = kills; }
    int32_t GetCurrentSlot() const { return m_currentSlot; }
    int32_t GetRacesPassed() const { return m_racesPassed; }
    void SetRacesPassed(int32_t races) { m_racesPassed = races; }
    int32_t GetPoints() const { return m_points; }
    void SetPoints(int32_t points) { m_points = points; }
    // 10 or 9: the side flags the level gives the player's participant.
    int32_t GetPlayerType() const { return m_playerType; }
    void SetPlayerType(int32_t type) { m_playerType = type; }
    int32_t GetMaxAbilityCount() const { return m_maxAbilityCount; }
    void SetMaxAbilityCount(int32_t count) { m_maxAbilityCount = count; }
    int32_t GetMana() const { return m_mana; }
    void SetMana(int32_t mana) { m_mana = mana; }
    bool IsLevelStarted() const { return m_levelStarted; }
    void SetLevelStarted(bool started) { m_levelStarted = started; }
    bool IsSingleRace() const { return m_singleRace; }
    void SetSingleRace(bool single) { m_singleRace = single; }
    bool IsTimeAttack() const { return m_timeAttack; }
    void SetTimeAttack(bool timeAttack) { m_timeAttack = timeAttack; }

    // --- Level records ------------------------------------------------------
    // Index = level number - 1, 0..14; null outside.
    LevelRecord* GetLevelRecord(int index);
    const LevelRecord* GetLevelRecord(int index) const;

    // --- Save slots ---------------------------------------------------------
    // Slot files are named save0.sav .. save5.sav; any other name is refused
    // with a report. A write goes to a temporary file that replaces the slot
    // only when whole, so a failed save leaves the old slot as it was. Each
    // write is first put to the admission, when one is given (the script
    // that asked); a refused write leaves every file as it was (E_FAIL).
    //
    // Writes the current slot; without one, the first missing or empty slot,
    // or else the slot holding the oldest save (the lower one on a tie). The
    // slot becomes the current one once it is written.
    HRESULT SaveGame(const SaveAdmission& admit = {});
    // Writes the named slot with the current data; the current slot stays.
    HRESULT WriteSaveSlot(const std::string& fileName, const SaveAdmission& admit = {});
    // Reads the named slot back: the progress is reset to its profile, then
    // takes its player name, races passed, points and level records, and the
    // slot becomes the current one. A missing, empty or damaged slot changes
    // nothing (false).
    bool LoadSlot(const std::string& fileName);
    // Leaves the named slot as an empty file.
    HRESULT DeleteSave(const std::string& fileName, const SaveAdmission& admit = {});
    // Each slot's label, its profile name; "" for an empty or damaged slot.
    std::array<std::string, kSaveSlotCount> GetSaves() const;
    // Takes the player name and writes it into slot 0 when that is empty or
    // holds this profile, else into the first empty slot, else into slot 0.
    // The current slot stays.
    HRESULT NewPlayer(const std::string& playerName, const SaveAdmission& admit = {});
    // A fresh profile of that name: no current slot, mission 1, no points,
    // the twelve levels' records cleared.
    void ResetProgress(const std::string& profileName);

    // --- Score tables -------------------------------------------------------
    const std::vector<ScoreTable>& GetScoreTables() const { return m_scoreTables; }
    // Table 1..6, or null.
    const ScoreTable* GetScoreTable(int table) const;
    // Ranks a record into table 1..6; false when it did not enter or the
    // table number is outside 1..6.
    bool CheckPlayerRecord(int table, const ScoreRecord& record);
    // The profile name with the best of the first roundsNumber round times
    // that were driven (an empty record when none was).
    ScoreRecord MakePlayerRecord() const;
    // Ranks the player's record; false, and nothing ranked, when no round
    // was driven.
    bool CheckPlayerRecords(int table);
    // Writes "Data\scores.dat", scrambled.
    HRESULT SaveScores(const SaveAdmission& admit = {}) const;

    // --- Bonus list ---------------------------------------------------------
    // Appends an entry holding a reference to the object (null is kept too);
    // false, with nothing added, when the list holds kMaxBonusEntries.
    bool AddBonus(CPGameObject* object, int32_t number);
    // Removes the first entry of that object (found through an index by
    // object, not by a walk); an unknown object changes nothing. Null removes
    // the first entry whose object is null or gone, which takes a walk.
    void EraseBonus(CPGameObject* object);
    void ClearBonuses();
    const std::list<BonusEntry>& GetBonusList() const { return m_bonusList; }
    size_t GetBonusCount() const { return m_bonusList.size(); }

private:
    std::optional<ScoreRecord> BestDrivenRound() const;
    SaveSlotData MakeSlot() const;
    HRESULT WriteSlot(int slot, const SaveAdmission& admit) const;
    // Drops the index's note of the entry (under its object's serial).
    void ForgetBonusEntry(std::list<BonusEntry>::iterator entry);

    // The fields in the order of the record.
    int32_t m_transportCount = 0;
    std::list<BonusEntry> m_bonusList;
    // The entries of each object's serial (0: null) in list order.
    std::unordered_map<int32_t, std::vector<std::list<BonusEntry>::iterator>> m_bonusIndex;
    std::vector<ScoreTable> m_scoreTables;
    ShopCatalogue m_shop;
    CarSetup m_currentSetup;
    CarSetup m_committedSetup;
    float m_money = 0.0f;
    std::vector<MissionRecord> m_missionRecords;
    SourceMap m_sources;
    std::unordered_map<std::string, std::string> m_strings;
    int32_t m_currentMission = 1;
    std::vector<CarSetup> m_presetSetups;
    DifficultyCoefficients m_coefficients;
    int32_t m_kills = 0;
    bool m_hardMode = false;
    int32_t m_currentSlot = -1;
    int32_t m_racesPassed = 1;
    int32_t m_currentRound = 1;
    std::vector<float> m_roundTimes;
    int32_t m_roundMarker = -1;
    std::string m_playerName;
    std::string m_profileName;
    std::unordered_map<std::string, VECTOR2> m_aiPositions;
    std::unordered_map<std::string, RacerRecord> m_racerTimes;
    int32_t m_roundsNumber = kDefaultRoundsNumber;
    int32_t m_playerType = 0;
    float m_roundTime = 0.0f;
    float m_totalRaceTime = 0.0f;
    int32_t m_maxAbilityCount = 0;
    int32_t m_mana = 0;
    bool m_levelStarted = false;
    LevelRecord m_levelRecords[kLevelRecordCount];
    int32_t m_points = 0;
    bool m_singleRace = false;
    bool m_timeAttack = false;
};

CPGameData* GetGameData();
