#include "scene/ParticleSystem.h"

CPSmartPtr<IPTask> CPParticleSystem::Clone() const
{
    auto* copy = new CPParticleSystem();
    copy->SetPriority(GetPriority());
    return CPSmartPtr<IPTask>(copy);
}
