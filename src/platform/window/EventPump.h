#pragma once
// The pump that turns window-system events into window messages, once per
// kernel pass. With a real window it drains SDL's event queue; headless, it
// replays the events listed in KOVRANT_TEST_EVENTS so whole-program tests
// can type, close, minimise and restore.
//
// KOVRANT_TEST_EVENTS: ";"-separated "pass:event" items, pass counted from 1
// at the first pump call. Events: char:<code>, close, minimize, restore,
// activate:<state> (0 inactive, 1 active, 2 by click), size:<type>.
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
