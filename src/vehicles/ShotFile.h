#pragma once
// "Data\shots.txt": the shot prototypes, one a line, fields separated by
// ";" (double quotes keep a ";" inside a field):
//   name;kind;parameters of the kind...;sound
// The kinds and their parameters are those of vehicles/ShotKinds.h.
#include <cstddef>
#include <string>
#include <vector>

struct ShotKind;

struct ShotLine
{
    int number = 0; // in the file, from 1
    std::string name;
    const ShotKind* kind = nullptr;
    // The fields after the kind (the last is the sound).
    std::vector<std::string> params;
};

// The lines of a shots file. A line of an unknown kind, with the wrong
// number of fields for its kind, an empty name, or a number field that is
// no number of 0 or more is reported as fileName:line and skipped.
std::vector<ShotLine> ParseShotFile(const char* text, size_t size, const std::string& fileName);
