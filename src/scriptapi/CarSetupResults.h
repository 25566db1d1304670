#pragma once
// A car set-up as the script functions hand it back: weapon1, weapon2,
// weapon3, equipment1, equipment2, bumper, engine, armour, super weapon, the
// super weapon's charges and the mine; eleven results.
#include <string>

#include "race/CarSetup.h"
#include "scriptapi/ScriptArguments.h"

inline int PushCarSetup(lua_State* L, const CarSetup& setup)
{
    for (const std::string* name : {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1,
                                    &setup.equipment2, &setup.bumper, &setup.engine, &setup.armor,
                                    &setup.superWeapon})
        PushString(L, name->c_str());
    PushNumber(L, setup.superWeaponCount);
    PushString(L, setup.mine.c_str());
    return 11;
}
