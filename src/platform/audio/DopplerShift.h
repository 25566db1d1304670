#pragma once
// The Doppler shift of a 3D voice, worked out by the device itself rather
// than by OpenAL: a moving listener and a moving source are treated alike.
// The pitch goes up by c / (c - u), where u is the speed at which listener
// and source close in on each other along the line between them (negative
// while they draw apart), in metres per second and scaled by the listener's
// Doppler factor, and c is the speed of sound, 360 m/s. u is held within half
// the speed of sound either way, so the factor stays between 2/3 and 2 and a
// one-frame spike of velocity never shrieks.
#include "platform/audio/AudioTypes.h"

constexpr float kDopplerSpeedOfSound = 360.0f;

// The pitch factor heard from the source: 1 for a voice without distance
// (DS3DMODE_DISABLE), at the listener's own position, or when nothing closes.
// A head-relative source's position and velocity are taken relative to the
// listener.
float DopplerShift(const Listener3DParameters& listener, const Buffer3DParameters& source);
