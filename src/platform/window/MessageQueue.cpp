#include "platform/window/MessageQueue.h"

#include <deque>
#include <utility>

namespace
{
std::deque<WindowMessage>& Queue()
{
    static std::deque<WindowMessage> queue;
    return queue;
}

MessagePump& Pump()
{
    static MessagePump pump;
    return pump;
}

WindowProcedure& Procedure()
{
    static WindowProcedure procedure;
    return procedure;
}
}

void PostWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    Queue().push_back(WindowMessage{message, wParam, lParam});
}

void PostQuitMessage(int exitCode)
{
    PostWindowMessage(WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(exitCode)), 0);
}

bool PeekWindowMessage(WindowMessage& out)
{
    auto& queue = Queue();
    if (queue.empty())
        return false;
    out = queue.front();
    queue.pop_front();
    return true;
}

size_t GetWindowMessageCount() { return Queue().size(); }

void ClearWindowMessages() { Queue().clear(); }

void SetMessagePump(MessagePump pump) { Pump() = std::move(pump); }

void PumpWindowMessages()
{
    // Copy first: a pump may replace itself while it runs.
    MessagePump pump = Pump();
    if (pump)
        pump();
}

void SetWindowProcedure(WindowProcedure procedure) { Procedure() = std::move(procedure); }

LRESULT DispatchWindowMessage(const WindowMessage& message)
{
    WindowProcedure procedure = Procedure();
    return procedure ? procedure(message) : 0;
}
