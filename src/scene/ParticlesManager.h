#pragma once
// The particle-template task. First form: a task of kind 1 that does no
// work yet.
#include "core/Task.h"

class CPParticlesManager : public IPTask
{
public:
    CPParticlesManager();
    ~CPParticlesManager() override;

    void Update() override {}
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticlesManager"; }
};

CPParticlesManager* GetParticlesManager();
