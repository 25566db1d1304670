#pragma once
// The cache of vertex-frame animations, by name (a node's name, "&" and the
// file it was read from): every load of a model shares one animation per
// node and file.
//
// Ownership: the manager deletes every animation it holds when it is
// destroyed (at shut-down, after the trees that play them).
#include <cstddef>
#include <string>
#include <unordered_map>

#include "scene/MeshFile.h"

class CPAnimation;

class CPAnimationManager
{
public:
    CPAnimationManager();
    virtual ~CPAnimationManager();
    CPAnimationManager(const CPAnimationManager&) = delete;
    CPAnimationManager& operator=(const CPAnimationManager&) = delete;

    // The animation of the name, made when it is new; the block is loaded
    // into it either way, so a later load of the same file refreshes it.
    // What the cache grows by is charged to the memory account in force
    // (core/MemoryAccount.h): null, nothing changed, when it is refused.
    CPAnimation* GetAnimation(const std::string& name, const AnimationBlock& block);
    // The animation of the name, or null.
    CPAnimation* Find(const std::string& name) const;
    size_t GetCount() const { return m_animations.size(); }

    // Used by CPAnimation's constructor and destructor.
    void Register(CPAnimation* animation);
    void Unregister(CPAnimation* animation);

private:
    std::unordered_map<std::string, CPAnimation*> m_animations; // owned
};

CPAnimationManager* GetAnimationManager();
