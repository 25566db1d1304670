// The computer drivers on a ring like the demo track's (c_path of radius 300
// in 8 segments, about 180 pieces, and its two edges 7 to either side):
// twelve participants go round it in pairs, 2.5 m apart, at 40 m/s, so every
// step meets a car close ahead, picks a side to pass and walks back to the
// player's piece. Side by side in one run:
//   - twelve drivers, one 1/60 s step each, with this frame's feed of all
//     twelve (the goal: under 15 us);
//   - the task's frame as the game runs it: eleven fed drivers, two of them
//     advanced by all their saved steps.
// The participants have no car, so the time is the drivers' own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "race/Spline.h"
#include "race/SplineRecord.h"
#include "vehicles/AITask.h"
#include "vehicles/Player.h"

namespace
{
constexpr int kDrivers = 12;
constexpr float kRadius = 300.0f;
constexpr float kSpeed = 40.0f;
constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<CPSpline> Ring(const char* name, float radius)
{
    SplineRecord record;
    record.name = name;
    record.looped = 1;
    record.segments = MakeBezierCircle(radius, 8);
    auto spline = std::make_unique<CPSpline>();
    spline->Build(record, "bench");
    return spline;
}

class DriverRing
{
public:
    DriverRing()
    {
        GetMessageLog()->SetEchoToStderr(false);
        centre = Ring("c_path", kRadius);
        left = Ring("left", kRadius - 7.0f);
        right = Ring("right", kRadius + 7.0f);
        for (int i = 0; i < kDrivers; ++i) {
            cars.push_back(std::make_unique<CPPlayer>());
            // Pairs spread round the ring, the second of each 2.5 m behind.
            angles.push_back(float(i / 2) * 6.2831853f / (kDrivers / 2) - float(i % 2) * 2.5f / kRadius);
            AI_Vehicle* driver = task.GetDriver(i);
            driver->SetPaths(centre.get(), right.get(), left.get());
        }
        Move(0.0f);
    }

    // The cars a frame on (the physics' two sub-steps), each fed to its driver.
    void Move(float frame)
    {
        for (int i = 0; i < kDrivers; ++i) {
            angles[size_t(i)] += 2.0f * frame * kSpeed / kRadius;
            const float a = angles[size_t(i)];
            const float r = kRadius + float(i % 3 - 1) * 2.0f;
            cars[size_t(i)]->SetPosition(VECTOR3(r * std::cos(a), r * std::sin(a), 0.5f));
            task.UpdateParticipant(i, cars[size_t(i)].get(), VECTOR3(-std::sin(a), std::cos(a), 0.0f), kSpeed, 4,
                                   10);
        }
    }

    std::unique_ptr<CPSpline> centre, left, right;
    AI_Task task;
    std::vector<std::unique_ptr<CPPlayer>> cars;
    std::vector<float> angles;
};

void TwelveDriversOneStepEach(benchmark::State& state)
{
    DriverRing ring;
    DriverRace race;
    race.playerDriven = true;
    race.playerPiece = ring.centre->GetPiece(0);
    for (auto _ : state) {
        ring.Move(kFrame);
        for (int i = 0; i < kDrivers; ++i)
            ring.task.GetDriver(i)->Step(AI_Vehicle::kStep, race, ring.task.GetDrivers());
        benchmark::ClobberMemory();
    }
}

void TaskFrame(benchmark::State& state)
{
    DriverRing ring;
    g_DeltaTime = kFrame;
    for (auto _ : state) {
        ring.Move(kFrame);
        ring.task.Update();
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(TwelveDriversOneStepEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(TaskFrame)->Unit(benchmark::kMicrosecond);
