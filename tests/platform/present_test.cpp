// Presenting into a window: where the back buffer lands in a window of
// another size, and full screen on the desktop.
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/PresentRect.h"
#include "platform/offscreen_display.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
        GfxDirect3D* d3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::GL);
        ASSERT_NE(d3d, nullptr);
        GfxPresentParameters pp;
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.BackBufferFormat = GFXFMT_A8R8G8B8;
        pp.Windowed = !c.fullScreen;
        pp.hDeviceWindow = window.get();
        GfxDevice* device = nullptr;
        ASSERT_EQ(S_OK, d3d->CreateDevice(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, window.get(),
                                          GFXCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device));
        GfxSurface* surface = nullptr;
        ASSERT_EQ(S_OK, device->GetRenderTarget(0, &surface));
        const GfxSurfaceDesc back = surface->Desc();
        surface->Release();
        EXPECT_EQ(back.Width, 640u);
        EXPECT_EQ(back.Height, 480u);
        EXPECT_EQ(S_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
        device->Release();
        d3d->Release();
    }
}
