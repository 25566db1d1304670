#pragma once
// The program's one main window and the platform's start and end, as the
// application sees them: an opaque handle, opened and closed once.
#include <string>

class PlatformWindow;

// Opens the main window (virtual when headless), shown, centred, the cursor
// hidden over it. Null when it cannot be made (the reason goes to stderr).
void* OpenMainWindow(const std::string& title, int width, int height, bool fullScreen);
// The window behind the handle OpenMainWindow gave, or null.
PlatformWindow* GetMainPlatformWindow();
void DestroyMainWindow();
// A message box for a fatal error, when there is a display; always on stderr too.
void ShowErrorMessageBox(const std::string& title, const std::string& text);
// Closes what the platform opened (the window system's connection).
void ShutDownPlatform();
