// The renderer against bare OpenGL, side by side in one run: the same scene
// (lit, textured level tiles through the quadtree and the render blocks,
// copies of a mesh drawn from their own buffers, a particle-like cloud
// rewritten into the ring every frame) drawn by the renderer on the headless
// GL device and by a plain OpenGL 3.3 program from one static buffer, at
// 10,000 and 100,000 triangles. Frame times are wall time until the GPU has
// finished (glFinish); the two sides take turns frame by frame, so load from
// other jobs on the machine hits both alike.
//
//   render_bench [--quick] [--frames=N] [--triangles=N] [--side=renderer|bare]
//   (frames per side; --side draws only one side, for profiling)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <epoxy/gl.h>

#include "../BenchGameFolder.h"
#include "../BenchRenderer.h"
#include "BareGL.h"
#include "BenchScene.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Window.h"
#include "render/Camera.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "scene/GameObject.h"
#include "scene/QuadTree.h"
#include "scene/RenderObject.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kTextureSize = 64;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double Mean(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / double(v.size());
}

// A 64 x 64 checker of two greys with a tint (0xAARRGGBB).
std::vector<uint32_t> Checker(uint32_t tint)
{
    std::vector<uint32_t> pixels(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
            pixels[size_t(y * kTextureSize + x)] = (((x / 8) + (y / 8)) % 2 ? 0xFFE0E0E0u : 0xFF909090u) & tint;
    return pixels;
}

// The particle cloud as a drawable: rewritten into the ring every frame.
class BenchParticles : public IPRenderNode
{
public:
    BenchParticles(const BenchScene& scene, CPMaterial* material, const VECTOR3& right, const VECTOR3& up)
        : m_scene(scene), m_material(material), m_right(right), m_up(up)
    {
    }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "BenchParticles"; }
    int32_t GetVertexCount() override { return int32_t(m_scene.particles.size() * 4); }
    int32_t GetIndexCount() override { return int32_t(m_scene.particles.size() * 6); }
    void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool) override
    {
        WriteParticles(m_scene, g_FrameCount, m_right, m_up, vertices, indices, base);
    }
    CPSmartPtr<CPMaterial> GetMaterial() override { return m_material; }

private:
    const BenchScene& m_scene;
    CPSmartPtr<CPMaterial> m_material;
    VECTOR3 m_right, m_up;
};

struct Options {
    bool quick = false;
    int frames = 0;
    bool renderer = true, bare = true;
    std::vector<int> sizes = {10000, 100000};
};

struct Timings {
    std::vector<double> frame, submit, update, finish;
};

struct Result {
    int triangles = 0;
    int draws = 0;
    Timings renderer, bare;
    double rendererCoverage = 0.0, bareCoverage = 0.0;
};

// The game folder the renderer reads its effects and textures from.
class BenchFolder
{
public:
    BenchFolder() : m_folder("kovrant_render_bench", {"simple.fx", "error.fx", "shad2.fx"})
    {
        const std::pair<const char*, uint32_t> textures[] = {
            {"tile0.tga", 0xFFFFFFFFu}, {"tile1.tga", 0xFFFFE0E0u}, {"tile2.tga", 0xFFE0FFE0u},
            {"tile3.tga", 0xFFE0E0FFu}, {"copy.tga", 0xFFFFFFC0u},  {"particle.tga", 0xFFC0FFFFu},
            {"error.tga", 0xFFFF00FFu}};
        for (const auto& [name, tint] : textures)
            m_folder.WriteTexture(name, kTextureSize, kTextureSize, Checker(tint));
    }

private:
    BenchGameFolder m_folder;
};

class RendererSide : protected BenchRenderer
{
public:
    bool Start() { return BenchRenderer::Start(kWidth, kHeight); }
    void Stop()
    {
        Clear();
        BenchRenderer::Stop();
    }

