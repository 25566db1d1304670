#pragma once
// A GL device for one test: on the window given (null for headless), with
// the back buffer and presentation interval asked for; device and factory
// are released with it. device is null when it could not be made.
#include "platform/gfx/Direct3D.h"

struct GLTestDevice
{
    GLTestDevice(PlatformWindow* window, uint32_t width, uint32_t height, bool windowed = true,
                 uint32_t interval = GFXPRESENT_INTERVAL_DEFAULT)
    {
        d3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::GL);
        if (!d3d)
            return;
        GfxPresentParameters pp;
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = GFXFMT_A8R8G8B8;
        pp.Windowed = windowed;
        pp.hDeviceWindow = window;
        pp.PresentationInterval = interval;
        result = d3d->CreateDevice(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, window, GFXCREATE_SOFTWARE_VERTEXPROCESSING,
                                   &pp, &device);
    }
    ~GLTestDevice()
    {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
    }
    GLTestDevice(const GLTestDevice&) = delete;
    GLTestDevice& operator=(const GLTestDevice&) = delete;

    GfxDirect3D* d3d = nullptr;
    GfxDevice* device = nullptr;
    HRESULT result = E_FAIL;
};
