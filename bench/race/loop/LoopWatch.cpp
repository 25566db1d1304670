#include "LoopWatch.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>

#include "../../StepStatistics.h"
#include "AllocationCounter.h"
#include "FrameHash.h"
#include "core/ObjUpdater.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "script/LuaScript.h"

namespace
{
constexpr size_t kFramesReserved = 40000;
}

LoopWatch::LoopWatch(int frameLimit, bool readRenderer, const char* hashPath)
    : m_turnNanoseconds(kMaxLabels, 0), m_frameLimit(frameLimit), m_readRenderer(readRenderer)
{
    if (hashPath && *hashPath)
        m_hashes = std::fopen(hashPath, "w");
    m_labels.reserve(kMaxLabels);
    m_labels.push_back({"loop (messages, deferred deletes)", {}, 0});
    m_labels.back().perFrameMicroseconds.reserve(kFramesReserved);
    m_taskLabels.reserve(256);
    m_raceTurns.reserve(kFramesReserved);
    allocations::SetCounting(true);
}

int LoopWatch::LabelOf(IPTask& task)
{
    // A task is known by its address and its type, so that a new task in
    // the memory of a deleted one is not taken for it.
    const std::type_info* type = &typeid(task);
    for (const KnownTask& known : m_taskLabels)
        if (known.task == &task && known.type == type)
            return known.label;
    std::string name;
    if (auto* script = dynamic_cast<CPLuaScript*>(&task))
        name = "script " + script->GetName();
    else if (auto* updater = dynamic_cast<CPObjUpdater*>(&task))
        name = updater->GetOwner() == GetLevel() ? "CPLevel (race update)" : "CPObjUpdater";
    else
        name = task.GetClassName();
    int label = -1;
    for (size_t i = 0; i < m_labels.size(); ++i)
        if (m_labels[i].name == name)
            label = int(i);
    if (label < 0) {
        if (m_labels.size() == kMaxLabels)
            return kLoopLabel;
        // A task first seen during the race cost nothing in the turns before.
        m_labels.push_back({name, std::vector<float>(m_raceTurns.size(), 0.0f), 0});
        m_labels.back().perFrameMicroseconds.reserve(kFramesReserved);
        label = int(m_labels.size() - 1);
    }
    m_taskLabels.push_back({&task, type, label});
    return label;
}

void LoopWatch::TaskStarting(IPTask& task)
{
    allocations::Pause pause;
    m_current = LabelOf(task);
    allocations::SetBucket(m_current);
}

void LoopWatch::TaskEnded(int64_t nanoseconds)
{
    allocations::Pause pause;
    m_turnNanoseconds[size_t(m_current)] += nanoseconds;
    m_current = kLoopLabel;
    allocations::SetBucket(kLoopLabel);
}

void LoopWatch::TurnEnded(int64_t nanoseconds)
{
    allocations::Pause pause;
    CPLevel* level = GetLevel();
    const bool running = level && level->IsRunning();
    // The turn that starts the level also loads it; the turn that stops it
    // tears it down: neither is a race frame.
    // Past the frame limit only the quit's turn is left: not measured.
    const bool race = running && m_wasRunning && (m_frameLimit <= 0 || int(m_raceTurns.size()) < m_frameLimit);
    m_wasRunning = running;
    if (race) {
        if (m_raceTurns.empty() && m_readRenderer)
            if (const GLubyte* renderer = glGetString(GL_RENDERER))
                m_renderer = reinterpret_cast<const char*>(renderer);
        m_raceTurns.push_back(float(nanoseconds) * 1e-3f);
        int64_t inTasks = 0;
        for (size_t i = 1; i < m_labels.size(); ++i) {
            m_labels[i].perFrameMicroseconds.push_back(float(m_turnNanoseconds[i]) * 1e-3f);
            inTasks += m_turnNanoseconds[i];
        }
        m_labels[kLoopLabel].perFrameMicroseconds.push_back(float(nanoseconds - inTasks) * 1e-3f);

        if (m_firstLapFrame >= 0) {
            uint64_t thisFrame = 0;
            for (size_t i = 0; i < m_labels.size(); ++i) {
                m_labels[i].allocations += allocations::Count(int(i));
                thisFrame += allocations::Count(int(i));
            }
            ++m_allocationFrames;
            m_framesWithAllocations += thisFrame > 0;
            m_mostInAFrame = std::max(m_mostInAFrame, thisFrame);
        } else if (const CPGameData* gameData = GetGameData(); gameData && gameData->GetCurrentRound() >= 2) {
            m_firstLapFrame = int(m_raceTurns.size());
        }
        if (m_hashes)
            std::fprintf(m_hashes, "%zu %016llx\n", m_raceTurns.size(),
                         static_cast<unsigned long long>(HashPhysicsObjects()));
        if (m_frameLimit > 0 && int(m_raceTurns.size()) == m_frameLimit)
            if (CPKernel* kernel = GetKernel())
                kernel->KillAllTasks();
    }
    std::fill(m_turnNanoseconds.begin(), m_turnNanoseconds.end(), 0);
    allocations::Reset();
    // The allocations that count are those of the race frames after the lap.
    allocations::SetTracing(running && m_firstLapFrame >= 0);
}

