#include "scene/AnimationManager.h"

#include "core/MemoryAccount.h"
#include "scene/Animation.h"

namespace
{
CPAnimationManager* g_animationManager = nullptr;
}

CPAnimationManager::CPAnimationManager() { g_animationManager = this; }

CPAnimationManager::~CPAnimationManager()
{
    // The map is emptied first, so the animations' destructors find nothing
    // to take out of it.
    std::unordered_map<std::string, CPAnimation*> animations;
    animations.swap(m_animations);
    for (auto& entry : animations)
        delete entry.second;
    if (g_animationManager == this)
        g_animationManager = nullptr;
}

CPAnimation* CPAnimationManager::GetAnimation(const std::string& name, const AnimationBlock& block)
{
    CPAnimation* animation = Find(name);
    // The frames are charged to the memory account in force before they are
    // copied in; only what grows the cache counts.
    const uint64_t held = CPAnimation::HeldBytesOf(block);
    const uint64_t had = animation ? animation->GetHeldBytes() : 0;
    if (held > had && !HoldCachedMemory(held - had))
        return nullptr;
    if (!animation) {
        animation = new CPAnimation(name);
        // Registered by its constructor; made here only when the name is
        // free, so the map now holds it.
    }
    animation->Load(block);
    return animation;
}

CPAnimation* CPAnimationManager::Find(const std::string& name) const
{
    auto it = m_animations.find(name);
    return it == m_animations.end() ? nullptr : it->second;
}

void CPAnimationManager::Register(CPAnimation* animation)
{
    m_animations.emplace(animation->GetName(), animation);
}

void CPAnimationManager::Unregister(CPAnimation* animation)
{
    auto it = m_animations.find(animation->GetName());
    if (it != m_animations.end() && it->second == animation)
        m_animations.erase(it);
}

CPAnimationManager* GetAnimationManager() { return g_animationManager; }
