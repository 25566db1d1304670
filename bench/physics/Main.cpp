// physics_bench: our rigid-body engine side by side with Bullet and ODE on
// the same scenes, one thread, only the step call timed.
//
//   physics_bench [--runs=N] [--quick] [--scene=B1|B2|B3]
//
// Each configuration gets a warm-up run, then N measured runs (default 5);
// every figure printed is the median over the runs.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchScene.h"

using namespace bench;

namespace
{
using Clock = std::chrono::steady_clock;

struct Window
{
    double mean = 0, p50 = 0, p99 = 0;
};

Window Summarise(std::vector<double> v)
{
    Window w;
    if (v.empty())
        return w;
    double sum = 0;
    for (double x : v)
        sum += x;
    w.mean = sum / double(v.size());
    std::sort(v.begin(), v.end());
    w.p50 = v[v.size() / 2];
    w.p99 = v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
    return w;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A box whose centre is below the ground has fallen through it.
bool IsLost(const Engine& engine, const Scene& scene, int box)
{
    Vec3 p;
    float axes[3][3];
    engine.Pose(box, p, axes);
    return p.z < scene.mesh.HeightAt(p.x, p.y);
}

// Deepest corner of any box (not lost) below the ground surface.
float MaxPenetration(const Engine& engine, const Scene& scene)
{
    float deepest = 0;
    for (size_t i = 0; i < scene.boxes.size(); ++i)
    {
        Vec3 p;
        float axes[3][3];
        engine.Pose(int(i), p, axes);
        if (p.z < scene.mesh.HeightAt(p.x, p.y))
            continue;
        const Vec3& s = scene.boxes[i].size;
        for (int c = 0; c < 8; ++c)
        {
            const float hx = (c & 4 ? 0.5f : -0.5f) * s.x, hy = (c & 2 ? 0.5f : -0.5f) * s.y,
                        hz = (c & 1 ? 0.5f : -0.5f) * s.z;
            const float x = p.x + axes[0][0] * hx + axes[1][0] * hy + axes[2][0] * hz;
            const float y = p.y + axes[0][1] * hx + axes[1][1] * hy + axes[2][1] * hz;
            const float z = p.z + axes[0][2] * hx + axes[1][2] * hy + axes[2][2] * hz;
            deepest = std::max(deepest, scene.mesh.HeightAt(x, y) - z);
        }
    }
    return deepest;
}

struct RunResult
{
    double createUs = 0, memoryKb = 0;
    Window falling, settled;
    double restFraction = 0, maxPenetration = 0, settledPenetration = 0;
    int lost = 0;
    double restStep = -1;  // first step with every box at rest
    double topDrift = 0, topHeightError = 0;
    bool ok = false;
};

RunResult RunScene(Engine& engine, const Scene& scene)
{
    RunResult r;
    engine.Reset();
    const long long heapBefore = (long long)mallinfo2().uordblks;
    const auto t0 = Clock::now();
    r.ok = engine.Build(scene);
    const auto t1 = Clock::now();
    r.createUs = std::chrono::duration<double, std::micro>(t1 - t0).count();
    r.memoryKb = double((long long)mallinfo2().uordblks - heapBefore) / 1024.0;
    if (!r.ok)
        return r;
    std::vector<double> falling, settled;
    const int n = int(scene.boxes.size());
    for (int step = 0; step < scene.steps; ++step)
    {
        const auto a = Clock::now();
        engine.Step();
        const auto b = Clock::now();
        const double us = std::chrono::duration<double, std::micro>(b - a).count();
        if (step < 300)
            falling.push_back(us);
        if (step >= scene.steps / 2)
            settled.push_back(us);
        if (step % 5 == 0)
        {
            const double depth = MaxPenetration(engine, scene);
            r.maxPenetration = std::max(r.maxPenetration, depth);
            if (step >= scene.steps / 2)
                r.settledPenetration = std::max(r.settledPenetration, depth);
        }
        if (r.restStep < 0)
        {
            bool all = true;
            for (int i = 0; i < n && all; ++i)
                all = engine.IsResting(i);
            if (all)
                r.restStep = step;
        }
    }
    int resting = 0;
    for (int i = 0; i < n; ++i)
    {
        resting += engine.IsResting(i) ? 1 : 0;
        r.lost += IsLost(engine, scene, i) ? 1 : 0;
    }
    r.restFraction = n ? double(resting) / n : 0;
    r.falling = Summarise(falling);
    r.settled = Summarise(settled);
    if (n > 0)
    {
        Vec3 p;
        float axes[3][3];
        engine.Pose(n - 1, p, axes);
        const BoxSetup& top = scene.boxes.back();
        r.topDrift = std::hypot(p.x - top.position.x, p.y - top.position.y);
        r.topHeightError = p.z - (n - 0.5f);
    }
    return r;
}

// Warm-up, then the median of each figure over the runs.
RunResult Measure(Engine& engine, const Scene& scene, int runs)
{
    RunScene(engine, scene);
    std::vector<RunResult> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(RunScene(engine, scene));
    RunResult m = all.front();
    auto med = [&](auto field) {
        std::vector<double> v;
        for (const RunResult& r : all)
            v.push_back(field(r));
        return Median(v);
    };
    m.createUs = med([](const RunResult& r) { return r.createUs; });
    m.memoryKb = med([](const RunResult& r) { return r.memoryKb; });
    m.falling.mean = med([](const RunResult& r) { return r.falling.mean; });
    m.falling.p50 = med([](const RunResult& r) { return r.falling.p50; });
    m.falling.p99 = med([](const RunResult& r) { return r.falling.p99; });
    m.settled.mean = med([](const RunResult& r) { return r.settled.mean; });
    m.settled.p50 = med([](const RunResult& r) { return r.settled.p50; });
    m.settled.p99 = med([](const RunResult& r) { return r.settled.p99; });
    return m;
}

std::vector<std::unique_ptr<Engine>> AllEngines(std::vector<std::string>& missing)
{
    std::vector<std::unique_ptr<Engine>> engines = MakeOurEngines();
    auto add = [&](std::vector<std::unique_ptr<Engine>> more, const char* name) {
        if (more.empty())
            missing.push_back(name);
        for (auto& e : more)
            engines.push_back(std::move(e));
    };
    add(MakeBulletEngines(), "Bullet");
    add(MakeOdeEngines(), "ODE");
    return engines;
}

void PrintBreakdown(const Engine& engine)
{
    std::string stages;
    if (OurStageBreakdown(engine, stages))
        std::printf("|   | stages of the last run, us/step: %s |\n", stages.c_str());
}
}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool quick = false;
    std::string only;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true, runs = 1;
        else if (std::strncmp(argv[i], "--scene=", 8) == 0)
            only = argv[i] + 8;
    }
    std::vector<std::string> missing;
    std::vector<std::unique_ptr<Engine>> engines = AllEngines(missing);

    std::printf("# Physics benchmark\n\n");
    std::printf("one thread of %u hardware threads; step 1/60 s; median of %d runs after a warm-up; only the step "
                "call is timed (us)\n",
                std::thread::hardware_concurrency(), runs);
    for (const std::string& m : missing)
        std::printf("%s: not available (its development package was not found at configure time)\n", m.c_str());
    std::printf("\nCaveats: we make one contact per pair per step, the others manifolds of up to 4; iteration "
                "counts differ in meaning; the sleeping rules differ; our static stage tests every triangle of "
                "the 3x3+ cell block (up to 999) instead of AABB-selected triangles; Bullet runs in single "
                "precision, Debian's ODE in double.\n");

    const Mesh field = MakeHeightfield();
    if (only.empty() || only == "B1")
    {
        std::printf("\n## B1: N boxes 2x4x1 dropped on a %d-triangle heightfield, 1200 steps\n\n",
                    field.TriangleCount());
        std::printf("| engine | N | create us | memory KiB | fall mean / p50 / p99 | settled mean / p50 / p99 | "
                    "settled us per box (growth) | at rest | max penetration impact / settled | fell through |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        std::vector<int> sizes = {16, 64, 256, 480};
        if (quick)
            sizes = {16, 64};
        for (auto& engine : engines)
        {
            double base = 0;
            for (int n : sizes)
            {
                const Scene scene = MakeBoxesOnMesh(n, field);
                const RunResult r = Measure(*engine, scene, runs);
                if (!r.ok)
                {
                    std::printf("| %s | %d | failed to build | | | | | | | |\n", engine->Name().c_str(), n);
                    continue;
                }
                if (n == sizes.front())
                    base = r.settled.p50;
                std::printf("| %s | %d | %.0f | %.0f | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f | %.2f (x%.1f) | "
                            "%.0f%% | %.3f / %.3f | %d |\n",
                            engine->Name().c_str(), n, r.createUs, r.memoryKb, r.falling.mean, r.falling.p50,
                            r.falling.p99, r.settled.mean, r.settled.p50, r.settled.p99, r.settled.p50 / n,
                            base > 0 ? r.settled.p50 / base : 0.0, 100 * r.restFraction, r.maxPenetration,
                            r.settledPenetration, r.lost);
                std::fflush(stdout);
            }
            PrintBreakdown(*engine);
        }
    }
    if (only.empty() || only == "B2")
    {
        std::printf("\n## B2: towers of unit boxes on flat ground, 600 steps (10 s)\n\n");
        std::printf("| engine | N | step mean / p50 / p99 | top drift | top height error | all at rest from step |\n");
        std::printf("|---|---|---|---|---|---|\n");
        for (auto& engine : engines)
            for (int n : {5, 10, 20})
            {
                const Scene scene = MakeTower(n);
                const RunResult r = Measure(*engine, scene, runs);
                std::printf("| %s | %d | %.1f / %.1f / %.1f | %.3f | %+.3f | %s |\n", engine->Name().c_str(), n,
                            r.falling.mean, r.falling.p50, r.falling.p99, r.topDrift, r.topHeightError,
                            r.restStep < 0 ? "never" : std::to_string(int(r.restStep)).c_str());
                std::fflush(stdout);
            }
    }
    if (only.empty() || only == "B3")
    {
        std::printf("\n## B3: the game load (12 chassis with 4 sensor rays each, 50 props) and 10,000 rays\n\n");
        std::printf("| engine | game load step mean / p50 / p99 | settled mean / p50 / p99 | 10,000 rays us | hits |\n");
        std::printf("|---|---|---|---|---|\n");
        const std::vector<RayCast> rays = MakeRays(10000);
        for (auto& engine : engines)
        {
            const Scene scene = MakeGameLoad(field);
            const RunResult r = Measure(*engine, scene, runs);
            std::vector<double> times;
            int hits = 0;
            std::vector<RayHit> out;
            for (int i = 0; i < runs + 1; ++i)
            {
                const auto a = Clock::now();
                hits = engine->CastRays(rays, out);
                const auto b = Clock::now();
                if (i > 0)
                    times.push_back(std::chrono::duration<double, std::micro>(b - a).count());
            }
            std::printf("| %s | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f | %.0f | %d |\n", engine->Name().c_str(),
                        r.falling.mean, r.falling.p50, r.falling.p99, r.settled.mean, r.settled.p50, r.settled.p99,
                        Median(times), hits);
            PrintBreakdown(*engine);
            std::fflush(stdout);
        }
    }
    return 0;
}
