#include "physics/engine/Profiler.h"

#include <chrono>

namespace
{
uint64_t SteadyNanoseconds()
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
}  // namespace

PhysicsProfiler::PhysicsProfiler() : m_counter(&SteadyNanoseconds), m_frequency(1000000000ull) { Calibrate(); }

void PhysicsProfiler::SetClock(PhysicsCounterFn counter, uint64_t frequency)
{
    m_counter = counter ? counter : &SteadyNanoseconds;
    m_frequency = counter ? frequency : 1000000000ull;
    Calibrate();
}

void PhysicsProfiler::Calibrate()
{
    m_overhead = 0;
    m_shift = 0;
    if (m_frequency == 0)
        return;
    uint64_t best = 200;
    for (int i = 0; i < 20; ++i)
    {
        const uint64_t a = m_counter();
        const uint64_t b = m_counter();
        if (b >= a && b - a < best)
            best = b - a;
    }
    m_overhead = best;
    // Shift both the tick difference and the frequency until the frequency fits 32 bits.
    for (uint64_t high = m_frequency >> 32; high; high >>= 1)
        ++m_shift;
    m_previous = m_counter();
}

void PhysicsProfiler::Start() { m_previous = m_counter(); }

float PhysicsProfiler::Lap()
{
    const uint64_t now = m_counter();
    uint64_t diff = now >= m_previous ? now - m_previous : 0;
    diff = diff > m_overhead ? diff - m_overhead : 0;
    m_previous = now;
    const uint64_t frequency = m_frequency >> m_shift;
    if (frequency == 0)
        return 0.0f;
    return float(diff >> m_shift) / float(frequency);
}

void PhysicsProfiler::LapInto(int32_t slot)
{
    const float seconds = Lap();
    if (slot >= 0 && slot < PROFILE_SLOT_COUNT)
        m_accumulators[slot] += seconds;
}

void PhysicsProfiler::ResetAccumulators()
{
    for (float& a : m_accumulators)
        a = 0.0f;
}

float PhysicsProfiler::GetAccumulator(int32_t slot) const
{
    return slot >= 0 && slot < PROFILE_SLOT_COUNT ? m_accumulators[slot] : 0.0f;
}

float PhysicsProfiler::Sum() const
{
    float s = 0.0f;
    for (float a : m_accumulators)
        s += a;
    return s;
}
