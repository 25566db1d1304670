#pragma once
// The profile's text files. "DATA\player.dat" holds the starting car set-up,
// one value a line, "none" for an empty slot:
//   weapon1, weapon2, weapon3, mine, armor, bumper, engine, superWeapon,
//   superWeaponCount, equipment1, equipment2
// "DATA\coeff.dat" holds the four difficulty coefficients, one a line:
//   reserve, damage, bonus, time
#include <cstddef>
#include <string>

#include "race/CarSetup.h"

struct DifficultyCoefficients
{
    float reserve = 1.0f; // kept, used by nothing
    float damage = 1.0f;  // scales the damage the player takes
    float bonus = 1.0f;   // scales the chance of a bonus
    float time = 1.0f;    // scales the time a level gives

    bool operator==(const DifficultyCoefficients&) const = default;
};

// The set-up a player file gives. Lines missing at the end leave their
// fields empty (and the count 0); a negative count reads as 0. Both are
// reported with fileName.
CarSetup ParsePlayerFile(const char* text, size_t size, const std::string& fileName);
// Writes the file's text for a set-up (tools and tests).
std::string FormatPlayerFile(const CarSetup& setup);

// The coefficients of the four lines. False, with out unchanged and a
// report naming fileName, when a line is missing or a value is not finite.
bool ParseCoefficientFile(const char* text, size_t size, const std::string& fileName,
                          DifficultyCoefficients& out);
