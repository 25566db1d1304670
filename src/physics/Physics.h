#pragma once
// The physics task that steps the level's world. First form: constructed at
// start-up and added by the level start; it does no work yet.
#include "core/Task.h"

class CPPhysics : public IPTask
{
public:
    CPPhysics();
    ~CPPhysics() override;

    void Update() override {}
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPhysics"; }
};

CPPhysics* GetPhysics();
