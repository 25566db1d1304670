#pragma once
// A script's command queue: senders insert at the front, the script reads
// from the back. Commands live in slots that are kept when a command is
// taken off, so a queue that has held as many commands as a frame sends
// copies later ones into the room of earlier ones and allocates nothing. A
// command keeps its address while it is queued, whatever is inserted.
//
// What a queue holds is bounded: a script that never reads its commands, or
// one flooded by another, would otherwise make the host keep every command
// sent to it. Past either bound a command is refused. A slot whose command
// took more room than a command usually needs gives that room back when the
// command is taken off.
#include <cstddef>
#include <memory>
#include <vector>

#include "script/ScriptCommand.h"

class CPScriptCommandQueue
{
public:
    // The game's own scripts hold a few commands at a time, each a few dozen
    // characters.
    static constexpr size_t kMaxCommands = 4096;
    static constexpr size_t kMaxBytes = size_t(8) << 20;
    // The room a slot keeps for the next command; more is given back.
    static constexpr size_t kKeptRoom = 1024;
    // A new slot has room for a name this long and this many parameters
    // (the game's commands have a few, with names of up to two dozen
    // letters).
    static constexpr size_t kSlotName = 32;
    static constexpr size_t kSlotParams = 8;

    bool Empty() const { return m_count == 0; }
    size_t Size() const { return m_count; }
    // What the queued commands take, as Cost counts it.
    size_t Bytes() const { return m_bytes; }
    // Whether the command fits both bounds.
    bool Admits(const ScriptCommand& command) const;
    // False, with nothing queued, when the command would pass a bound.
    bool PushFront(const ScriptCommand& command);
    // The oldest command; the queue must not be empty.
    ScriptCommand& Back() { return *m_slots[(m_front + m_count - 1) % m_slots.size()]; }
    void PopBack();

    // The host memory a command takes: its characters and its strings.
    static size_t Cost(const ScriptCommand& command);

private:
    static std::unique_ptr<ScriptCommand> NewSlot();

    // In order from front to back, starting at m_front and wrapping round.
    std::vector<std::unique_ptr<ScriptCommand>> m_slots;
    size_t m_front = 0;
    size_t m_count = 0;
    size_t m_bytes = 0;
};
