#pragma once
// The application: brings the engine up in a fixed order, opens the main
// window, runs the kernel loop and, when it ends, writes the settings back
// and tears everything down in a fixed order.
#include <string>

#include "core/LinkStrings.h"

#include "platform/system/Result.h"
#include "platform/window/MessageQueue.h"

class CPApplication
{
public:
    CPApplication();
    virtual ~CPApplication();

    void Run(void* instance, int showCommand);

    // The two link strings read from "data\links.txt" at start-up.
    const std::string& GetLink(int index) const { return m_links[index & 1]; }

private:
    void ReadLinks();

    CPLinkStrings m_links;
};

CPApplication* GetApplication();

// Opens the main window: client size width x height, centred, windowed or
// full screen, titled and classed by className. 0 or E_FAIL.
HRESULT CreateMainWindow(void* instance, int showCommand, void** window, bool windowed, int width, int height,
                         const char* className);

// The window procedure of the main window.
LRESULT MainWndProc(const WindowMessage& message);
