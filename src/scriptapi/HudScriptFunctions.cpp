#include "scriptapi/HudScriptFunctions.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "interface/Interface.h"
#include "race/GameData.h"
#include "scriptapi/RaceScriptHelpers.h"

namespace
{
constexpr int kOverheatWindows = 12;
constexpr int kBulletWindows = 17;
constexpr int kWeaponSlots = 3;
constexpr int kSuperWeaponWindows = 3;

// The windows InitGameInterface hides before it shows the fitted goods.
constexpr const char* kGoodsWindows[] = {
    "krest",   "steel",    "steelfibre", "titan",        "energy",    "engine1",   "engine2",       "engine3",
    "analyzer", "repair",  "laser",      "bullets",      "firerate",  "damage",    "regeneration",  "analyzer2",
    "repair2", "laser2",   "bullets2",   "firerate2",    "damage2",   "regeneration2", "noequipment1", "noequipment2",
};

// The weapon windows; each also has an "_off" look for a slot not in use.
constexpr const char* kWeaponWindows[] = {
    "lgun", "lgun2x", "gauss", "shotgun", "mgun", "mgun2x", "hmgun", "rlauncher", "ssrlauncher", "plasma",
    "firethrower", "autoshotgun",
};

// The mine, slot and super weapon windows UpdateGameInterface hides first.
constexpr const char* kSlotWindows[] = {
    "contact", "emcontact", "timer",    "nocontact", "emnocontact", "cassette", "no_mina", "mines", "slot1",
    "slot2",   "slot3",     "nosuper1", "nosuper2",  "nosuper3",    "super1",   "super2",  "super3",
};

// What the display shows of the participant the camera follows.
struct TargetReadings
{
    float life = 0.0f;
    float engineTemperature = 0.0f; // 0..1
    int32_t weaponSlot = -1;        // 0..2, negative for none
    std::array<float, kWeaponSlots> ammunition{};
    bool hasMines = false;
    std::string mineName;
    float mineCount = 0.0f;
    float mineFactor = 0.0f;
    int32_t weaponKind = -1; // 0..8
};

// The mines are the set-up's: a participant keeps no count of them, and
// nothing drops one, so the count shown is none.
TargetReadings ReadTarget(const IPParticipant* participant)
{
    TargetReadings readings;
    if (const auto* player = dynamic_cast<const CPPlayer*>(participant)) {
        const CPWeaponSet& weapons = player->GetWeapons();
        readings.life = player->GetLife();
        readings.engineTemperature = player->GetEngineTemperature();
        readings.weaponSlot = weapons.GetSlot();
        for (int32_t slot = 0; slot < kWeaponSlots; ++slot)
            readings.ammunition[size_t(slot)] = weapons.GetAmmunition(slot);
        readings.hasMines = player->HasMines();
        if (const CPGameData* gameData = GetGameData())
            readings.mineName = gameData->GetCommittedSetup().mine;
        readings.weaponKind = weapons.GetKind();
    }
    return readings;
}

// The integer part, plus 1 when the fraction is one half or more; kept
// within 0..limit + 1 (a count of windows to show), NaN counting as 0.
int32_t RoundHalfUp(float value, int32_t limit)
{
    if (!(value > 0.0f))
        return 0;
    if (value > float(limit))
        return limit + 1;
    const float whole = std::trunc(value);
    return int32_t(whole) + (value - whole >= 0.5f ? 1 : 0);
}

void Show(CPInterface& hud, const std::string& name, bool visible)
{
    if (CPWindow* window = hud.FindWindow(name))
        window->SetVisible(visible ? 1 : 0);
}

// Windows name1 .. name<count>: the first shown ones shown, the rest hidden.
void ShowBar(CPInterface& hud, const char* name, int32_t count, int32_t shown)
{
    for (int32_t i = 1; i <= count; ++i)
        Show(hud, name + std::to_string(i), i <= shown);
}

// The window shown where the other window is (its own place when that one is missing).
void ShowAt(CPInterface& hud, const std::string& name, const char* place)
{
    CPWindow* window = hud.FindWindow(name);
    if (!window)
        return;
    if (const CPWindow* at = hud.FindWindow(place))
        window->SetPosition(at->GetX(), at->GetY());
    window->SetVisible(1);
}

void SetNumberText(CPInterface& hud, const char* field, const char* format, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    hud.SetFieldText(field, text);
}

// The cross-hair of a weapon kind; null leaves the cursor as it is.
const char* CrossHair(int32_t kind)
{
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 6:
        return "bullet";
    case 3:
    case 4:
        return "rocket";
    case 5:
    case 7:
        return "plazma";
    case 8:
        return "shotgun";
    default:
        return nullptr;
    }
}

// GetCursor(interface) -> the cursor's name; "" without an interface.
int GetCursor(lua_State* L)
{
    const CPInterface* hud = ArgObject<CPInterface>(L, 1);
    PushString(L, hud ? hud->GetCursorName().c_str() : "");
    return 1;
}

// UpdateScore(interface, score): "score" as five digits.
int UpdateScore(lua_State* L)
{
    CPInterface* hud = ArgObject<CPInterface>(L, 1);
    const int32_t score = ArgInt(L, 2);
    if (hud)
        SetNumberText(*hud, "score", "%05d", score);
    return 0;
}

