// One frame of the particle templates with 1,000, 10,000 and 50,000 live
// particles: the update (motion, growth, ageing) and the fill (the
// vertices and indices a render block asks for), each alone and together.
// The particles are spread over four templates of the demo's kinds:
// keyed camera-facing smoke, fading dust, sparks drawn as streaks and an
// atlas-animated fire, each written into its own buffer as a ring pair
// would take it. Every operator new of the program is counted, so the
// allocations per frame are reported beside the times.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "render/Camera.h"
#include "scene/ParticleObject.h"
#include "scene/ParticlesManager.h"

#include "../CountedAllocations.h"

namespace
{
constexpr float kFrameTime = 1.0f / 60.0f;

const char* const kTemplates = "smoke smoke.tga particle.fx 1 1 1 0 80 0:0.5:0.5:0.5:0.4,0.6:0.5:0.5:0.5:1.2,"
                               "0:0.4:0.4:0.4:2.2\n"
                               "dust dust.tga particle.fx 1 1 1 0 80\n"
                               "sparks spark.tga light_nofog.fx 1 1 1 0 81\n"
                               "fire fire.tga light_nofog.fx 2 2 4 0 81\n";
const char* const kNames[] = {"smoke", "dust", "sparks", "fire"};

// A started manager holding count live particles that outlive the run, a
// camera looking at them, and one buffer pair's room per template.
struct Scene {
    explicit Scene(int count)
    {
        GetMessageLog()->SetEchoToStderr(false);
        manager.LoadTemplates(kTemplates, std::char_traits<char>::length(kTemplates), "particles.dat", false);
        manager.IPTask::Start();
        for (int i = 0; i < count; ++i) {
            ParticleSpawnInfo r;
            r.templateName = kNames[i % 4];
            r.position = VECTOR3(float(i % 100) * 0.3f, float(i / 100 % 100) * 0.3f, float(i / 10000));
            r.velocity = VECTOR3(0.3f + float(i % 7) * 0.1f, 0.2f, 1.0f + float(i % 5) * 0.2f);
            r.acceleration = VECTOR3(0.0f, 0.0f, -0.5f);
            r.size = 0.3f;
            r.growth = 0.1f;
            r.lifetime = 1e9f;
            r.fade = 1;
            r.alignToMotion = i % 4 == 2 ? 1 : 0;
            manager.SpawnParticleSystem(r);
        }
        camera.SetLookAt(VECTOR3(15, -30, 20), VECTOR3(15, 15, 0), VECTOR3(0, 0, 1));
        camera.MarkProjectionDirty();
        camera.BuildFrustum();
        SetCurrentCamera(&camera);
        g_DeltaTime = kFrameTime;
        vertices.resize(65535);
        indices.resize(65535 / 4 * 6);
        // Once through, so every template's storage has its working size.
        Update();
        Fill();
    }
    ~Scene() { SetCurrentCamera(nullptr); }

    void Update() { manager.Step(kFrameTime, nullptr); }
    void Fill()
    {
        for (CPParticleObject* object : manager.GetLiveTemplates()) {
            // As a render block does: the counts first, then the write.
            const int32_t vertexCount = object->GetVertexCount();
            const int32_t indexCount = object->GetIndexCount();
            if (size_t(vertexCount) > vertices.size() || size_t(indexCount) > indices.size())
                std::abort();
            object->WriteVertices(vertices.data(), indices.data(), 0, false);
            benchmark::DoNotOptimize(vertices.data());
        }
        benchmark::ClobberMemory();
    }

    CPParticlesManager manager;
    CPPerspectiveCamera camera;
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
};

enum class Work { Update, Fill, Both };

void Frame(benchmark::State& state, Work work)
{
    const int count = int(state.range(0));
    Scene scene(count);
    // Only what the particle code allocates inside the frame is counted.
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = g_allocations.load(std::memory_order_relaxed);
        if (work != Work::Fill)
            scene.Update();
        if (work != Work::Update)
            scene.Fill();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    const double frames = double(state.iterations());
    state.counters["us_per_frame"] =
        benchmark::Counter(frames * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_particle"] =
        benchmark::Counter(frames * count * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / frames;
    state.counters["live"] = double(count);
}

void UpdateAndFill(benchmark::State& state) { Frame(state, Work::Both); }
void UpdateOnly(benchmark::State& state) { Frame(state, Work::Update); }
void FillOnly(benchmark::State& state) { Frame(state, Work::Fill); }

} // namespace

BENCHMARK(UpdateAndFill)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateOnly)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillOnly)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
