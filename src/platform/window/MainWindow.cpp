#include "platform/window/MainWindow.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <memory>

#include "platform/system/CodePage.h"
#include "platform/window/Window.h"

namespace
{
std::unique_ptr<PlatformWindow> g_mainWindow;
}

void* OpenMainWindow(const std::string& title, int width, int height, bool fullScreen)
{
    PlatformWindowDesc desc;
    desc.title = title;
    desc.width = width;
    desc.height = height;
    desc.fullScreen = fullScreen;
    desc.centred = true;
    std::string error;
    g_mainWindow = PlatformWindow::Create(desc, &error);
    if (!g_mainWindow) {
        std::fprintf(stderr, "The main window could not be created: %s\n", error.c_str());
        return nullptr;
    }
    g_mainWindow->Show();
    g_mainWindow->SetCursorVisible(false);
    return g_mainWindow.get();
}

PlatformWindow* GetMainPlatformWindow() { return g_mainWindow.get(); }

void DestroyMainWindow() { g_mainWindow.reset(); }

void ShowErrorMessageBox(const std::string& title, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    if (PlatformWindow::IsHeadlessEnvironment())
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, GameTextToUtf8(title).c_str(), GameTextToUtf8(text).c_str(),
                             nullptr);
}

void ShutDownPlatform()
{
    g_mainWindow.reset();
    SDL_Quit();
}
