// Presenting into a window: the pacing of presents (with vsync in effect
// nothing is added; without it, or when swaps come back too soon to have
// waited for the blank, each present waits out the rest of a refresh period
// since the last one), where the back buffer lands in a window of another
// size, and which devices pace at all.
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/FramePacer.h"
#include "platform/gfx/GLDevice.h"
#include "platform/gfx/PresentRect.h"
#include "platform/gl_test_device.h"
#include "platform/offscreen_display.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kPeriod = 1.0 / 60.0;

// Presents a frame that is ready `work` seconds after the last present
// returned; the swap itself takes `swap` seconds. Gives the delays used.
std::vector<double> Present(GfxFramePacer& pacer, const std::vector<double>& work, double swap)
{
    std::vector<double> delays;
    double now = 0;
    for (double w : work) {
        now += w;
        const double delay = pacer.DelayBefore(now);
        delays.push_back(delay);
        now += delay + swap;
        pacer.Presented(now);
    }
    return delays;
}
} // namespace

TEST(FramePacer, WaitsOnlyWhereVsyncDoesNotPace)
{
    struct Case
    {
        const char* what;
        bool vsync;
        double swap;        // how long each swap blocks
        double lastDelay;   // the wait before the sixth of six 1 ms frames
        bool timed;         // pacing by the clock at the end
    };
    const Case cases[] = {
        {"vsync honoured: the swap waits for the blank", true, kPeriod - 0.001, 0.0, false},
        {"vsync refused: the clock paces", false, 0.0, kPeriod - 0.001, true},
        {"vsync accepted but swaps return at once", true, 0.0, kPeriod - 0.001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GfxFramePacer pacer(kPeriod, c.vsync);
        const std::vector<double> delays = Present(pacer, std::vector<double>(6, 0.001), c.swap);
        EXPECT_EQ(delays.front(), 0.0) << "the first present never waits";
        EXPECT_NEAR(delays.back(), c.lastDelay, 1e-9);
        EXPECT_EQ(pacer.IsTimed(), c.timed);
    }
}

TEST(FramePacer, NeverFasterThanTheDisplayAndNoCatchingUpAfterASlowFrame)
{
    GfxFramePacer pacer(kPeriod, false);
    // A 50 ms frame, then quick ones: the quick ones are spaced a period from
    // the present before them, not squeezed in to make up for the slow one.
    const std::vector<double> delays = Present(pacer, {0.001, 0.050, 0.001, 0.001, 0.010}, 0.0);
    EXPECT_EQ(delays[1], 0.0);
    EXPECT_NEAR(delays[2], kPeriod - 0.001, 1e-9);
    EXPECT_NEAR(delays[3], kPeriod - 0.001, 1e-9);
    EXPECT_NEAR(delays[4], kPeriod - 0.010, 1e-9);
}

TEST(FramePacer, AZeroPeriodNeverWaits)
{
    GfxFramePacer pacer(0.0, false);
    for (double delay : Present(pacer, std::vector<double>(4, 0.0001), 0.0))
        EXPECT_EQ(delay, 0.0);
}

TEST(PresentRect, TheBackBufferFitsWithItsShapeKeptAndCentred)
{
    struct Case
    {
        uint32_t w, h;
        int32_t windowW, windowH;
        GfxRect expected;
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},       // same size
        {640, 480, 1024, 768, {0, 0, 1024, 768}},     // same shape, larger
        {640, 480, 1920, 1080, {240, 0, 1680, 1080}}, // wider desktop: bars left and right
        {800, 600, 1280, 1024, {0, 32, 1280, 992}},   // taller desktop: bars above and below
        {1024, 768, 800, 600, {0, 0, 800, 600}},      // smaller window
        {640, 480, 0, 480, {0, 0, 0, 0}},             // no window area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.windowW << "x" << c.windowH);
        const GfxRect r = GfxFitRect(c.w, c.h, c.windowW, c.windowH);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(MainWindow, FullScreenIsTheDesktopAndTheGameDrawsAtItsOwnSize)
{
    OffscreenDisplay display;
    struct Case
    {
        bool fullScreen;
        bool desktop;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.fullScreen ? "full screen" : "windowed");
        PlatformWindowDesc desc;
        desc.width = 640;
        desc.height = 480;
        desc.fullScreen = c.fullScreen;
        std::string error;
        std::unique_ptr<PlatformWindow> window = PlatformWindow::Create(desc, &error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_FALSE(window->IsVirtual());
        EXPECT_EQ(window->IsDesktopFullScreen(), c.desktop);
        // The device keeps the game's resolution whatever the window's size.
        GLTestDevice gl(window.get(), 640, 480, !c.fullScreen);
        ASSERT_EQ(S_OK, gl.result);
        GfxDevice* device = gl.device;
        GfxSurface* surface = nullptr;
        ASSERT_EQ(S_OK, device->GetRenderTarget(0, &surface));
        const GfxSurfaceDesc back = surface->Desc();
        surface->Release();
        EXPECT_EQ(back.Width, 640u);
        EXPECT_EQ(back.Height, 480u);
        EXPECT_EQ(S_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    }
}

TEST(MainWindow, PresentsArePacedOnlyWithADisplayAndAnInterval)
{
    OffscreenDisplay display;
    PlatformWindowDesc desc;
    desc.width = 64;
    desc.height = 48;
    std::unique_ptr<PlatformWindow> real = PlatformWindow::Create(desc);
    std::unique_ptr<PlatformWindow> virtualWindow = PlatformWindow::Create(desc, nullptr, true);
    ASSERT_NE(real, nullptr);
    ASSERT_FALSE(real->IsVirtual());
    struct Case
    {
        const char* what;
        PlatformWindow* window;
        uint32_t interval;
        bool paced;
    };
    const Case cases[] = {
        {"display, interval one", real.get(), GFXPRESENT_INTERVAL_ONE, true},
        {"display, default interval", real.get(), GFXPRESENT_INTERVAL_DEFAULT, true},
        {"display, immediate", real.get(), GFXPRESENT_INTERVAL_IMMEDIATE, false},
        {"headless, interval one", virtualWindow.get(), GFXPRESENT_INTERVAL_ONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GLTestDevice made(c.window, 64, 48, true, c.interval);
        ASSERT_EQ(S_OK, made.result);
        GfxDevice* device = made.device;
        auto* gl = dynamic_cast<GfxGLDevice*>(device);
        ASSERT_NE(gl, nullptr);
        EXPECT_EQ(gl->IsPresentPaced(), c.paced);
    }
}
