#pragma once
// A particle emitter attached to a game object (kind 4): a kernel task that
// emits into its templates while it runs. First form: it keeps its owner and
// can be cloned from a template (the flames), and does no work yet.
//
// Ownership: the game object whose node it is deletes it; flame templates
// belong to the particles manager.
#include <string>

#include "core/Task.h"

class CPGameObject;

class CPParticleSystem : public IPTask
{
public:
    CPParticleSystem() = default;
    ~CPParticleSystem() override = default;

    void Update() override {}
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticleSystem"; }
    // A new, unstarted system of the same description, without owner.
    CPSmartPtr<IPTask> Clone() const override;

    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }

private:
    CPGameObject* m_owner = nullptr; // not owned
};
