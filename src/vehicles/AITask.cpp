#include "vehicles/AITask.h"

namespace
{
AI_Task* g_aiTask = nullptr;
}

AI_Task::AI_Task() { g_aiTask = this; }

AI_Task::~AI_Task()
{
    if (g_aiTask == this)
        g_aiTask = nullptr;
}

AI_Task* GetAITask() { return g_aiTask; }
