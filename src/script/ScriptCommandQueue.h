#pragma once
// A script's command queue: senders insert at the front, the script reads
// from the back. Commands live in slots that are kept when a command is
// taken off, so a queue that has held as many commands as a frame sends
// copies later ones into the room of earlier ones and allocates nothing. A
// command keeps its address while it is queued, whatever is inserted.
#include <cstddef>
#include <memory>
#include <vector>

#include "script/ScriptCommand.h"

class CPScriptCommandQueue
{
public:
    bool Empty() const { return m_count == 0; }
    size_t Size() const { return m_count; }
    void PushFront(const ScriptCommand& command);
    // The oldest command; the queue must not be empty.
    ScriptCommand& Back() { return *m_slots[(m_front + m_count - 1) % m_slots.size()]; }
    void PopBack() { --m_count; }

private:
    // In order from front to back, starting at m_front and wrapping round.
    std::vector<std::unique_ptr<ScriptCommand>> m_slots;
    size_t m_front = 0;
    size_t m_count = 0;
};
