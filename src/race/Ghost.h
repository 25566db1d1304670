#pragma once
// The time-attack ghost. While a timed run goes on, the race takes a sample
// of the player's car every 0.05 s of level time (RecordGhostFrame); the best
// run's samples are kept in the game data and the save slots. When a best
// run exists its car model drives along with the player: every frame
// PlaceGhost moves it between the two samples around the level clock.
//
// A sample holds the car's pose, which of its two bodies is shown ("bike" or
// "bike01"; the car switches between them as it drives) with that body's
// orientation, and the orientation of the part "car2".
#include <cstdint>
#include <vector>

#include "race/GhostFrame.h"

class CPGameObject;
class IPParticipant;

// Level time between two samples of a run.
constexpr float kGhostSampleInterval = 0.05f;

// The car as it is now, stamped with the time.
GhostFrame CaptureGhostFrame(const IPParticipant& car, float time);

// Appends a sample of the car when the clock has passed the last sample time
// by more than the interval; the last sample time becomes the clock. True
// when a sample was taken.
bool RecordGhostFrame(std::vector<GhostFrame>& samples, float& lastSampleTime, float clock, const IPParticipant& car);

// Moves the ghost model to the run's pose at the clock. index is the
// playback position the caller keeps from frame to frame (0 at the start):
// it moves on past the samples the clock has left behind, never beyond the
// last. Between two samples the model takes the position in between and the
// later sample's orientations and shown body. False, and the model stays
// where it was, before the second sample, after the last and for a run of
// fewer than two samples. Samples of equal time place the model at the later
// one.
bool PlaceGhost(CPGameObject& model, const std::vector<GhostFrame>& frames, int32_t& index, float clock);
