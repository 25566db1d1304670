#pragma once
// A renderer started on the headless GL device in a virtual main window, as
// the program makes it: the window, the kernel, the material manager, then
// the renderer.
#include <memory>

#include "core/Kernel.h"
#include "core/Settings.h"
#include "platform/gfx/Direct3D.h"
#include "platform/window/Window.h"
#include "render/MaterialManager.h"
#include "render/Render.h"

class BenchRenderer
{
protected:
    // Sets the screen settings to the size first.
    bool Start(int width, int height)
    {
        screenWidth = width;
        screenHeight = height;
        fullScreen = 0;
        PlatformWindowDesc desc;
        desc.width = width;
        desc.height = height;
        m_window = PlatformWindow::Create(desc, nullptr, true);
        m_kernel = std::make_unique<CPKernel>();
        m_kernel->SetMainWindow(m_window.get());
        m_materials = std::make_unique<CPMaterialManager>();
        m_render = std::make_unique<CPRender>();
        GfxDirect3D* direct3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::GL);
        if (!direct3d)
            return false;
        m_render->SetDirect3D(direct3d);
        direct3d->Release();
        return m_render->Start();
    }
    // What holds materials must be gone first.
    void Stop()
    {
        if (m_render && m_render->IsRunning())
            m_render->Stop();
        m_render.reset();
        m_materials.reset();
        m_kernel.reset();
        m_window.reset();
    }

    std::unique_ptr<PlatformWindow> m_window;
    std::unique_ptr<CPKernel> m_kernel;
    std::unique_ptr<CPMaterialManager> m_materials;
    std::unique_ptr<CPRender> m_render;
};
