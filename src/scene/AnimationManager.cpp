#include "scene/AnimationManager.h"

namespace
{
CPAnimationManager* g_animationManager = nullptr;
}

CPAnimationManager::CPAnimationManager() { g_animationManager = this; }

CPAnimationManager::~CPAnimationManager()
{
    if (g_animationManager == this)
        g_animationManager = nullptr;
}

CPAnimationManager* GetAnimationManager() { return g_animationManager; }
