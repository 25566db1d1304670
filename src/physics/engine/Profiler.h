#pragma once
// Per-stage timing of a physics step on a tick counter. The clock is a pair
// of functions so the game can pass the platform's performance counter; the
// default is std::chrono::steady_clock in nanoseconds.
#include <cstdint>

using PhysicsCounterFn = uint64_t (*)();

enum PhysicsProfileSlot : int32_t
{
    PROFILE_BROAD_PHASE = 0,
    PROFILE_BODY_CONTACTS,
    PROFILE_STATIC_CONTACTS,  // the lap inside the static stage adds here too
    PROFILE_FORCES,
    PROFILE_SOLVER,
    PROFILE_INTEGRATION,
    PROFILE_JOINT_CONTROLLERS,
    PROFILE_SOLVER_INNER_A,  // laps taken inside the solver
    PROFILE_SOLVER_INNER_B,
    PROFILE_SLOT_COUNT
};

class PhysicsProfiler
{
public:
    PhysicsProfiler();

    // Replaces the clock and calibrates again. A frequency of 0 makes every lap 0.
    void SetClock(PhysicsCounterFn counter, uint64_t frequency);
    // Least cost of two back-to-back readings, and the shift that brings the
    // frequency into 32 bits.
    void Calibrate();

    // Restarts the lap clock without counting.
    void Start();
    // Seconds since the previous reading, the calibrated overhead taken off.
    float Lap();
    // Lap, added to one accumulator.
    void LapInto(int32_t slot);

    void ResetAccumulators();
    float GetAccumulator(int32_t slot) const;
    float Sum() const;
    uint64_t GetOverhead() const { return m_overhead; }
    int32_t GetShift() const { return m_shift; }

private:
    PhysicsCounterFn m_counter;
    uint64_t m_frequency;
    uint64_t m_overhead = 0;
    int32_t m_shift = 0;
    uint64_t m_previous = 0;
    float m_accumulators[PROFILE_SLOT_COUNT] = {};
};
