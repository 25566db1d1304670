#pragma once
// Opens a link or document with the desktop's registered program
// (xdg-open). The link is handed over as one argument of a direct program
// start, never through a shell, so no character in it is interpreted.
#include "platform/system/Result.h"

#include <string>
#include <vector>

// Starts "xdg-open <link>" without waiting for it. S_OK once the program has
// started; E_FAIL for an empty link or when it cannot be started.
HRESULT ShellOpen(const std::string& link);

// Starts program with the link as its only argument (looked up in PATH when
// it has no "/"). With wait set, waits for it and gives S_OK only when it
// exits with status 0; otherwise returns once it has started.
HRESULT ShellOpenWith(const std::string& program, const std::string& link, bool wait);

// Test seam: while a list is set, every start is appended to it (program and
// link) and no process is started; the result is S_OK. Null starts programs
// again.
struct ShellLaunch
{
    std::string program;
    std::string argument;
};
void RecordShellLaunches(std::vector<ShellLaunch>* launches);
