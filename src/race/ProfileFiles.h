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

// The longest name a profile keeps: the profile and player names, the
// set-up's goods and the ghost's car, in a save or a player file. The game's
// edit box takes 16 characters and its names are shorter; a 16 MB name
// saved into the six slots wrote 96 MB.
constexpr size_t kMaxProfileNameLength = 64;

// The set-up a player file gives. Lines missing at the end leave their
// fields empty (and the count 0); a negative count reads as 0; a name longer
// than kMaxProfileNameLength leaves its field empty. Each is reported with
// fileName.
CarSetup ParsePlayerFile(const char* text, size_t size, const std::string& fileName);
// Writes the file's text for a set-up (tools and tests).
std::string FormatPlayerFile(const CarSetup& setup);

// The coefficients of the four lines. False, with out unchanged and a
// report naming fileName, when a line is missing or a value is not finite.
bool ParseCoefficientFile(const char* text, size_t size, const std::string& fileName,
                          DifficultyCoefficients& out);
