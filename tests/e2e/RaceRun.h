#pragma once
// Whole-game race runs: a private game folder whose scripts are the race
// harness's own (list.dat, main.lua, the car's, the display's and the
// pick-ups' scripts), run headless on the recording device with the fixed
// 1/60 s frame and seed 1 (unless a run asks for another). The scripts say
// what they received and what they found in the message log ("hud: ...",
// "jeep: ...", "race: ok ...", "race: FAILED ..."), and the test reads it
// from there; the save slots and the score tables are read back with the
// game's own readers.
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "race/SaveSlot.h"
#include "race/ScoreTable.h"

class RaceGame
{
public:
    // rolling: the computer drives the player's car too (config.cfg).
    explicit RaceGame(bool rolling);

    // main.lua: the harness's helpers, then the body. The body ends the
    // program with KillAllTasks; the helpers end it after frameCap frames.
    void WriteMain(const std::string& body, int frameCap);
    // Runs the program with that KOVRANT_SEED, killing it after
    // timeoutSeconds of wall time.
    ProgramResult Run(int timeoutSeconds = 60, const std::string& seed = "1");

    GameFolder& Folder() { return m_folder; }
    // The slot file decoded; Missing when the file is not there.
    SlotState ReadSlot(int slot, SaveSlotData& out) const;
    // "Data\scores.dat" unscrambled and parsed; false when absent or not such a file.
    bool ReadScores(std::vector<ScoreTable>& out) const;

private:
    GameFolder m_folder;
};

// The rolling race: level1, two laps, the player and three opponents all
// driven by the computer; main waits for the player's own last lap, checks
// the best lap and its record, saves the game and the scores and ends.
constexpr int kRollingRaceFrameCap = 12000;
void WriteRollingRace(RaceGame& game);

// How often the text stands in the log.
size_t CountOf(const ProgramResult& run, const std::string& text);
