#pragma once
// The benchmark's game folder: a copy of the assembled game (KOVRANT_GAME_DIR)
// in the temporary folder, with level1 grown to eleven opponents (starts
// behind the demo's grid, on the road, facing along it, and their car
// descriptions), the computer driving the player too (rolling = 1), the
// whole-game race tests' display, car and pick-up scripts and a main of the
// benchmark's own: the rolling race of two laps to the end of the player's
// last lap, the level then stopped, the game and the scores saved. main says "bench: first race frame" at the start of the
// frame after the first race frame and "bench: race over" at the end.
#include <filesystem>
#include <string>

class RaceFolder
{
public:
    RaceFolder();
    ~RaceFolder();
    RaceFolder(const RaceFolder&) = delete;
    RaceFolder& operator=(const RaceFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The opponents level1 holds now.
    int GetOpponentCount() const { return m_opponents; }
    // The folder outlives the object (to run the game in it by hand).
    void Keep() { m_keep = true; }

private:
    void GrowLevel();
    void WriteScripts();

    std::filesystem::path m_path;
    int m_opponents = 0;
    bool m_keep = false;
};
