#include "scriptapi/ShopScriptFunctions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/MessageLog.h"
#include "race/GameData.h"
#include "race/Participant.h"
#include "scriptapi/CarSetupResults.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFileNames.h"
#include "scriptapi/ScriptSaveLimits.h"

namespace
{
void PushText(lua_State* L, CPGameData& gameData, const std::string& key)
{
    PushString(L, gameData.GetString(key).c_str());
}

// The record of that name in one catalogue, or null (nothing is returned).
template <class Record>
const Record* FindGoods(lua_State* L, const CPCatalogue<Record> ShopCatalogue::*catalogue, CPGameData*& gameData)
{
    const std::string name = ArgText(L, 1);
    gameData = GetGameData();
    return gameData ? (gameData->GetShop().*catalogue).Find(name) : nullptr;
}

int GetWeaponInfo(lua_State* L)
{
    CPGameData* gameData = nullptr;
    const WeaponRecord* r = FindGoods(L, &ShopCatalogue::weapons, gameData);
    if (!r)
        return 0;
    PushText(L, *gameData, r->name);
    for (double n : {double(r->price), double(r->pellets), double(r->number3), double(r->number4), double(r->damage),
                     double(r->number6), double(r->shotsPerLoad), double(r->fireRate), double(r->number9)})
        PushNumber(L, n);
    PushText(L, *gameData, r->description);
    PushNumber(L, r->level);
    return 12;
}

int GetMineInfo(lua_State* L)
{
    CPGameData* gameData = nullptr;
    const MineRecord* r = FindGoods(L, &ShopCatalogue::mines, gameData);
    if (!r)
        return 0;
    PushText(L, *gameData, r->name);
    for (double n : {double(r->price), double(r->number2), double(r->number3), double(r->number4),
                     double(r->number5), double(r->number6), double(r->number7), double(r->number8)})
        PushNumber(L, n);
    PushText(L, *gameData, r->description);
    PushNumber(L, r->level);
    return 11;
}

int GetSuperWeaponInfo(lua_State* L)
{
    CPGameData* gameData = nullptr;
    const SuperWeaponRecord* r = FindGoods(L, &ShopCatalogue::superWeapons, gameData);
    if (!r)
        return 0;
    PushText(L, *gameData, r->name);
    PushNumber(L, r->price);
    PushText(L, *gameData, r->description);
    PushNumber(L, r->level);
    return 4;
}

// Bumpers, equipment and armour share one record.
template <const CPCatalogue<PartRecord> ShopCatalogue::*catalogue> int GetPartInfo(lua_State* L)
{
    CPGameData* gameData = nullptr;
    const PartRecord* r = FindGoods(L, catalogue, gameData);
    if (!r)
        return 0;
    PushText(L, *gameData, r->name);
    PushNumber(L, r->price);
    PushNumber(L, r->number2);
    PushText(L, *gameData, r->description);
    PushNumber(L, r->level);
    return 5;
}

int GetEngineInfo(lua_State* L)
{
    CPGameData* gameData = nullptr;
    const EngineRecord* r = FindGoods(L, &ShopCatalogue::engines, gameData);
    if (!r)
        return 0;
    PushText(L, *gameData, r->name);
    for (double n : {double(r->price), double(r->number2), double(r->number3), double(r->number4),
                     double(r->heatingRate), double(r->coolingRate)})
        PushNumber(L, n);
    PushText(L, *gameData, r->description);
    PushNumber(L, r->level);
    return 9;
}

// The count and the list of the goods of a kind the shop offers now.
template <GoodsKind kind> int GetOfferedNames(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    const std::vector<std::string> names = gameData ? gameData->GetOfferedNames(kind) : std::vector<std::string>();
    PushNumber(L, double(names.size()));
    PushList(L, names, [](lua_State* S, const std::string& name) { PushString(S, name.c_str()); });
    return 2;
}

int IsValidGameDataName(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    CPGameData* gameData = GetGameData();
    PushFlag(L, gameData && gameData->IsValidGoodsName(name));
    return 1;
}

// An amount that is no number would spoil every price compared with it: the
// money stays as it was.
int SetMoney(lua_State* L)
{
    const float amount = ArgFloat(L, 1);
    CPGameData* gameData = GetGameData();
    if (!gameData)
        return 0;
    if (!std::isfinite(amount)) {
        GetMessageLog()->Print(0, "SetMoney: the amount is not a number; the money stays %.2f\n",
                               double(gameData->GetMoney()));
        return 0;
    }
    gameData->SetMoney(amount);
    return 0;
}

int GetMoney(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushNumber(L, gameData ? gameData->GetMoney() : 0.0f);
    return 1;
}

int GetCarInfo(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    return PushCarSetup(L, gameData ? gameData->GetCurrentSetup() : CarSetup());
}

// The set-up in GetCarInfo's order. A negative count of charges is none, as
// in the player file.
int SetCarInfo(lua_State* L)
{
    CarSetup setup;
    std::string* names[] = {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1, &setup.equipment2,
                            &setup.bumper,  &setup.engine,  &setup.armor,   &setup.superWeapon};
    int index = 1;
    for (std::string* name : names)
        *name = ArgString(L, index++);
    setup.superWeaponCount = std::max(ArgInt(L, 10), 0);
    setup.mine = ArgString(L, 11);
    // The set-up is the profile's: a name longer than it keeps changes nothing.
    for (const std::string* name : {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1,
                                    &setup.equipment2, &setup.bumper, &setup.engine, &setup.armor,
                                    &setup.superWeapon, &setup.mine})
        if (!CheckProfileName(L, "SetCarInfo", *name))
            return PushNameRefusal(L, "SetCarInfo", *name);
    if (CPGameData* gameData = GetGameData())
        gameData->CopyCarSetup(setup);
    return 0;
}

int CommitCarSettings(lua_State*)
{
    if (CPGameData* gameData = GetGameData())
        gameData->CommitPlayerRecord();
    return 0;
}

// Nothing changes when no ready-made set-up is affordable.
int AutoSetting(lua_State*)
{
    if (CPGameData* gameData = GetGameData())
        gameData->AutoSetting();
    return 0;
}

// The player's car model by the name the scripts use for it.
int GetActiveCar(lua_State* L)
{
    static const std::pair<const char*, const char*> kScriptNames[] = {
        {"audi_tt", "audi_tt"},        {"bmw", "bmw_i745"},   {"gaz_3110_main", "gaz_z110"},
        {"volswagen_toureg", "volk_t"}, {"uaz", "uaz_469"},    {"zil_130_", "zil_130"},
    };
    CPGameData* gameData = GetGameData();
    const std::string player = gameData ? gameData->GetPlayerName() : std::string();
    std::string car = player;
    for (const auto& [model, scriptName] : kScriptNames)
        if (player == model)
            car = scriptName;
    PushString(L, car.c_str());
    return 1;
}

int InitPlayer(lua_State*)
{
    if (CPGameData* gameData = GetGameData())
        gameData->InitPlayer();
    return 0;
}

// The player's name is also the car model's file name ("<name>.rdf"), so it
// must be one file name.
bool IsPlayerName(lua_State* L, const char* function, const std::string& name)
{
    return name.empty() || CheckScriptFileName(L, function, name);
}

// The name goes into the slot, whose write counts against the script's
// limits (ScriptSaveLimits.h).
int NewPlayer(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    if (!CheckProfileName(L, "NewPlayer", name))
        return PushNameRefusal(L, "NewPlayer", name);
    CPScriptSave save(L, "NewPlayer");
    CPGameData* gameData = GetGameData();
    if (gameData && IsPlayerName(L, "NewPlayer", name))
        gameData->NewPlayer(name, save.Admission());
    return save.PushResults();
}

int SetPlayerName(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    if (!CheckProfileName(L, "SetPlayerName", name))
        return PushNameRefusal(L, "SetPlayerName", name);
    CPGameData* gameData = GetGameData();
    if (gameData && IsPlayerName(L, "SetPlayerName", name))
        gameData->SetPlayerName(name);
    return 0;
}

// With an argument, that participant's car; a value that is no participant
// has none.
int GetPlayerName(lua_State* L)
{
    if (ArgCount(L) >= 1) {
        IPParticipant* participant = ArgObject<IPParticipant>(L, 1);
        PushString(L, participant ? participant->GetCarName().c_str() : "");
        return 1;
    }
    CPGameData* gameData = GetGameData();
    PushString(L, gameData ? gameData->GetPlayerName().c_str() : "");
    return 1;
}

// A new profile of that name: no slot yet, mission 1, no points, no records.
// A name longer than a profile keeps changes nothing: nil and why.
int SetProfileName(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    if (!CheckProfileName(L, "SetProfileName", name))
        return PushNameRefusal(L, "SetProfileName", name);
    if (CPGameData* gameData = GetGameData())
        gameData->ResetProgress(name);
    return 0;
}

int GetProfileName(lua_State* L)
{
    CPGameData* gameData = GetGameData();
    PushString(L, gameData ? gameData->GetProfileName().c_str() : "");
    return 1;
}

constexpr GameScriptFunction kFunctions[] = {
    {"GetWeaponInfo", GetWeaponInfo},
    {"GetMineInfo", GetMineInfo},
    {"GetSuperWeaponInfo", GetSuperWeaponInfo},
    {"GetBumperInfo", GetPartInfo<&ShopCatalogue::bumpers>},
    {"GetEquipmentInfo", GetPartInfo<&ShopCatalogue::equipment>},
    {"GetArmorInfo", GetPartInfo<&ShopCatalogue::armor>},
    {"GetEngineInfo", GetEngineInfo},
    {"GetWeaponNames", GetOfferedNames<GoodsKind::Weapon>},
    {"GetMineNames", GetOfferedNames<GoodsKind::Mine>},
    {"GetSuperWeaponNames", GetOfferedNames<GoodsKind::SuperWeapon>},
    {"GetBumperNames", GetOfferedNames<GoodsKind::Bumper>},
    {"GetEquipmentNames", GetOfferedNames<GoodsKind::Equipment>},
    {"GetArmorNames", GetOfferedNames<GoodsKind::Armor>},
    {"GetEngineNames", GetOfferedNames<GoodsKind::Engine>},
    {"IsValidGameDataName", IsValidGameDataName},
    {"SetMoney", SetMoney},
    {"GetMoney", GetMoney},
    {"GetCarInfo", GetCarInfo},
    {"SetCarInfo", SetCarInfo},
    {"CommitCarSettings", CommitCarSettings},
    {"AutoSetting", AutoSetting},
    {"GetActiveCar", GetActiveCar},
    {"InitPlayer", InitPlayer},
    {"NewPlayer", NewPlayer},
    {"SetPlayerName", SetPlayerName},
    {"GetPlayerName", GetPlayerName},
    {"SetProfileName", SetProfileName},
    {"GetProfileName", GetProfileName},
};
} // namespace

std::span<const GameScriptFunction> GetShopScriptFunctions() { return kFunctions; }
