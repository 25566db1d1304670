#pragma once
// The car's goods by name, one per mounting slot; an empty name is an empty
// slot. The game data keeps the set-up being edited in the shop and the one
// the player's car mounts in a race.
#include <cstdint>
#include <string>

struct CarSetup
{
    std::string weapon1, weapon2, weapon3; // weapons
    std::string equipment1, equipment2;    // equipment
    std::string bumper;                    // bumpers
    std::string engine;                    // engines
    std::string armor;                     // armor
    std::string superWeapon;               // superWeapons
    int32_t superWeaponCount = 0;          // charges of the super weapon
    std::string mine;                      // mines

    bool operator==(const CarSetup&) const = default;
};
