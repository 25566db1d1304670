#pragma once
// The best time-attack run of one level: its time, the car that drove it and
// the samples of the run, which the level plays back as a ghost.
#include <cstdint>
#include <string>
#include <vector>

#include "race/GhostFrame.h"

struct LevelRecord
{
    static constexpr int32_t kUnsetRecordState = 4;

    float bestTime = 0.0f; // seconds; 0 means no run yet
    int32_t recordState = kUnsetRecordState;
    std::string ghostCar; // the car model's name; the ghost model is ghostCar + "_.rdf"
    std::vector<GhostFrame> ghostFrames;

    // No run: time 0, state 4, no car and no frames (a profile's frames must
    // never end up in another profile's slot).
    void Reset() { *this = LevelRecord(); }
};

// Records the game data keeps (indices 0..14, level number - 1) and the
// twelve that the levels use and the save slots hold.
constexpr int kLevelRecordCount = 15;
constexpr int kSavedLevelCount = 12;
