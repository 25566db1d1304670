#include "scriptapi/GameScriptGroups.h"

#include "scriptapi/CameraScriptFunctions.h"
#include "scriptapi/HudScriptFunctions.h"
#include "scriptapi/ParticipantScriptFunctions.h"
#include "scriptapi/PlayerCarScriptFunctions.h"
#include "scriptapi/ShotScriptFunctions.h"
#include "scriptapi/StandingsScriptFunctions.h"

#include "scriptapi/InertScriptFunctions.h"
#include "scriptapi/InputScriptFunctions.h"
#include "scriptapi/InterfaceScriptFunctions.h"
#include "scriptapi/LevelScriptFunctions.h"
#include "scriptapi/MissionScriptFunctions.h"
#include "scriptapi/RaceStateScriptFunctions.h"
#include "scriptapi/SaveScriptFunctions.h"
#include "scriptapi/ShopScriptFunctions.h"
#include "scriptapi/SoundScriptFunctions.h"
#include "scriptapi/SystemScriptFunctions.h"
#include "scriptapi/VideoScriptFunctions.h"

// Add each new group's getter here, in any order: the tables take positions
// from their name lists, not from this list.

std::span<const std::span<const GameScriptFunction>> GetGameScriptGroups()
{
    static const std::span<const GameScriptFunction> groups[] = {
        GetHudScriptFunctions(),
        GetCameraScriptFunctions(),
        GetStandingsScriptFunctions(),
        GetPlayerCarScriptFunctions(),
        GetParticipantScriptFunctions(),
        GetShotScriptFunctions(),
        GetInertScriptFunctions(),
        GetInputScriptFunctions(),
        GetSoundScriptFunctions(),
        GetSystemScriptFunctions(),
        GetInterfaceScriptFunctions(),
        GetVideoScriptFunctions(),
        GetLevelScriptFunctions(),
        GetMissionScriptFunctions(),
        GetRaceStateScriptFunctions(),
        GetShopScriptFunctions(),
        GetSaveScriptFunctions(),
    };
    return groups;
}
