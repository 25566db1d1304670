#include "scene/ParticlesManager.h"

namespace
{
CPParticlesManager* g_particlesManager = nullptr;
}

CPParticlesManager::CPParticlesManager() { g_particlesManager = this; }

CPParticlesManager::~CPParticlesManager()
{
    if (g_particlesManager == this)
        g_particlesManager = nullptr;
}

CPParticlesManager* GetParticlesManager() { return g_particlesManager; }
