#pragma once
// The computer drivers: a kernel task (priority 100, before the physics)
// that owns twelve drivers, one per participant index (driver 11 drives the
// player's car once the race has ended, or all along in a demonstration race
// with eleven opponents), and the spare drivers of the
// level's traffic. The race update hands each driver its participant every
// frame; every frame the task advances two of the race drivers in turn by
// all the 1/60 s steps they have saved, so with eleven opponents each driver
// steers about every fifth or sixth frame. The spare drivers run only while
// the level's switch is on.
//
// Ownership: the task owns its drivers; the drivers never own or delete a
// participant or a spline.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "race/ComputerDrivers.h"
#include "vehicles/AIVehicle.h"

class AI_Task : public IPComputerDrivers
{
public:
    static constexpr int kVehicleCount = kDriverCount;
    // The player's driver and how many drivers take turns before the end.
    static constexpr int32_t kPlayerDriver = kDriverCount - 1;
    static constexpr int32_t kSpareDrivers = 11;
    static constexpr float kStep = AI_Vehicle::kStep;
    // Two drivers are advanced per frame.
    static constexpr int32_t kDriversPerFrame = 2;
    // A driver saves at most this many seconds of steps (a long frame, or the
    // player's driver waiting for the end of the race, gives no burst).
    static constexpr float kMostSaved = 12.0f * kStep;

    // Twelve drivers and the spare ones; installs itself as the level's
    // computer drivers.
    AI_Task();
    ~AI_Task() override;

    // The frame's steps.
    void Update() override;
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Task"; }

    // --- IPComputerDrivers ---
    // Detaches and deletes every driver of both lists.
    void Clear() override;
    // Twelve race drivers and spareCount spare drivers (the lists held
    // before are cleared first).
    void CreateDrivers(int32_t spareCount) override;
    void SetDriversInUse(int32_t count) override { m_driversInUse = count; }
    int32_t GetDriversInUse() const override { return m_driversInUse; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    // Index 0..11: the race driver; 12 and up: spare driver index - 12.
    void SetRoute(int32_t index, int32_t slot, CPLine* first) override;
    void UpdateParticipant(int32_t index, IPParticipant* participant, const VECTOR3& forward, float speed,
                           int32_t min, int32_t max) override;

    bool IsEnabled() const { return m_enabled; }
    // The driver of an index as above; null beyond the lists.
    AI_Vehicle* GetDriver(int32_t index) const;
    const std::vector<std::unique_ptr<AI_Vehicle>>& GetDrivers() const { return m_drivers; }
    int32_t GetSpareCount() const { return int32_t(m_spareDrivers.size()); }
    int32_t GetNextDriver() const { return m_nextDriver; }
    float GetAccumulator(int32_t index) const;

private:
    void Make(int32_t spareCount);
    // Whether a driver below index has the same participant.
    bool IsDrivenBefore(int32_t index) const;
    // Reports an index without a driver once.
    void ReportMissing(int32_t index);

    std::vector<std::unique_ptr<AI_Vehicle>> m_drivers;
    std::vector<std::unique_ptr<AI_Vehicle>> m_spareDrivers;
    int32_t m_nextDriver = 0;
    int32_t m_driversInUse = 0;
    bool m_enabled = true;
    std::array<float, kDriverCount> m_accumulators{};
    float m_spareAccumulator = 0.0f;
    std::vector<int32_t> m_reported;
};

AI_Task* GetAITask();
