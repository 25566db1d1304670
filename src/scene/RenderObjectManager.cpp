#include "scene/RenderObjectManager.h"

namespace
{
CPRenderObjectManager* g_renderObjectManager = nullptr;
}

CPRenderObjectManager::CPRenderObjectManager() { g_renderObjectManager = this; }

CPRenderObjectManager::~CPRenderObjectManager()
{
    if (g_renderObjectManager == this)
        g_renderObjectManager = nullptr;
}

CPRenderObjectManager* GetRenderObjectManager() { return g_renderObjectManager; }
