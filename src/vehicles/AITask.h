#pragma once
// The AI task with its twelve drivers. First form: it holds the level's
// calls (routes, drivers in use, the switch) and steers nobody yet.
#include <vector>

#include "race/ComputerDrivers.h"

class AI_Task : public IPComputerDrivers
{
public:
    static constexpr int kVehicleCount = kDriverCount;

    // Installs itself as the level's computer drivers.
    AI_Task();
    ~AI_Task() override;

    void Update() override {}
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Task"; }

    void Clear() override;
    void CreateDrivers(int32_t spareCount) override;
    void SetDriversInUse(int32_t count) override { m_driversInUse = count; }
    int32_t GetDriversInUse() const override { return m_driversInUse; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetRoute(int32_t index, int32_t slot, CPLine* first) override {}
    void UpdateParticipant(int32_t index, IPParticipant* participant, const VECTOR3& forward, float speed,
                           int32_t min, int32_t max) override
    {
    }

private:
    int32_t m_driverCount = kDriverCount;
    int32_t m_driversInUse = 0;
    bool m_enabled = true;
};

AI_Task* GetAITask();
