#pragma once
// A started renderer on a headless GL device in a small virtual window, in a
// temporary game folder with the shipped effects the test names and
// one-colour textures, for tests that read the frame's pixels back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/Settings.h"
#include "material_tree.h"
#include "platform/gfx/Direct3D.h"
#include "platform/window/Window.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"

class RenderGLTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    // The shipped effects to copy into the folder.
    virtual std::vector<std::string> Effects() const
    {
        return {"simple.fx", "error.fx", "shad2.fx", "interface.fx", "interface2.fx"};
    }

    void SetUp() override
    {
        const std::filesystem::path effects =
            (std::filesystem::path(KOVRANT_TEST_DATA) / "../../../content/Data/Effects").lexically_normal();
        for (const std::string& name : Effects()) {
            std::ifstream in(effects / name, std::ios::binary);
            ASSERT_TRUE(in) << (effects / name);
            folder.Write("Data/Effects/" + name,
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        folder.Write("Data/Textures/error.tga", material_tree::Tga(2, 2, 0xFFFF00FFu));
        folder.Write("Data/Textures/red.tga", material_tree::Tga(2, 2, 0xFFFF0000u));
        folder.Write("Data/Textures/blue.tga", material_tree::Tga(2, 2, 0xFF0000FFu));
        folder.Write("Data/Textures/white.tga", material_tree::Tga(2, 2, 0xFFFFFFFFu));

        screenWidth = width;
        screenHeight = height;
        fullScreen = 0;
        PlatformWindowDesc desc;
        desc.width = width;
        desc.height = height;
        window = PlatformWindow::Create(desc, nullptr, true);
        kernel = std::make_unique<CPKernel>();
        kernel->SetMainWindow(window.get());
        direct3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::GL);
        ASSERT_NE(direct3d, nullptr);
        materials = std::make_unique<CPMaterialManager>();
        render = new CPRender();
        render->SetDirect3D(direct3d);
        ASSERT_TRUE(render->Start());
    }
    void TearDown() override
    {
        if (render) {
            if (render->IsRunning())
                render->Stop();
            delete render;
        }
        BeforeMaterialsGo();
        materials.reset();
        if (direct3d)
            direct3d->Release();
        kernel.reset();
        window.reset();
        screenWidth = savedWidth;
        screenHeight = savedHeight;
        fullScreen = savedFull;
    }
    // Called once the renderer is gone, before the materials are deleted.
    virtual void BeforeMaterialsGo() {}

    // The back buffer as 0xRRGGBB, top row first.
    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> pixels;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(render->GetDevice()->ReadBackBuffer(pixels, &w, &h), S_OK);
        EXPECT_EQ(w, uint32_t(width));
        for (uint32_t& p : pixels)
            p &= 0xFFFFFFu;
        return pixels;
    }
    uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) const
    {
        return pixels.size() == size_t(width) * size_t(height) ? pixels[size_t(y) * size_t(width) + size_t(x)]
                                                               : 0xDEADu;
    }
    // Clears the colour to black (the frame clears depth only) and draws one frame.
    void Frame()
    {
        render->GetDevice()->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        ++g_FrameCount;
        render->Update();
    }

    // The screen's size; a test that needs another sets them in its constructor.
    int width = kSize, height = kSize;
    int savedWidth = screenWidth, savedHeight = screenHeight, savedFull = fullScreen;
    material_tree::GameFolder folder;
    std::unique_ptr<PlatformWindow> window;
    std::unique_ptr<CPKernel> kernel;
    std::unique_ptr<CPMaterialManager> materials;
    GfxDirect3D* direct3d = nullptr;
    CPRender* render = nullptr;
};
