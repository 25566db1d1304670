#include "scriptapi/GameScriptTables.h"

#include <cstring>
#include <vector>

#include "script/ScriptTables.h"
#include "scriptapi/GameScriptGroups.h"

namespace
{
constexpr const char* kGameTableNames[] = {
    "SetPlayerName", "ChangeGameCamera", "GetPlayerName", "PlayerApplyImpulse", "PlayerNitro", "SetTemp",
    "SetFOV", "GetPlayerSpeed", "SetMotionBlur", "SetCamera", "SetKills", "GetAICount", "InitPlayer", "Shot",
    "GetEnemyData", "StopScript", "CrossPlayerRay", "ClearTimer", "SetActions", "PlaySpecialSound3D",
    "PlaySpecialSound", "UpdateInterface", "CreateInterface", "ActivateInterface", "DeactivateInterface",
    "SetDefaultCamera", "InitLevel", "StartLevel", "StopLevel", "DeleteLevel", "SetCameraPos",
    "SetCameraZAngle", "SetCarParams", "SetWeaponPos", "CrossInterfaceRay", "GetWeaponInfo", "GetMineInfo",
    "GetSuperWeaponInfo", "GetBumperInfo", "GetEquipmentInfo", "GetArmorInfo", "GetEngineInfo",
    "GetWeaponNames", "GetMineNames", "GetSuperWeaponNames", "GetBumperNames", "GetEquipmentNames",
    "GetArmorNames", "GetEngineNames", "SetWindowVisible", "SetWindowPosition", "GetWindowPosition",
    "SetText", "SetTextString", "SaveLog", "GetCarInfo", "SetCarInfo", "SetMoney", "GetMoney",
    "IsValidGameDataName", "AddEnemy", "GetPlayerPosition", "GetPositionForEnemy", "GetEnemyType",
    "LoadMissionInfo", "GetCheckPointInfo", "IsEnemySourceNear", "GetCheckPointsCount",
    "UpdateInterfaceBuffers", "SetLevelTime", "SetBonus", "CommitCarSettings", "SmartBomb",
    "SetWindowPositionShop", "StopSounds", "PlayMusicNoLoop", "GetSoundVolume", "SetSoundVolume",
    "GetMusicVolume", "SetMusicVolume", "GetMouse", "SetMouse", "GetBrightness", "SetBrightness",
    "GetMusicName", "GetActionNames", "SetCursor", "SetAssignKey", "SetAction", "GetCurrentMission",
    "SetCurrentMission", "SaveGame", "LoadGame", "GetSaves", "DeleteSave", "ChangeCheckpointPosition",
    "AutoSetting", "GetCurrentResolution", "DumpAIInfo", "SetDifficulty", "GetDifficult", "GetActiveCar",
    "ActivateAbilities", "SetPlayersPanel", "NewPlayer", "IMenuRight", "IMenuLeft", "GetRoundsNumber",
    "GetCurrentRound", "SetNumRounds", "SetEditBoxText", "EditBoxTextLength", "EditBoxProcessKey",
    "GetEditBoxText", "UpdateRoundsTime", "GetTime", "CreateArrow", "DrawArrow", "GetAIPositions",
    "SaveActions", "LoadActions", "SetPosition", "GetPosition", "SetRotation", "GetBBoxInfo", "Explosion",
    "GetLevelSize", "CheckVisible", "SetFont", "SetFontString", "DeselectCurrentButton", "GetCameraPositions",
    "GetCameraZAngle", "IsPlayerMoveForward", "GetLight", "SetLight", "SilentActivateInterface",
    "GetPlayerSplineAngle", "SetProfileName", "GetProfileName", "UpdateSoundPosition", "GetSplineLinePoint",
    "GetSplineLineCount", "AddBonus", "EraseBonus", "GetBonusList", "GetClosestLineCenter",
    "DirectionalExplosion", "StartLighting", "UpdateTrasser", "DrawLine", "StopPlayerCar",
    "GetPlayerDirection", "GetPlayerMass", "SetAbilitiesCount", "LockPlayers", "LockPlayer",
    "CheckIntersection", "ThrowPlayer", "GetNearestTambrelPlayer", "GetNearestVelsorPlayer", "ApplyImpulse",
    "GetBonusesCount", "ClearBonuses", "ClearLevelTimers", "SetUpdateTime", "SetPlayerType",
    "GetNumRacesPassed", "SetNumRacesPassed", "ClearGameData", "GetRecords", "GetCurrentRace",
    "SetCurrentRace", "CheckPlayerRecords", "SaveScore", "SetRoundTime", "GetRoundTime", "SetWindowSize",
    "GetPlayerDamage", "GetAIDamage", "SetMaxAbilityCount", "GetPlayerMana", "SetPlayerMana", "Clone",
    "IsPlayerDead", "GetHelthBarCoord", "SetLevelStarted", "SetLensFlare", "SetTimeBonus", "GetFullTime",
    "Pup", "Pdown", "Pleft", "Pright", "GetObjectSpeed", "StopSpecialSound", "IsSpecialSoundPlaying",
    "IsRaceStarted", "IsWeather", "IsLightLeft", "IsDarkLeft", "GetTemp", "IsPlayerMovingBackwards",
    "SetLevelTransportCount", "StopPlayingMusic", "IsDead", "UpdateActions", "IsInGloom", "IsDamageMsg",
    "GetPlayerSlide", "InitWarning", "GetNitro", "IsNitro", "SetReversed", "IsLevelStarted",
    "SetPlaceToFinish", "GetTimeBest", "GetCheckpointTime", "GetPoints", "SetPoints", "GetTextPosition",
    "SetTextPosition", "IsSingleMode", "IsFileExists", "GetTextureSize", "GoURL", "IsTimeMode",
    "GetBestTimeAttack", "GetTimeAttack", "GoURLlink", "SetSingle", "IsSingle", "SetTimeAttack",
    "IsTimeAttack", "GetBestTimeAttack2", "StopMusic",
};

constexpr const char* kSecondGameTableNames[] = {
    "SetRadialBlur", "SetCameraPlayer", "SetBrake", "SetStop", "AddScore", "GetScore", "IsInTable",
    "SetScoreLine", "GetScoreLine", "PlayerShot", "Jump", "SetCursor", "EngineState", "GetCursor",
    "PlayVideo", "PlayVideoNoSound", "PlayVideo1", "StopVideo", "StopVideo1", "UpdateScore", "UpdateTime",
    "ShowCheckPoint", "KillPlayer", "DamagePlayer", "SetShot", "SetMineShot", "IsRigid", "StartAnimation",
    "FindObject", "SetCurrentWeapon", "SetPrevWeapon", "SetNextWeapon", "GetRealCarInfo", "GetWindowPosition",
    "InitGameInterface", "UpdateGameInterface", "StopGlobalTimer", "StartGlobalTimer", "ClearGlobalTimer",
    "SetDifficult", "GetDifficulty", "SetObjectVisible", "ActivateAbilitiesAI", "GetPlayerSpeedAI",
    "PlayerNitroAI", "SetAbilitiesCountAI", "GetPlayerDirectionAI", "SetLightCoeff", "GetCameraPlayer",
    "Spawn", "GetFov1", "GetFov2", "SetBrake2",
};

std::vector<luaL_Reg> g_gameTable{{nullptr, nullptr}};
std::vector<luaL_Reg> g_secondGameTable{{nullptr, nullptr}};

lua_CFunction FindInGroups(const char* name)
{
    for (std::span<const GameScriptFunction> group : GetGameScriptGroups())
        for (const GameScriptFunction& entry : group)
            if (std::strcmp(entry.name, name) == 0)
                return entry.function;
    return nullptr;
}

void Build(std::span<const char* const> names, std::vector<luaL_Reg>& table)
{
    table.clear();
    for (const char* name : names)
        if (lua_CFunction function = FindInGroups(name))
            table.push_back(luaL_Reg{name, function});
    table.push_back(luaL_Reg{nullptr, nullptr});
}
}

std::span<const char* const> GetGameTableNames() { return kGameTableNames; }
std::span<const char* const> GetSecondGameTableNames() { return kSecondGameTableNames; }

void RegisterGameScriptTables()
{
    Build(kGameTableNames, g_gameTable);
    Build(kSecondGameTableNames, g_secondGameTable);
    RegisterScriptTable(kGameTableOrder, g_gameTable.data());
    RegisterScriptTable(kSecondGameTableOrder, g_secondGameTable.data());
}

const luaL_Reg* GetGameTable() { return g_gameTable.data(); }
const luaL_Reg* GetSecondGameTable() { return g_secondGameTable.data(); }