    // The scene as game code hands it over: tiles as static level objects in
    // the quadtree, the copies as own-buffer objects, the cloud as a drawable.
    void Build(const BenchScene& scene, const CPPerspectiveCamera& camera, int sizeTag)
    {
        Clear();
        std::vector<CPGameObject*> tiles;
        for (size_t i = 0; i < scene.tiles.size(); ++i) {
            const std::string texture = "tile" + std::to_string(i % 4) + ".tga";
            CPGameObject* object = MakeObject(scene.tiles[i], Material(texture));
            object->SetStatic(1);
            object->SetPosition(scene.tileCentres[i]);
            object->SetObjectBox(CPBoundingBox(VECTOR3(0, 0, 0), VECTOR3(12.5f, 12.5f, 3.0f)));
            object->UpdateTransform();
            static_cast<CPRenderObject*>(object->GetRenderNode())->UpdateWorldVertices();
            tiles.push_back(object);
        }
        m_tree = std::make_unique<CPQuadTree>();
        m_tree->SetBounds(VECTOR3(0, 0, 0), VECTOR3(BenchSceneDesc::kLevelHalf, BenchSceneDesc::kLevelHalf, 100));
        m_tree->Build(tiles, 0);

        const std::string bufferName = "benchcopy" + std::to_string(sizeTag);
        for (const MATRIX& world : scene.copyWorlds) {
            CPGameObject* object = MakeObject(scene.copyMesh, Material("copy.tga"));
            auto* node = static_cast<CPRenderObject*>(object->GetRenderNode());
            node->SetOwnBuffers(true);
            node->SetBufferName(bufferName);
            node->SetWorldMatrix(world);
            m_dynamic.push_back(object);
        }
        const MATRIX& view = camera.GetView();
        m_particles = std::make_unique<BenchParticles>(scene, Material("particle.tga").Get(),
                                                       VECTOR3(view.m[0][0], view.m[1][0], view.m[2][0]),
                                                       VECTOR3(view.m[0][1], view.m[1][1], view.m[2][1]));
    }

    // What game code does in a pass, then the renderer's frame.
    void Frame(const CPPerspectiveCamera& camera, Timings* timings)
    {
        const auto t0 = Clock::now();
        m_tree->SubmitVisible(&camera);
        CPRenderBlock* root = m_render->GetRootBlock();
        for (CPGameObject* object : m_dynamic)
            root->SubmitRenderTree(object);
        root->AddRenderObject(m_particles.get());
        const auto t1 = Clock::now();
        ++g_FrameCount;
        m_render->Update();
        const auto t2 = Clock::now();
        glFinish();  // the device's context is the current one after its frame
        const auto t3 = Clock::now();
        if (timings) {
            timings->submit.push_back(Ms(t1 - t0));
            timings->update.push_back(Ms(t2 - t1));
            timings->finish.push_back(Ms(t3 - t2));
            timings->frame.push_back(Ms(t3 - t0));
        }
    }

    // Draw calls per frame: one per ring run of a material block, one per own-buffer node.
    int CountDraws(const CPPerspectiveCamera& camera)
    {
        m_tree->SubmitVisible(&camera);
        CPRenderBlock* root = m_render->GetRootBlock();
        for (CPGameObject* object : m_dynamic)
            root->SubmitRenderTree(object);
        root->AddRenderObject(m_particles.get());
        int draws = 0;
        for (CPIVBlock* block : root->GetFrameBlocks()) {
            if (block->GetVertexCount() > 0)
                ++draws;
            for (const auto& node : block->GetDynamicList())
                draws += node->HasOwnBuffers() ? 1 : 0;
        }
        root->Reset();
        return draws;
    }

    double Coverage()
    {
        std::vector<uint32_t> pixels;
        uint32_t width = 0, height = 0;
        if (FAILED(m_render->GetDevice()->ReadBackBuffer(pixels, &width, &height)) || pixels.empty())
            return 0.0;
        size_t lit = 0;
        for (uint32_t p : pixels)
            lit += (p & 0xFFFFFFu) != 0;
        return double(lit) / double(pixels.size());
    }

    CPRender* Render() const { return m_render.get(); }

private:
    CPSmartPtr<CPMaterial> Material(const std::string& texture)
    {
        return m_materials->GetMaterial(20, "simple.fx", {texture});
    }
    CPGameObject* MakeObject(const BenchMesh& mesh, const CPSmartPtr<CPMaterial>& material)
    {
        auto object = std::make_unique<CPGameObject>("bench");
        object->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(object.get());
        node->SetMesh(mesh.vertices, mesh.indices);
        node->SetMaterial(material);
        object->SetRenderNode(node);
        m_objects.push_back(std::move(object));
        return m_objects.back().get();
    }
    void Clear()
    {
        if (m_render && m_render->GetRootBlock())
            m_render->GetRootBlock()->Reset();
        m_tree.reset();
        m_dynamic.clear();
        m_particles.reset();
        m_objects.clear();
    }

    std::vector<std::unique_ptr<CPGameObject>> m_objects;
    std::unique_ptr<CPQuadTree> m_tree;
    std::vector<CPGameObject*> m_dynamic;
    std::unique_ptr<BenchParticles> m_particles;
};

