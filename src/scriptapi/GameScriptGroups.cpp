#include "scriptapi/GameScriptGroups.h"

#include "scriptapi/InertScriptFunctions.h"
#include "scriptapi/InputScriptFunctions.h"
#include "scriptapi/InterfaceScriptFunctions.h"
#include "scriptapi/SoundScriptFunctions.h"
#include "scriptapi/SystemScriptFunctions.h"

// Add each new group's getter here, in the order its Part's functions were
// written; the tables take positions from their name lists, not from here.

std::span<const std::span<const GameScriptFunction>> GetGameScriptGroups()
{
    static const std::span<const GameScriptFunction> groups[] = {
        GetInertScriptFunctions(),
        GetInputScriptFunctions(),
        GetSoundScriptFunctions(),
        GetSystemScriptFunctions(),
        GetInterfaceScriptFunctions(),
    };
    return groups;
}
