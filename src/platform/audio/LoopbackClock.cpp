#include "platform/audio/LoopbackClock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioCore.h"

namespace
{
using Clock = std::chrono::steady_clock;

// One render is 10 ms of sound; the thread looks twice as often, so a voice
// is never more than about 15 ms behind the clock.
constexpr int kRendersPerSecond = 100;
constexpr auto kLookInterval = std::chrono::milliseconds(5);
// After a stall (a suspended process, a debugger) the clock skips ahead
// instead of mixing the whole gap at once with the lock held.
constexpr int kMostRendersAtOnce = 25;
}

LoopbackClock::LoopbackClock(std::shared_ptr<AudioDeviceCore> core) : m_core(std::move(core))
{
    m_thread = std::thread([this] { Run(); });
}

LoopbackClock::~LoopbackClock()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void LoopbackClock::Run()
{
    uint32_t rate = 0;
    Clock::time_point start;
    int64_t rendered = 0;
    std::vector<float> scratch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, kLookInterval, [this] { return m_quit; }))
                return;
        }
        AlScope al(*m_core);
        if (!al.alive())
            return;
        const Clock::time_point now = Clock::now();
        // The output rate may change (a new format): the count starts again.
        if (m_core->frequency != rate) {
            rate = m_core->frequency;
            start = now;
            rendered = 0;
            scratch.assign(size_t(std::max<uint32_t>(rate / kRendersPerSecond, 1)) * 2, 0.0f);
        }
        const uint32_t frames = uint32_t(scratch.size() / 2);
        const int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(now - start).count() *
                            int64_t(rate) / 1000000;
        rendered = std::max(rendered, due - int64_t(frames) * kMostRendersAtOnce);
        while (due - rendered >= int64_t(frames)) {
            RenderLoopbackSamples(*m_core, scratch.data(), frames);
            rendered += frames;
        }
    }
}
