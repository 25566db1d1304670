#pragma once
// The script functions of the shop and the profile: the seven catalogues'
// records and the goods on offer, the money, the car set-up being edited and
// the one committed for the race, the ready-made set-ups, and the player's,
// car's and profile's names. Goods names and description keys come back as
// their texts of the text table.
#include <span>

#include "scriptapi/GameScriptTables.h"

std::span<const GameScriptFunction> GetShopScriptFunctions();
