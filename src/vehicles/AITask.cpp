#include "vehicles/AITask.h"

namespace
{
AI_Task* g_aiTask = nullptr;
}

AI_Task::AI_Task()
{
    g_aiTask = this;
    SetComputerDrivers(this);
}

AI_Task::~AI_Task()
{
    if (GetComputerDrivers() == this)
        SetComputerDrivers(nullptr);
    if (g_aiTask == this)
        g_aiTask = nullptr;
}

AI_Task* GetAITask() { return g_aiTask; }

void AI_Task::Clear() { m_driversInUse = 0; }

void AI_Task::CreateDrivers(int32_t spareCount) { m_driverCount = kDriverCount + (spareCount > 0 ? spareCount : 0); }
