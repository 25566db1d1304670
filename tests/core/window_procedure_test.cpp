// The main window's procedure as one table: each message in full screen and
// windowed, while running and while closing, against a kernel that runs the
// global timer on a manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/Settings.h"
#include "core/WindowProcedure.h"
#include "ManualClock.h"

namespace
{
enum class Timer { Running, Suspended };

struct Case
{
    const char* what;
    int full;            // the fullScreen setting
    bool closing;        // g_AppClosing
    bool startSuspended; // the timer is suspended (the application inactive) before the message
    uint32_t message;
    WPARAM wParam;
    Timer timer;         // afterwards
    bool active;         // g_AppActive afterwards
    int restores;        // device restorations asked for
};

class WindowProcedureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedFullScreen = fullScreen;
        g_AppActive = 1;
        g_AppClosing = 0;
        g_TimeScale = 1.0f;
        ClearWindowMessages();
        ASSERT_TRUE(kernel.AddTask(CPSmartPtr<IPTask>(&timer)));
        hooks.timer = &timer;
        hooks.restoreDevice = [this] { ++restores; };
        hooks.typed = [this](unsigned code) { typed.push_back(code); };
    }
    void TearDown() override
    {
        kernel.RemoveTask(&timer);
        fullScreen = m_savedFullScreen;
        g_AppActive = 1;
        g_AppClosing = 0;
        ClearWindowMessages();
    }

    LRESULT Send(uint32_t message, WPARAM wParam = 0)
    {
        return HandleMainWindowMessage(WindowMessage{message, wParam, 0}, hooks);
    }

    ManualClock clock;
    CPKernel kernel;
    CPGlobalTimer timer{&clock};
    CPWindowProcedureHooks hooks;
    int restores = 0;
    std::vector<unsigned> typed;

private:
    int m_savedFullScreen = 0;
};
} // namespace

TEST_F(WindowProcedureTest, SizeAndActivationByModeAndClosing)
{
    const Timer R = Timer::Running, S = Timer::Suspended;
    const Case cases[] = {
        // Full screen: minimise and hide suspend, every other size resumes and restores.
        {"full, minimised", 1, false, false, WM_SIZE, SIZE_MINIMIZED, S, false, 0},
        {"full, hidden by another maximised", 1, false, false, WM_SIZE, SIZE_MAXHIDE, S, false, 0},
        {"full, restored", 1, false, true, WM_SIZE, SIZE_RESTORED, R, true, 1},
        {"full, maximised", 1, false, true, WM_SIZE, SIZE_MAXIMIZED, R, true, 1},
        {"full, shown again", 1, false, true, WM_SIZE, SIZE_MAXSHOW, R, true, 1},
        // Activation: a click activates like any other; only WA_INACTIVE suspends.
        {"full, activated", 1, false, true, WM_ACTIVATE, WA_ACTIVE, R, true, 1},
        {"full, activated by a click", 1, false, true, WM_ACTIVATE, WA_CLICKACTIVE, R, true, 1},
        {"full, deactivated", 1, false, false, WM_ACTIVATE, WA_INACTIVE, S, false, 0},
        {"full, activated, minimised flag in the high word", 1, false, true, WM_ACTIVATE, 0x10000 | WA_ACTIVE, R,
         true, 1},
        // While closing, activation changes nothing; size messages still act.
        {"full, closing, deactivated", 1, true, false, WM_ACTIVATE, WA_INACTIVE, R, true, 0},
        {"full, closing, activated", 1, true, true, WM_ACTIVATE, WA_ACTIVE, S, false, 0},
        {"full, closing, minimised", 1, true, false, WM_SIZE, SIZE_MINIMIZED, S, false, 0},
        // Windowed: nothing ever suspends or resumes.
        {"windowed, minimised", 0, false, false, WM_SIZE, SIZE_MINIMIZED, R, true, 0},
        {"windowed, restored", 0, false, false, WM_SIZE, SIZE_RESTORED, R, true, 0},
        {"windowed, deactivated", 0, false, false, WM_ACTIVATE, WA_INACTIVE, R, true, 0},
        {"windowed, activated by a click", 0, false, false, WM_ACTIVATE, WA_CLICKACTIVE, R, true, 0},
        {"windowed, closing, deactivated", 0, true, false, WM_ACTIVATE, WA_INACTIVE, R, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fullScreen = c.full;
        g_AppClosing = 0;
        if (c.startSuspended) {
            kernel.SuspendTask(CPSmartPtr<IPTask>(&timer));
            g_AppActive = 0;
        }
        g_AppClosing = c.closing ? 1 : 0;
        restores = 0;
        EXPECT_EQ(Send(c.message, c.wParam), 0);
        EXPECT_EQ(kernel.IsTaskSuspended(&timer), c.timer == Timer::Suspended);
        EXPECT_EQ(kernel.IsTaskRunning(&timer), c.timer == Timer::Running);
        EXPECT_EQ(g_AppActive != 0, c.active);
        EXPECT_EQ(restores, c.restores);
        EXPECT_EQ(GetWindowMessageCount(), 0u) << "no quit was posted";
        // Back to running for the next case.
        g_AppClosing = 0;
        kernel.ResumeTask(CPSmartPtr<IPTask>(&timer));
        g_AppActive = 1;
    }
}

TEST_F(WindowProcedureTest, AfterAClickResumesTheFrameTimeCountsOnlyTheTimeSince)
{
    fullScreen = 1;
    timer.Update();
    clock.ticks += 100;
    Send(WM_ACTIVATE, WA_INACTIVE);
    clock.ticks += 60000;  // a minute away from the game
    Send(WM_ACTIVATE, WA_CLICKACTIVE);
    ASSERT_TRUE(kernel.IsTaskRunning(&timer));
    clock.ticks += 20;
    timer.Update();
    EXPECT_NEAR(g_DeltaTime, 0.020f, 1e-6f) << "neither zero nor the time away";
}

TEST_F(WindowProcedureTest, CloseCursorAndTypedCharacters)
{
    for (uint32_t message : {WM_CLOSE, WM_DESTROY}) {
        ClearWindowMessages();
        EXPECT_EQ(Send(message), 0);
        WindowMessage quit;
        ASSERT_TRUE(PeekWindowMessage(quit));
        EXPECT_EQ(quit.message, WM_QUIT);
    }
    EXPECT_EQ(Send(WM_SETCURSOR), 1) << "the pointer stays hidden";
    for (WPARAM code : {WPARAM(97), WPARAM(225), WPARAM(255), WPARAM(8)})
        Send(WM_CHAR, code);
    EXPECT_EQ(typed, (std::vector<unsigned>{97, 225, 255, 8}));
    EXPECT_TRUE(kernel.IsTaskRunning(&timer));
}
