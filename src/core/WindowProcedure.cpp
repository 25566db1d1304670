#include "core/WindowProcedure.h"

#include "core/AppState.h"
#include "core/Kernel.h"
#include "core/Settings.h"

namespace
{
void Report(const CPWindowProcedureHooks& hooks, const std::string& what)
{
    if (hooks.report)
        hooks.report(what);
}

void Suspend(const CPWindowProcedureHooks& hooks, const std::string& why)
{
    if (CPKernel* kernel = GetKernel(); kernel && hooks.timer)
        kernel->SuspendTask(CPSmartPtr<IPTask>(hooks.timer));
    g_AppActive = 0;
    Report(hooks, "suspended by " + why);
}

void Resume(const CPWindowProcedureHooks& hooks, const std::string& why, bool deviceFirst)
{
    CPKernel* kernel = GetKernel();
    if (deviceFirst && hooks.restoreDevice)
        hooks.restoreDevice();
    if (kernel && hooks.timer)
        kernel->ResumeTask(CPSmartPtr<IPTask>(hooks.timer));
    if (!deviceFirst && hooks.restoreDevice)
        hooks.restoreDevice();
    g_AppActive = 1;
    Report(hooks, "resumed by " + why);
}
}

LRESULT HandleMainWindowMessage(const WindowMessage& message, const CPWindowProcedureHooks& hooks)
{
    switch (message.message) {
    case WM_CLOSE:
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SETCURSOR:
        return 1;
    case WM_CHAR:
        if (hooks.typed)
            hooks.typed(static_cast<unsigned>(message.wParam));
        return 0;
    case WM_SIZE:
        if (fullScreen == 0)
            return 0;
        if (message.wParam == SIZE_MINIMIZED || message.wParam == SIZE_MAXHIDE)
            Suspend(hooks, "size " + std::to_string(message.wParam));
        else
            Resume(hooks, "size " + std::to_string(message.wParam), true);
        return 0;
    case WM_ACTIVATE:
        if (g_AppClosing != 0 || fullScreen == 0)
            return 0;
        // Any activation resumes, a click included; only a real deactivation
        // suspends.
        if ((message.wParam & 0xFFFF) != WA_INACTIVE)
            Resume(hooks, "activation", false);
        else
            Suspend(hooks, "deactivation");
        return 0;
    default:
        return 0;
    }
}
