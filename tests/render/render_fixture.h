#pragma once
// A started renderer on the recording device, in a temporary game folder
// with small effect files, a virtual main window and a material manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "render/render_nodes.h"

namespace render_test
{

// A plain effect with one pass that takes the frame's matrices.
inline const char* kPlainEffect = "// glfx 1\n"
                                  "float4x4 g_mViewProjection; float4x4 g_mView;\n"
                                  "float4x4 g_mWorldViewProjection; float4x4 g_mWorldView; float4x4 g_mWorld;\n"
                                  "texture tex0;\n"
                                  "technique T { pass P { Lighting = false; } }\n";

// The settings the renderer reads, restored after each test.
struct SavedSettings {
    int width = screenWidth, height = screenHeight, bpp = screenBPP, full = fullScreen, stat = static_;
    int blurSetting = blur, bloomSetting = bloom, contrastSetting = contrast, dist = distance;
    float anisoSetting = aniso;
    int32_t frame = g_FrameCount;
    ~SavedSettings()
    {
        screenWidth = width;
        screenHeight = height;
        screenBPP = bpp;
        fullScreen = full;
        static_ = stat;
        blur = blurSetting;
        bloom = bloomSetting;
        contrast = contrastSetting;
        distance = dist;
        aniso = anisoSetting;
        g_FrameCount = frame;
    }
};

// Everything the log receives, kept off stderr.
class LogLines
{
public:
    LogLines()
    {
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { lines.push_back(text); });
    }
    ~LogLines()
    {
        GetMessageLog()->SetListener({});
        GetMessageLog()->SetEchoToStderr(true);
    }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
};

class RenderTest : public ::testing::Test
{
protected:
    RenderTest()
    {
        static int counter = 0;
        m_root = std::filesystem::temp_directory_path() /
                 ("kovrant_render_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "Data" / "Effects");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_root);
        for (const char* name : {"simple.fx", "error.fx", "shad2.fx", "plain.fx", "other.fx"})
            WriteFile(std::string("Data/Effects/") + name, kPlainEffect);
        screenWidth = 640;
        screenHeight = 480;
        fullScreen = 0;
        g_FrameCount = 100;

        PlatformWindowDesc desc;
        desc.width = screenWidth;
        desc.height = screenHeight;
        m_window = PlatformWindow::Create(desc, nullptr, true);
        m_kernel = std::make_unique<CPKernel>();
        m_kernel->SetMainWindow(m_window.get());
        m_direct3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::Recording);
    }

    ~RenderTest() override
    {
        if (m_render) {
            if (m_render->IsRunning())
                m_render->Stop();
            delete m_render;
        }
        // The drawables hold their materials.
        m_meshes.clear();
        m_materials.reset();
        if (m_direct3d)
            m_direct3d->Release();
        m_kernel.reset();
        m_window.reset();
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        const auto full = m_root / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    // The renderer with the test's factory; the material manager first, as
    // start-up makes them.
    CPRender* Make()
    {
        if (!m_materials)
            m_materials = std::make_unique<CPMaterialManager>();
        m_render = new CPRender();
        m_render->SetDirect3D(m_direct3d);
        return m_render;
    }
    bool Start()
    {
        if (!m_render)
            Make();
        return m_render->Start();
    }
    // A new renderer and material manager (materials remember their
    // renderer); the drawables of the old ones go with them.
    bool Restart()
    {
        m_render->Stop();
        delete m_render;
        m_render = nullptr;
        m_meshes.clear();
        m_materials.reset();
        return Start();
    }
    GfxRecordingDevice* Device() const { return static_cast<GfxRecordingDevice*>(m_render->GetDevice()); }

    CPSmartPtr<CPMaterial> Material(int key, const std::string& effect = "plain.fx")
    {
        return m_materials->GetMaterial(key, effect, {});
    }

    // A buffer pair big enough for every test draw, in the managed pool (so
    // a reset is not refused).
    void MakeBuffers(GfxVertexBuffer** vertices, GfxIndexBuffer** indices)
    {
        ASSERT_EQ(Device()->CreateVertexBuffer(1024 * 48, GFXUSAGE_WRITEONLY, GFXFVF_SCENEVERTEX, GFXPOOL_MANAGED,
                                               vertices, nullptr),
                  S_OK);
        ASSERT_EQ(Device()->CreateIndexBuffer(3072 * 2, GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_MANAGED, indices,
                                              nullptr),
                  S_OK);
    }

    // A drawable the test keeps: one triangle whose vertices carry x = tag.
    TestMesh* Keep(TestMesh* mesh)
    {
        m_meshes.emplace_back(mesh);
        return mesh;
    }
    // Submits one tagged triangle (or more) of the material to the root block.
    TestMesh* Submit(CPMaterial* material, float tag, int triangles = 1)
    {
        TestMesh* mesh = Keep(MakeTagged(material, tag, triangles));
        m_render->GetRootBlock()->AddRenderObject(mesh);
        return mesh;
    }

    // The tag (x of the first vertex read) of every indexed draw since the
    // trace was cleared.
    std::vector<float> DrawTags() const
    {
        std::vector<float> out;
        for (const GfxTraceEntry* e : Device()->FindCalls(GfxCall::DrawIndexedPrimitive))
            out.push_back(e->vertices.empty() ? -1.0f : e->VertexFloat(0, 0));
        return out;
    }

    // The ring pair a draw reads from, or -1 when it is not one of the root
    // block's pairs.
    int RingSlotOf(const GfxTraceEntry& draw) const
    {
        const CPIVertexBuffer* ring = m_render->GetRootBlock()->GetRing();
        for (int slot = 0; ring && slot < ring->GetRingSize(); ++slot)
            if (draw.state->streamSource == ring->GetVertexBuffer(slot) &&
                draw.state->indices == ring->GetIndexBuffer(slot))
                return slot;
        return -1;
    }

    SavedSettings m_saved;
    std::vector<std::unique_ptr<TestMesh>> m_meshes;
    std::filesystem::path m_root, m_previous;
    std::unique_ptr<PlatformWindow> m_window;
    std::unique_ptr<CPKernel> m_kernel;
    std::unique_ptr<CPMaterialManager> m_materials;
    GfxDirect3D* m_direct3d = nullptr;
    CPRender* m_render = nullptr;
};

} // namespace render_test