// The device's own cost on the ring's path, without the renderer: lock a
// dynamic pair with discard for the frame's vertices and indices, write
// them, unlock, draw once. Timed until the draw call returns (the upload and
// the draw's checks happen on the CPU there; the triangles are degenerate,
// so what llvmpipe does later is left out).
double DevicePathMs(GfxDevice* device, int triangles, int frames)
{
    // As much as one pair holds.
    triangles = std::min(triangles, 262143 / 3);
    const int vertices = std::min(triangles, 65535);
    const int indices = triangles * 3;
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    const uint32_t usage = GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY;
    if (FAILED(device->CreateVertexBuffer(65536 * sizeof(CPVertex), usage | GFXUSAGE_DONOTCLIP, GFXFVF_SCENEVERTEX,
                                          GFXPOOL_DEFAULT, &vb, nullptr)) ||
        FAILED(device->CreateIndexBuffer(262144 * 2, usage, GFXFMT_INDEX16, GFXPOOL_DEFAULT, &ib, nullptr)))
        return -1.0;
    std::vector<double> times;
    for (int frame = 0; frame < frames + 2; ++frame) {
        const auto t0 = Clock::now();
        void* v = nullptr;
        void* i = nullptr;
        if (FAILED(vb->Lock(0, uint32_t(vertices) * sizeof(CPVertex), &v, GFXLOCK_DISCARD | GFXLOCK_NOSYSLOCK)) ||
            FAILED(ib->Lock(0, uint32_t(indices) * 2, &i, GFXLOCK_DISCARD | GFXLOCK_NOSYSLOCK)))
            break;
        auto* out = static_cast<CPVertex*>(v);
        for (int k = 0; k < vertices; ++k)
            out[k] = CPVertex();
        auto* index = static_cast<uint16_t*>(i);
        for (int k = 0; k < indices; ++k)
            index[k] = uint16_t(k % vertices);
        vb->Unlock();
        ib->Unlock();
        device->BeginScene();
        device->SetFVF(GFXFVF_SCENEVERTEX);
        device->SetStreamSource(0, vb, 0, sizeof(CPVertex));
        device->SetIndices(ib);
        device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 0, uint32_t(vertices), 0, uint32_t(triangles));
        device->EndScene();
        const auto t1 = Clock::now();
        glFinish();
        if (frame >= 2)
            times.push_back(Ms(t1 - t0));
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    return Median(times);
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            o.quick = true;
        else if (a.rfind("--frames=", 0) == 0)
            o.frames = std::atoi(a.c_str() + 9);
        else if (a == "--side=renderer")
            o.bare = false;
        else if (a == "--side=bare")
            o.renderer = false;
        else if (a.rfind("--triangles=", 0) == 0)
            o.sizes = {std::atoi(a.c_str() + 12)};
        else
            std::fprintf(stderr, "render_bench: unknown option %s\n", a.c_str());
    }
    return o;
}

