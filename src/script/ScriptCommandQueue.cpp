#include "script/ScriptCommandQueue.h"

#include <string>

size_t CPScriptCommandQueue::Cost(const ScriptCommand& command)
{
    size_t bytes = sizeof(ScriptCommand) + command.name.size();
    for (const std::string& param : command.params)
        bytes += sizeof(std::string) + param.size();
    return bytes;
}

std::unique_ptr<ScriptCommand> CPScriptCommandQueue::NewSlot()
{
    auto slot = std::make_unique<ScriptCommand>();
    slot->name.reserve(kSlotName);
    slot->params.reserve(kSlotParams);
    return slot;
}

bool CPScriptCommandQueue::Admits(const ScriptCommand& command) const
{
    return m_count < kMaxCommands && Cost(command) <= kMaxBytes - m_bytes;
}

bool CPScriptCommandQueue::PushFront(const ScriptCommand& command)
{
    if (!Admits(command))
        return false;
    const size_t cost = Cost(command);
    // An empty queue starts again at the same slots, so a script that takes
    // its commands every frame reuses the few slots whose room fits them.
    if (m_count == 0)
        m_front = 0;
    if (m_count == m_slots.size()) {
        // Full: the slots are laid out again from the front, with one more
        // (the commands themselves do not move).
        std::vector<std::unique_ptr<ScriptCommand>> grown;
        grown.reserve(m_slots.size() * 2 + 8);
        grown.push_back(NewSlot());
        for (size_t i = 0; i < m_count; ++i)
            grown.push_back(std::move(m_slots[(m_front + i) % m_slots.size()]));
        while (grown.size() < grown.capacity())
            grown.push_back(NewSlot());
        m_slots = std::move(grown);
        m_front = 1;
    }
    m_front = (m_front + m_slots.size() - 1) % m_slots.size();
    ScriptCommand& slot = *m_slots[m_front];
    // Assigned, not replaced: the slot's strings keep their room.
    slot.name = command.name;
    slot.params.resize(command.params.size());
    for (size_t i = 0; i < command.params.size(); ++i)
        slot.params[i] = command.params[i];
    ++m_count;
    m_bytes += cost;
    return true;
}

void CPScriptCommandQueue::PopBack()
{
    ScriptCommand& slot = Back();
    m_bytes -= Cost(slot);
    --m_count;
    // A large command's room goes with it; the usual small ones keep theirs.
    size_t room = slot.name.capacity() + slot.params.capacity() * sizeof(std::string);
    for (const std::string& param : slot.params)
        room += param.capacity();
    if (room > kKeptRoom)
        slot = ScriptCommand();
}
