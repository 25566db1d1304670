#pragma once
// The kernel observer of a measured run: it names each task (scripts by
// their script, the level's update by its owner, the rest by class), sums
// each task's time per turn of the loop, keeps the turns of the race (a
// turn that begins and ends with the level running), counts the heap
// allocations of each race turn after the player's first lap by task, and
// writes what it found to a report file of "key value" lines. Given a file
// for them, it writes a hash of the physics objects after each race turn
// (FrameHash.h) there, one "turn hash" line each.
#include <cstdint>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Kernel.h"

class LoopWatch : public IPKernelObserver
{
public:
    // frameLimit > 0: the loop is ended after that many race turns.
    LoopWatch(int frameLimit, bool readRenderer, const char* hashPath = nullptr);
    ~LoopWatch() override;
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    void TaskStarting(IPTask& task) override;
    void TaskEnded(int64_t nanoseconds) override;
    void TurnEnded(int64_t nanoseconds) override;

    void WriteReport(const std::string& path) const;

private:
    static constexpr int kMaxLabels = 48;
    // The label of what runs outside the tasks (messages, deferred deletes).
    static constexpr int kLoopLabel = 0;

    int LabelOf(IPTask& task);

    // Frames over 1 ms named in the report, each with its tasks of 100 us or more.
    static constexpr int kSlowFramesListed = 4;
    struct Label {
        std::string name;
        std::vector<float> perFrameMicroseconds;
        uint64_t allocations = 0;
    };
    std::vector<Label> m_labels;
    struct KnownTask {
        const IPTask* task;
        const std::type_info* type;
        int label;
    };
    std::vector<KnownTask> m_taskLabels;
    std::vector<int64_t> m_turnNanoseconds; // this turn's time per label
    std::vector<float> m_raceTurns;          // microseconds
    int m_current = kLoopLabel;
    bool m_wasRunning = false;
    int m_frameLimit = 0;
    bool m_readRenderer = false;
    std::string m_renderer;
    int m_firstLapFrame = -1;
    int m_allocationFrames = 0;
    int m_framesWithAllocations = 0;
    uint64_t m_mostInAFrame = 0;
    FILE* m_hashes = nullptr;
};
