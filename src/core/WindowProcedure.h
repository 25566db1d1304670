#pragma once
// What the main window's messages do: closing ends the loop, typed
// characters go to the interface scripts, and in full screen, minimising or
// losing focus suspends the global timer and the application, while any
// other size change or any activation (a click included) restores the
// device and resumes them. In windowed mode the game keeps running without
// focus. The program installs it with the hooks to the layers above.
#include <functional>
#include <string>

#include "platform/window/MessageQueue.h"

class IPTask;

struct CPWindowProcedureHooks
{
    IPTask* timer = nullptr;                              // the global timer task, or null
    std::function<void()> restoreDevice;                  // the renderer's device, when there is one
    std::function<void(unsigned code)> typed;             // a character in the game's code page
    std::function<void(const std::string& what)> report;  // what was done (the start-up trace)
};

LRESULT HandleMainWindowMessage(const WindowMessage& message, const CPWindowProcedureHooks& hooks);
