#pragma once
// What the window-event pump has gathered from SDL's input events, kept until
// the input devices read it. The pump feeds every event the moment it drains
// it, so mouse motion is summed over the pass and no key change waits in the
// window-message queue behind other messages.
#include <cstdint>

#include "platform/input/InputDevice.h"

union SDL_Event;

// Keys, buttons, motion, wheel and window focus. Anything else is ignored.
void FeedInputEvent(const SDL_Event& event);

// The keyboard now: 256 bytes by key code, 0x80 while down. While the window
// has no focus every key reads up.
void ReadKeyboardState(uint8_t state[kKeyboardStateSize]);
// The mouse: motion and wheel gathered since the last call (which this
// zeroes) and the buttons as they are now.
void TakeMouseState(DIMOUSESTATE& state);
// Forgets motion and wheel gathered so far (a mouse being acquired does not
// see what happened before).
void DiscardMouseMotion();
// Every key and button up, nothing gathered, the window focused.
void ResetInputState();
