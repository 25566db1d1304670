#pragma once
// The AI task with its twelve drivers. First form: constructed at start-up
// and added by the level start; it does no work yet.
#include "core/Task.h"

class AI_Task : public IPTask
{
public:
    static constexpr int kVehicleCount = 12;

    AI_Task();
    ~AI_Task() override;

    void Update() override {}
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Task"; }
};

AI_Task* GetAITask();
