#include "render/Render.h"

#include <cstdlib>

#include "core/Kernel.h"
#include "core/MessageLog.h"

namespace
{
CPRender* g_render = nullptr;
}

CPRender::CPRender() { g_render = this; }

CPRender::~CPRender()
{
    if (g_render == this)
        g_render = nullptr;
}

bool CPRender::Start()
{
    CPKernel* kernel = GetKernel();
    if (!kernel || !kernel->GetMainWindow()) {
        GetMessageLog()->Print(0, "Render: no main window to draw into\n");
        return false;
    }
    // Lets whole-program tests take the device-failure path.
    if (const char* fail = std::getenv("KOVRANT_TEST_FAIL_DEVICE"); fail && *fail == '1') {
        GetMessageLog()->Print(0, "Render: the graphics device could not be created\n");
        return false;
    }
    return IPTask::Start();
}

void CPRender::Stop() { IPTask::Stop(); }

void CPRender::DrawLoadingScreen(int percent)
{
    m_loadingPercent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
}

void CPRender::RestoreDevice() { ++m_restoreCount; }

CPRender* GetRender() { return g_render; }
