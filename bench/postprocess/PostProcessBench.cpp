// The post-processing and the video on the headless GL device, side by side
// in one run:
// - one frame of the renderer at 640 x 480, 1024 x 768 and 1280 x 1024 with
//   the setting bloom off, with the glow only (blur 0) and with the glow and
//   the motion blur; the frame is a few quads, submitted, drawn, presented
//   and finished (glFinish), so the difference is what the post-processing
//   costs. The glow works on one small target whatever the screen;
// - one picture of a video: decoded, scaled into its texture's pixels and
//   copied, for the demo video (160 x 120 into 256 x 128) and a 640 x 480
//   one (into 1024 x 512), in both texture formats.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../BenchGameFolder.h"
#include "../BenchRenderer.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/Settings.h"
#include "platform/gfx/Direct3D.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoWriter.h"
#include "platform/window/Window.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "render/RenderNode.h"

namespace
{

// The shipped effects of the post-processing and small one-colour textures.
class BenchFolder
{
public:
    BenchFolder()
        : m_folder("kovrant_post_bench",
                   {"simple.fx", "error.fx", "shad2.fx", "interface.fx", "bloom.fx", "bloom2.fx", "blur.fx"})
    {
        for (auto [name, colour] : {std::pair{"white.tga", 0xFFFFFFFFu}, {"grey.tga", 0xFF606060u},
                                    {"error.tga", 0xFFFF00FFu}, {"noise.tga", 0x10808080u},
                                    {"blurmask_2.tga", 0xFFFFFFFFu}})
            m_folder.WriteTexture(name, 4, 4, std::vector<uint32_t>(16, colour));
    }

private:
    BenchGameFolder m_folder;
};

// A rectangle in pixels drawn by the pass camera of its pass.
class Quad : public IPRenderNode
{
public:
    Quad(CPMaterial* material, float x0, float y0, float x1, float y1) : m_material(material)
    {
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i) {
            m_vertices[i].x = xs[i];
            m_vertices[i].y = ys[i];
            m_vertices[i].z = 0.5f;
            m_vertices[i].diffuse = 0xFFFFFFFFu;
            m_vertices[i].u0 = float(i == 1 || i == 2);
            m_vertices[i].v0 = float(i >= 2);
        }
    }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "Quad"; }
    int32_t GetVertexCount() override { return 4; }
    int32_t GetIndexCount() override { return 12; }
    void WriteVertices(CPVertex* out, uint16_t* indices, uint16_t base, bool) override
    {
        static const uint16_t kIndices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 4; ++i)
            out[i] = m_vertices[i];
        for (int i = 0; i < 12; ++i)
            indices[i] = uint16_t(base + kIndices[i]);
    }
    CPSmartPtr<CPMaterial> GetMaterial() override { return m_material; }

private:
    CPSmartPtr<CPMaterial> m_material;
    CPVertex m_vertices[4];
};

class Screen : BenchRenderer
{
public:
    Screen(int width, int height)
    {
        m_started = Start(width, height);
        MATRIX ortho;
        MatrixOrthoOffCenterLH(&ortho, 0.0f, float(width), float(height), 0.0f, 0.0f, 1.0f);
        m_camera.SetView(ortho);
        m_render->SetPassCamera(100, &m_camera);
        m_render->SetPassCamera(200, &m_camera);
        for (int i = 0; i < 8; ++i) {
            const float x = float(width) * (0.05f + 0.11f * float(i)), y = float(height) * 0.3f;
            m_quads.push_back(std::make_unique<Quad>(
                m_materials->GetMaterial(100, "interface.fx", {i % 2 ? "white.tga" : "grey.tga"}).Get(), x, y,
                x + float(width) * 0.08f, y + float(height) * 0.4f));
        }
    }
    ~Screen()
    {
        if (m_render && m_render->IsRunning())
            m_render->Stop();
        m_render.reset();
        m_quads.clear();
        Stop();
    }
    bool Started() const { return m_started; }
    void Frame()
    {
        for (auto& quad : m_quads)
            m_render->GetRootBlock()->AddRenderObject(quad.get());
        ++g_FrameCount;
        m_render->Update();
        glFinish();
    }

private:
    CPBaseCamera m_camera;
    std::vector<std::unique_ptr<Quad>> m_quads;
    bool m_started = false;
};

// Args: width, height, mode (0 bloom off, 1 the glow, 2 the glow and the blur).
void BM_Frame(benchmark::State& state)
{
    BenchFolder folder;
    const int mode = int(state.range(2));
    bloom = mode > 0 ? 1 : 0;
    blur = mode > 1 ? 1 : 0;
    Screen screen(int(state.range(0)), int(state.range(1)));
    if (!screen.Started()) {
        state.SkipWithError("no headless GL device");
        return;
    }
    for (int i = 0; i < 5; ++i)
        screen.Frame();
    for (auto _ : state)
        screen.Frame();
    state.SetLabel(mode == 0 ? "bloom off" : mode == 1 ? "glow" : "glow and blur");
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{640}, {480}, {0, 1, 2}})
    ->Args({1024, 768, 0})->Args({1024, 768, 1})->Args({1024, 768, 2})
    ->Args({1280, 1024, 0})->Args({1280, 1024, 1})->Args({1280, 1024, 2})
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);

std::vector<uint8_t> MakeVideo(int width, int height)
{
    VideoWriterSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frameCount = 30;
    settings.framesPerSecond = 15;
    settings.soundRate = 0;
    std::vector<uint8_t> bytes;
    EncodeAvi(settings,
              [&](int32_t frame, uint32_t* pixels) {
                  for (int y = 0; y < height; ++y)
                      for (int x = 0; x < width; ++x)
                          pixels[y * width + x] = 0xFF000000u | uint32_t(((x + frame * 4) / 20 % 2) * 0xFFFFFF) ^
                                                                    uint32_t((y / 15 % 2) * 0x3080C0);
              },
              nullptr, bytes);
    return bytes;
}

// Args: video width, height, texture format (0 32-bit, 1 16-bit).
void BM_VideoPicture(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<uint8_t> file = MakeVideo(width, height);
    VideoStream stream;
    if (!stream.OpenMemory(file.data(), file.size())) {
        state.SkipWithError("the video does not open");
        return;
    }
    const int tw = VideoTextureSide(width, 4096), th = VideoTextureSide(height, 4096);
    const bool wide = state.range(2) == 0;
    std::vector<uint8_t> texture(size_t(tw) * size_t(th) * (wide ? 4 : 2));
    const VideoImage target{texture.data(), tw * (wide ? 4 : 2), tw, th,
                            wide ? VideoPixelFormat::BGRA32 : VideoPixelFormat::RGB565};
    double t = 0.0;
    for (auto _ : state) {
        t += 1.0 / 15.0;
        if (!stream.NextFrameIfDue(t)) {
            state.PauseTiming();
            stream.Rewind();
            t = 0.0;
            stream.NextFrameIfDue(t);
            state.ResumeTiming();
        }
        stream.CopyPicture(target);
    }
    state.SetLabel(std::to_string(tw) + " x " + std::to_string(th) + (wide ? " X8R8G8B8" : " R5G6B5"));
}
BENCHMARK(BM_VideoPicture)
    ->Args({160, 120, 0})->Args({160, 120, 1})->Args({640, 480, 0})->Args({640, 480, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