LoopWatch::~LoopWatch()
{
    if (m_hashes)
        std::fclose(m_hashes);
}

void LoopWatch::WriteReport(const std::string& path) const
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return;
    double total = 0.0;
    int over = 0;
    for (float us : m_raceTurns) {
        total += us;
        over += us > 1000.0f;
    }
    const Window turns = Summarise(std::vector<double>(m_raceTurns.begin(), m_raceTurns.end()));
    const float most = m_raceTurns.empty() ? 0.0f : *std::max_element(m_raceTurns.begin(), m_raceTurns.end());
    std::fprintf(out, "race_frames %zu\n", m_raceTurns.size());
    std::fprintf(out, "race_wall_seconds %.6f\n", total * 1e-6);
    std::fprintf(out, "turn_mean_us %.3f\nturn_p50_us %.3f\nturn_p99_us %.3f\nturn_max_us %.3f\n", turns.mean,
                 turns.p50, turns.p99, double(most));
    std::fprintf(out, "turns_over_1ms %d\n", over);
    // The frames over 1 ms (the first few) with the tasks that took most of them.
    std::string slow;
    int listed = 0;
    for (size_t f = 0; f < m_raceTurns.size() && listed < kSlowFramesListed; ++f) {
        if (!(m_raceTurns[f] > 1000.0f))
            continue;
        ++listed;
        char text[96];
        std::snprintf(text, sizeof text, "%sframe %zu %.0f us:", slow.empty() ? "" : "; ", f, double(m_raceTurns[f]));
        slow += text;
        for (const Label& label : m_labels)
            if (f < label.perFrameMicroseconds.size() && label.perFrameMicroseconds[f] >= 100.0f) {
                std::snprintf(text, sizeof text, " %s %.0f", label.name.c_str(), double(label.perFrameMicroseconds[f]));
                slow += text;
            }
    }
    if (!slow.empty())
        std::fprintf(out, "slow_frames %s\n", slow.c_str());
    std::fprintf(out, "first_lap_frame %d\n", m_firstLapFrame);
    std::fprintf(out, "allocations_counted %d\n", allocations::Available() ? 1 : 0);
    std::fprintf(out, "allocation_frames %d\nframes_with_allocations %d\nmost_allocations_in_a_frame %llu\n",
                 m_allocationFrames, m_framesWithAllocations, static_cast<unsigned long long>(m_mostInAFrame));
    if (!m_renderer.empty())
        std::fprintf(out, "renderer %s\n", m_renderer.c_str());
    for (const Label& label : m_labels) {
        const Window w = Summarise(std::vector<double>(label.perFrameMicroseconds.begin(),
                                                       label.perFrameMicroseconds.end()));
        std::fprintf(out, "task %.3f %.3f %llu %s\n", w.mean, w.p99, static_cast<unsigned long long>(label.allocations),
                     label.name.c_str());
    }
    std::fclose(out);
}
