#pragma once
// The pump that turns window-system events into window messages, once per
// kernel pass. With a real window it drains SDL's event queue; headless, it
// replays the events listed in KOVRANT_TEST_EVENTS so whole-program tests
// can type, close, minimise and restore.
//
// KOVRANT_TEST_EVENTS: ";"-separated "pass:event" items, pass counted from 1
// at the first pump call. Events: char:<code>, close, minimize, restore,
// activate:<state> (0 inactive, 1 active, 2 by click), size:<type>.
// Keyboard and mouse events become SDL events handled exactly like real
// ones: keydown:<key>, keyup:<key> (a key name of "Actions.cfg", or a key
// code as 0x27; a key types no text, use char for that), mousemove:<dx>,<dy>,
// mousedown:<button>, mouseup:<button> (left, right, middle, x1) and
// wheel:<notches> (positive away from the user).
#include <functional>
#include <string>

union SDL_Event;

// Installs the pump as the message queue's pump.
void InstallEventPump();
// Other platform parts (keyboard, mouse) see every SDL event first.
void AddRawEventListener(std::function<void(const SDL_Event&)> listener);
// Number of pump calls so far.
int GetPumpPassCount();
// Parses and queues scripted events (exposed for tests); false on a malformed item.
bool SetScriptedEvents(const std::string& description);
// Forgets every scripted event not yet replayed (tests).
void ClearScriptedEvents();
// How scripted key events find a key code by name (-1 when there is none);
// the input library installs the key-name table. Without it only codes work.
using KeyNameLookup = int (*)(const std::string& name);
void SetKeyNameLookup(KeyNameLookup lookup);
