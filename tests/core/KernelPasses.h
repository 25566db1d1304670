#pragma once
// Runs a kernel's loop for a given number of task passes: the message pump
// posts the quit after them, and the quit pass stops every task.
#include "core/Kernel.h"
#include "platform/window/MessageQueue.h"

inline int RunKernelPasses(CPKernel& kernel, int passes)
{
    int pumps = 0;
    SetMessagePump([&pumps, passes] {
        if (++pumps == passes + 1)
            PostQuitMessage(0);
    });
    const int result = kernel.Run();
    SetMessagePump(nullptr);
    return result;
}
