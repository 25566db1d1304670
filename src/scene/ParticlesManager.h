#pragma once
// The particle-template task. First form: a task of kind 1 that keeps the
// flame templates (index = flame type) and does no other work yet.
#include <cstdint>
#include <vector>

#include "core/Task.h"

class CPParticleSystem;

class CPParticlesManager : public IPTask
{
public:
    CPParticlesManager();
    ~CPParticlesManager() override;

    void Update() override {}
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticlesManager"; }

    // The flame template of that index, or null when the index is out of
    // range (flame types come from data).
    CPParticleSystem* GetFlame(int32_t index) const;
    // Appends a flame template; the manager owns and deletes it.
    void AddFlame(CPParticleSystem* flame);
    void ClearFlames();
    size_t GetFlameCount() const { return m_flames.size(); }

private:
    std::vector<CPParticleSystem*> m_flames; // owned
};

CPParticlesManager* GetParticlesManager();