// UpdateTime(interface): the time left, the engine heat bar and the kills,
// then the rebuild. Nothing without a level.
int UpdateTime(lua_State* L)
{
    CPInterface* hud = ArgObject<CPInterface>(L, 1);
    const CPLevel* level = GetLevel();
    if (!hud || !level)
        return 0;
    const float left = level->GetTimeLimit();
    const int32_t minutes = SaturateToInt32(left * 0.016666668f);
    const int32_t seconds = SaturateToInt32(left - float(minutes) * 60.0f);
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d", minutes, seconds);
    hud->SetFieldText("time", time);
    const TargetReadings target = ReadTarget(LevelTarget(level));
    ShowBar(*hud, "overheat", kOverheatWindows, RoundHalfUp(target.engineTemperature * float(kOverheatWindows), kOverheatWindows));
    const CPGameData* gameData = GetGameData();
    SetNumberText(*hud, "kills", "%05d", gameData ? gameData->GetKills() : 0);
    hud->UpdateBuffers();
    return 0;
}

// InitGameInterface(interface): the fitted armour, engine and equipment;
// the script rebuilds.
int InitGameInterface(lua_State* L)
{
    CPInterface* hud = ArgObject<CPInterface>(L, 1);
    const CPGameData* gameData = GetGameData();
    if (!hud || !gameData)
        return 0;
    for (const char* name : kGoodsWindows)
        Show(*hud, name, false);
    const CarSetup& setup = gameData->GetCommittedSetup();
    Show(*hud, setup.armor.empty() ? "krest" : setup.armor, true);
    if (!setup.engine.empty())
        Show(*hud, setup.engine, true);
    Show(*hud, setup.equipment1.empty() ? "noequipment1" : setup.equipment1, true);
    Show(*hud, setup.equipment2.empty() ? "noequipment2" : setup.equipment2 + "2", true);
    return 0;
}

// EngineState(interface, visible): the fitted engine's window; no rebuild.
int EngineState(lua_State* L)
{
    CPInterface* hud = ArgObject<CPInterface>(L, 1);
    const bool visible = ArgFlag(L, 2);
    const CPGameData* gameData = GetGameData();
    if (hud && gameData && !gameData->GetCommittedSetup().engine.empty())
        Show(*hud, gameData->GetCommittedSetup().engine, visible);
    return 0;
}

// UpdateGameInterface(interface): super weapons, life, weapon slots, mines,
// ammunition and cross-hair of the followed participant, then the rebuild.
// Nothing without a level that has a camera target.
int UpdateGameInterface(lua_State* L)
{
    CPInterface* hud = ArgObject<CPInterface>(L, 1);
    const IPParticipant* participant = LevelTarget(GetLevel());
    const CPGameData* gameData = GetGameData();
    if (!hud || !participant || !gameData)
        return 0;
    for (const char* name : kWeaponWindows) {
        Show(*hud, name, false);
        Show(*hud, std::string(name) + "_off", false);
    }
    for (const char* name : kSlotWindows)
        Show(*hud, name, false);

    const CarSetup& setup = gameData->GetCommittedSetup();
    for (int i = 1; i <= kSuperWeaponWindows; ++i)
        Show(*hud, (i <= setup.superWeaponCount ? "super" : "nosuper") + std::to_string(i), true);

    const TargetReadings target = ReadTarget(participant);
    SetNumberText(*hud, "life", "%03d", SaturateToInt32(target.life));

    const std::string* weapons[kWeaponSlots] = {&setup.weapon1, &setup.weapon2, &setup.weapon3};
    for (int k = 0; k < kWeaponSlots; ++k) {
        const std::string slot = "slot" + std::to_string(k + 1);
        if (weapons[k]->empty())
            Show(*hud, slot, true);
        else
            ShowAt(*hud, *weapons[k] + (target.weaponSlot == k ? "" : "_off"), slot.c_str());
    }

    if (target.hasMines) {
        Show(*hud, "mines", true);
        SetNumberText(*hud, "mines", "%02d", SaturateToInt32(std::trunc(target.mineCount * target.mineFactor)));
        ShowAt(*hud, target.mineName, "no_mina");
    } else {
        Show(*hud, "no_mina", true);
        hud->SetFieldText("mines", "00");
    }

    const bool armed = target.weaponSlot >= 0 && target.weaponSlot < kWeaponSlots;
    const float ammunition = armed ? target.ammunition[size_t(target.weaponSlot)] : 0.0f;
    ShowBar(*hud, "bullet", kBulletWindows, RoundHalfUp(ammunition * float(kBulletWindows), kBulletWindows));

    if (const char* cursor = CrossHair(target.weaponKind))
        hud->SelectCursor(cursor);
    hud->UpdateBuffers();
    return 0;
}

constexpr GameScriptFunction kHudFunctions[] = {
    {"EngineState", EngineState},
    {"GetCursor", GetCursor},
    {"UpdateScore", UpdateScore},
    {"UpdateTime", UpdateTime},
    {"InitGameInterface", InitGameInterface},
    {"UpdateGameInterface", UpdateGameInterface},
};
}

std::span<const GameScriptFunction> GetHudScriptFunctions() { return kHudFunctions; }
