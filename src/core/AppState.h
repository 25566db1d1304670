#pragma once
// Application-wide flags, readable before the application object exists.
#include <cstdint>

// 1 while the application may run its tasks; the window procedure clears it
// when the full-screen window is minimised or loses focus.
extern uint8_t g_AppActive;
// Set by the program entry once the application's run has returned.
extern uint8_t g_AppClosing;
