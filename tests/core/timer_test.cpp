#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/GlobalTimer.h"
#include "core/Kernel.h"

#include "ManualClock.h"

namespace
{

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_TimeScale = 1.0f;
        g_DeltaTime = 0.0f;
    }
    void TearDown() override { g_TimeScale = 1.0f; }
    ManualClock clock;
};

TEST_F(TimerTest, FrameTimeIsScaledElapsedTime)
{
    struct Case
    {
        float scale;
        float delta;
        double total;
    };
    for (const Case& c : {Case{1.0f, 0.1f, 0.3}, Case{0.5f, 0.05f, 0.15}, Case{0.0f, 0.0f, 0.0}}) {
        CPGlobalTimer timer(&clock);
        g_TimeScale = c.scale;
        g_DeltaTime = 9.0f;
        ASSERT_TRUE(timer.Start());
        EXPECT_EQ(g_DeltaTime, 0.0f);
        EXPECT_EQ(g_FrameCount, 0);
        for (int i = 0; i < 3; ++i) {
            clock.ticks += 100;
            g_PerFrameCount = 7;
            timer.Update();
            EXPECT_EQ(g_PerFrameCount, 0);
            EXPECT_FLOAT_EQ(g_DeltaTime, c.delta) << "scale " << c.scale;
        }
        EXPECT_NEAR(g_TotalTime, c.total, 1e-6) << "scale " << c.scale;
        EXPECT_EQ(g_FrameCount, 3);
    }
}

TEST_F(TimerTest, SuspensionGapIsNotCounted)
{
    CPKernel kernel;
    CPGlobalTimer timer(&clock);
    timer.SetPriority(10);
    ASSERT_TRUE(kernel.AddTask(&timer));
    clock.ticks += 16;
    timer.Update();

    kernel.SuspendTask(&timer);
    clock.ticks += 10000;  // ten seconds away
    kernel.ResumeTask(&timer);
    clock.ticks += 20;
    timer.Update();
    EXPECT_FLOAT_EQ(g_DeltaTime, 0.02f);
    EXPECT_NEAR(g_TotalTime, 0.036, 1e-6);
}

TEST_F(TimerTest, RestartKeepsCountersAndSecondStartIsRefused)
{
    CPGlobalTimer timer(&clock);
    ASSERT_TRUE(timer.Start());
    clock.ticks += 500;
    timer.Update();
    timer.Update();

    g_DeltaTime = 1.0f;
    EXPECT_FALSE(timer.Start());  // already running: time base re-read, frame time zeroed
    EXPECT_EQ(g_DeltaTime, 0.0f);

    timer.Stop();
    clock.ticks += 99999;
    ASSERT_TRUE(timer.Start());
    clock.ticks += 250;
    timer.Update();
    EXPECT_EQ(g_FrameCount, 3);
    EXPECT_NEAR(g_TotalTime, 0.75, 1e-6);
}

TEST_F(TimerTest, MillisecondTimerServesWithoutACounterAcrossItsWrap)
{
    clock.hasCounter = false;
    clock.milliseconds = 0xFFFFFFF0u;
    CPGlobalTimer timer(&clock);
    ASSERT_TRUE(timer.Start());
    EXPECT_FALSE(timer.HasCounter());
    clock.milliseconds += 32;  // wraps past zero
    timer.Update();
    EXPECT_FLOAT_EQ(g_DeltaTime, 0.032f);
}

TEST_F(TimerTest, PlatformClockMeasuresTheTimeThatPassed)
{
    CPGlobalTimer timer;
    ASSERT_TRUE(timer.Start());
    EXPECT_TRUE(timer.HasCounter());
    EXPECT_EQ(GetGlobalTimer(), &timer);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    timer.Update();
    // At least what was slept, and in seconds (not milliseconds or ticks).
    EXPECT_GE(g_DeltaTime, 0.029f);
    EXPECT_LT(g_DeltaTime, 30.0f);
}

TEST_F(TimerTest, SteppedClockMakesEveryFrameOneSixtiethWithTheMillisecondsInStep)
{
    CPGlobalTimer timer(GetSteppedTimeSource());
    ASSERT_TRUE(timer.Start());
    // Busy work between updates changes nothing: the clock only moves when read.
    const uint32_t before = GetTimerMilliseconds();
    for (int i = 0; i < 120; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(i == 7 ? 20000 : 0));
        timer.Update();
        ASSERT_EQ(g_DeltaTime, static_cast<float>(1.0L / 60.0L)) << "frame " << i;
    }
    EXPECT_NEAR(g_TotalTime, 2.0, 1e-5);
    EXPECT_EQ(GetTimerMilliseconds() - before, 2000u);
    // A resume re-reads the clock but still gives the next frame 1/60 s.
    timer.OnResume();
    timer.Update();
    EXPECT_EQ(g_DeltaTime, static_cast<float>(1.0L / 60.0L));
}

TEST_F(TimerTest, GameMillisecondsFollowTheTimersSourceAndThePlatformWithoutOne)
{
    {
        clock.milliseconds = 123456;
        CPGlobalTimer timer(&clock);
        EXPECT_EQ(GetTimerMilliseconds(), 123456u);
    }
    ASSERT_EQ(GetGlobalTimer(), nullptr);
    const uint32_t a = GetTimerMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(GetTimerMilliseconds() - a, 19u);
}
TEST_F(TimerTest, TheStampOnWrittenFilesIsAFixedDayUnderTheSteppedClockAndTheLocalTimeOtherwise)
{
    {
        CPGlobalTimer timer(GetSteppedTimeSource());
        ASSERT_TRUE(timer.Start());
        const uint32_t start = GetTimerMilliseconds();
        // Far enough that the stamp crosses into the next day.
        const int frames = int((86400u * 1000u - start % (86400u * 1000u)) / 1000u * 60u) + 61;
        for (int i = 0; i < frames; ++i)
            timer.Update();
        const uint32_t now = GetTimerMilliseconds();
        const LocalTime stamp = GetTimerLocalTime();
        const uint32_t seconds = now / 1000;
        EXPECT_EQ(stamp.year, 2000);
        EXPECT_EQ(stamp.month, 1);
        EXPECT_EQ(stamp.day, int(1 + seconds / 86400));
        EXPECT_EQ(stamp.dayOfWeek, int((6 + seconds / 86400) % 7)) << "1 January 2000 was a Saturday";
        EXPECT_EQ(stamp.hour, int(seconds % 86400 / 3600));
        EXPECT_EQ(stamp.minute, int(seconds % 3600 / 60));
        EXPECT_EQ(stamp.second, int(seconds % 60));
        EXPECT_EQ(stamp.milliseconds, int(now % 1000));
    }
    {
        CPGlobalTimer timer(&clock);
        const LocalTime stamp = GetTimerLocalTime();
        EXPECT_GE(stamp.year, 2024) << "the platform's calendar, not the manual clock";
    }
}
}
