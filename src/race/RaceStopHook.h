#pragma once
// What lives beside the level and must end with its race: the shots in
// flight. The level runs the hook when it stops and when it is deleted (and
// so when a new level replaces it); vehicles' shot manager installs it while
// it exists. Without one nothing else ends.
using RaceStopHook = void (*)();

// Null restores "nothing".
void SetRaceStopHook(RaceStopHook hook);
RaceStopHook GetRaceStopHook();
void RunRaceStopHook();