double Min(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

void PrintRow(const char* who, int triangles, const Timings& t, double ratio)
{
    std::printf("| %s | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2fx |\n", who, triangles, Median(t.frame),
                Mean(t.frame), Min(t.frame), Median(t.submit), Median(t.update), Median(t.finish), ratio);
}
}

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    // llvmpipe allocates and frees large vertex buffers in every draw. With
    // glibc's adaptive thresholds whether those come back as fresh mapped
    // pages (page faults, zeroing) depends on what the other side freed
    // before, which moved one side's frame time by up to half. Fixed
    // thresholds keep the blocks in the heap for both sides alike.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    setenv("KOVRANT_HEADLESS", "1", 0);
    GetMessageLog()->SetEchoToStderr(false);
    BenchFolder folder;
    screenWidth = kWidth;
    screenHeight = kHeight;
    fullScreen = 0;
    distance = 1000;
    quadlevels = 2;

    RendererSide renderer;
    if (!renderer.Start()) {
        std::fprintf(stderr, "render_bench: the renderer did not start on the GL device\n");
        return 1;
    }
    std::string error;
    BareGLProgram bare;
    if (!bare.Create(kWidth, kHeight, &error)) {
        std::fprintf(stderr, "render_bench: the bare GL program failed: %s\n", error.c_str());
        return 1;
    }

    CPPerspectiveCamera camera;
    camera.SetLookAt(VECTOR3(0, -170, 150), VECTOR3(0, -10, 0), VECTOR3(0, 0, 1));
    camera.SetFieldOfView(ToRadian(60.0f));
    camera.SetNearPlane(1.0f);
    camera.SetFarPlane(1000.0f);
    camera.BuildFrustum();
    SetCurrentCamera(&camera);

    // The sun and the ambient light, set on the device once (as the sky
    // would each frame).
    GfxLight sun;
    sun.Type = GFXLIGHT_DIRECTIONAL;
    sun.Diffuse = COLORVALUE(0.8f, 0.8f, 0.8f, 0.0f);
    sun.Direction = VECTOR3(0.3f, 0.5f, -1.0f);
    Vec3Normalize(&sun.Direction, &sun.Direction);
    CPRender* render = renderer.Render();
    render->SubmitLight(sun);
    render->ApplyLights();
    render->SetAmbientLight(0xFF404040u, 0.25f, 0.25f, 0.25f);
    BareLighting lighting{sun.Direction, {0.8f, 0.8f, 0.8f}, {0.25f, 0.25f, 0.25f}, 10.0f, 0.9f * float(distance)};

    std::printf("# Renderer against bare OpenGL 3.3, %dx%d, headless GL on %s\n", kWidth, kHeight,
                static_cast<GfxGLDevice*>(render->GetDevice())->GetRendererName().c_str());
    std::printf("# frame = submit + renderer Update + glFinish, in ms; median over all measured frames\n\n");
    std::printf("| side | triangles | frame median | frame mean | frame min | submit | update (CPU) | finish (GPU wait) "
                "| ratio of medians |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");

    std::vector<Result> results;
    for (int size : options.sizes) {
        BenchSceneDesc desc;
        desc.triangles = size;
        const BenchScene scene = MakeBenchScene(desc);
        renderer.Build(scene, camera, size);

        const MATRIX& view = camera.GetView();
        const VECTOR3 right(view.m[0][0], view.m[1][0], view.m[2][0]);
        const VECTOR3 up(view.m[0][1], view.m[1][1], view.m[2][1]);
        std::vector<CPVertex> vertices;
        std::vector<uint32_t> indices;
        BakeScene(scene, right, up, vertices, indices);
        bare.Upload(vertices, indices, Checker(0xFFFFFFFFu), kTextureSize);

        Result result;
        result.triangles = int(indices.size() / 3);
        result.draws = renderer.CountDraws(camera);
        const bool big = size > 50000;
        const int frames = options.frames > 0 ? options.frames : (options.quick ? 10 : (big ? 80 : 200));
        for (int i = 0; i < 3; ++i) {
            renderer.Frame(camera, nullptr);
            bare.Draw(camera.GetView(), camera.GetProjection(), lighting);
            bare.Finish();
        }
        // The sides take turns frame by frame, so a burst of load from other
        // jobs falls on both.
        for (int frame = 0; frame < frames; ++frame) {
            if (options.renderer)
                renderer.Frame(camera, &result.renderer);
            if (!options.bare)
                continue;
            const auto t0 = Clock::now();
            bare.Draw(camera.GetView(), camera.GetProjection(), lighting);
            const auto t1 = Clock::now();
            bare.Finish();
            const auto t2 = Clock::now();
            result.bare.submit.push_back(0.0);
            result.bare.update.push_back(Ms(t1 - t0));
            result.bare.finish.push_back(Ms(t2 - t1));
            result.bare.frame.push_back(Ms(t2 - t0));
        }
        result.rendererCoverage = renderer.Coverage();
        result.bareCoverage = bare.Coverage();
        const double ratio = Median(result.renderer.frame) / std::max(1e-9, Median(result.bare.frame));
        PrintRow("renderer", result.triangles, result.renderer, ratio);
        PrintRow("bare GL", result.triangles, result.bare, 1.0);
        std::fflush(stdout);
        results.push_back(result);
    }

    std::printf("\n| triangles | renderer draw calls | frames measured per side | screen covered (renderer / bare) | "
                "ratio of medians | ratio of minima | goal (median ratio at most 1.3x) |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        const double ratio = Median(r.renderer.frame) / std::max(1e-9, Median(r.bare.frame));
        const double best = Min(r.renderer.frame) / std::max(1e-9, Min(r.bare.frame));
        std::printf("| %d | %d | %zu | %.1f%% / %.1f%% | %.2fx | %.2fx | %s |\n", r.triangles, r.draws,
                    r.renderer.frame.size(), 100.0 * r.rendererCoverage, 100.0 * r.bareCoverage, ratio, best,
                    ratio <= 1.3 ? "met" : "missed");
    }
    std::printf("\n| device path: discard lock, write, unlock, one draw | triangles | ms per frame (CPU) |\n"
                "|---|---|---|\n");
    for (int size : options.sizes)
        std::printf("| ring-sized dynamic pair | %d | %.3f |\n", std::min(size, 262143 / 3),
                    DevicePathMs(render->GetDevice(), size, options.quick ? 5 : 30));
    SetCurrentCamera(nullptr);
    renderer.Stop();
    return 0;
}
