#include "scene/ParticlesManager.h"

#include "scene/ParticleSystem.h"

namespace
{
CPParticlesManager* g_particlesManager = nullptr;
}

CPParticlesManager::CPParticlesManager() { g_particlesManager = this; }

CPParticlesManager::~CPParticlesManager()
{
    ClearFlames();
    if (g_particlesManager == this)
        g_particlesManager = nullptr;
}

CPParticlesManager* GetParticlesManager() { return g_particlesManager; }

CPParticleSystem* CPParticlesManager::GetFlame(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_flames.size())
        return nullptr;
    return m_flames[static_cast<size_t>(index)];
}

void CPParticlesManager::AddFlame(CPParticleSystem* flame)
{
    if (flame)
        m_flames.push_back(flame);
}

void CPParticlesManager::ClearFlames()
{
    for (CPParticleSystem* flame : m_flames)
        delete flame;
    m_flames.clear();
}
