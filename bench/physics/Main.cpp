// physics_bench: our rigid-body engine side by side with Bullet and ODE on
// the same scenes, one thread, only the step call timed.
//
//   physics_bench [--runs=N] [--quick] [--scene=B1|B2|B3|B4|drop|dense|wall|pile|crash|field|rays]
//                 [--engine=NAME] [--boxes=N] [--mesh=S] [--steps=N] [--hash]
//
// --boxes runs B1 for one N, --mesh the dense-mesh and field scenes for one
// triangle size, --steps cuts every scene to its first N steps (for
// profiling).
//
// --engine keeps only the engines whose name starts with NAME ("ours", "Bullet").
//
// --hash runs every chosen scene once with our engines and prints a hash of
// every body's whole state after every step, instead of timing anything: a
// change meant to keep the results bit for bit keeps these lines.
//
// Each configuration gets a warm-up run, then N measured runs (default 5),
// the engines taking turns run by run; every figure printed is the median
// over the runs.
#include "../StepStatistics.h"
#include <malloc.h>
#include <memory>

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
// --steps: every scene runs at most this many steps (0: all of them).
int g_stepLimit = 0;
// --hash: fold every body's state into the run's hash after every step.
bool g_hash = false;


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
    Window falling, settled, whole;
    Window quiet, loud;  // before and after the scene's quiet steps
    Window firstThird, rest;  // the first third of the steps, the others
    double restFraction = 0, maxPenetration = 0, settledPenetration = 0, finalPenetration = 0;
    int lost = 0;
    double restStep = -1;  // first step with every box at rest
    double topDrift = 0, maxDrift = 0, topHeightError = 0;
    bool ok = false;
    bool skipped = false;  // the configuration does not take part in the scene
    uint64_t hash = 0;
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
    std::vector<double> falling, settled, whole, quiet, loud, firstThird, rest;
    const int n = int(scene.boxes.size());
    const int steps = g_stepLimit > 0 ? std::min(g_stepLimit, scene.steps) : scene.steps;
    for (int step = 0; step < steps; ++step)
    {
        for (const DriveSetup& d : scene.drives)
        {
            Vec3 force, torque;
            DriveAt(d, step, force, torque);
            engine.Drive(d.box, force, torque);
        }
        const auto a = Clock::now();
        engine.Step();
        const auto b = Clock::now();
        const double us = std::chrono::duration<double, std::micro>(b - a).count();
        whole.push_back(us);
        (step < scene.quietSteps ? quiet : loud).push_back(us);
        (3 * step < steps ? firstThird : rest).push_back(us);
        if (g_hash)
            r.hash = (r.hash ^ engine.StateHash()) * 1099511628211ull;
        if (step < 300)
            falling.push_back(us);
        if (step >= steps / 2)
            settled.push_back(us);
        if (step % 5 == 0)
        {
            const double depth = MaxPenetration(engine, scene);
            r.maxPenetration = std::max(r.maxPenetration, depth);
            if (step >= steps / 2)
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
        Vec3 p;
        float axes[3][3];
        engine.Pose(i, p, axes);
        r.maxDrift =
            std::max(r.maxDrift, double(std::hypot(p.x - scene.boxes[i].position.x, p.y - scene.boxes[i].position.y)));
    }
    r.finalPenetration = MaxPenetration(engine, scene);
    if (g_hash && engine.StateHash() != 0)
        std::fprintf(stderr, "hash | %s | %zu boxes | %d triangles | %.1f m/s | %.2f | %d steps | %s | %016llx\n",
                     scene.name.c_str(), scene.boxes.size(), scene.mesh.TriangleCount(),
                     scene.boxes.empty() ? 0.0 : double(scene.boxes[0].velocity.z),
                     scene.boxes.empty() ? 0.0 : double(scene.boxes[0].size.z), steps, engine.Name().c_str(),
                     (unsigned long long)r.hash);
    r.restFraction = n ? double(resting) / n : 0;
    r.falling = Summarise(falling);
    r.settled = Summarise(settled);
    r.whole = Summarise(whole);
    r.quiet = Summarise(quiet);
    r.loud = Summarise(loud);
    r.firstThird = Summarise(firstThird);
    r.rest = Summarise(rest);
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

// The median of each figure over the runs.
RunResult MedianOf(const std::vector<RunResult>& all)
{
    RunResult m = all.front();
    auto med = [&](auto field) {
        std::vector<double> v;
        for (const RunResult& r : all)
            v.push_back(field(r));
        return Median(v);
    };
    m.createUs = med([](const RunResult& r) { return r.createUs; });
    m.memoryKb = med([](const RunResult& r) { return r.memoryKb; });
    auto window = [&](Window RunResult::*w) {
        Window out;
        out.mean = med([w](const RunResult& r) { return (r.*w).mean; });
        out.p50 = med([w](const RunResult& r) { return (r.*w).p50; });
        out.p99 = med([w](const RunResult& r) { return (r.*w).p99; });
        return out;
    };
    m.falling = window(&RunResult::falling);
    m.settled = window(&RunResult::settled);
    m.whole = window(&RunResult::whole);
    m.quiet = window(&RunResult::quiet);
    m.loud = window(&RunResult::loud);
    m.firstThird = window(&RunResult::firstThird);
    m.rest = window(&RunResult::rest);
    return m;
}

// Every engine on the scene side by side: a warm-up of each, then the runs
// taken in turns (one run of each engine, then the next round), so that a
// change in the machine's load while the benchmark runs falls on all the
// engines alike; per engine the median of each figure.
std::vector<RunResult> MeasureAll(const std::vector<std::unique_ptr<Engine>>& engines, const Scene& scene, int runs)
{
    std::vector<std::vector<RunResult>> all(engines.size());
    for (const auto& engine : engines)
        if (engine->Runs(scene))
            RunScene(*engine, scene);
    for (int i = 0; i < runs; ++i)
        for (size_t e = 0; e < engines.size(); ++e)
            if (engines[e]->Runs(scene))
                all[e].push_back(RunScene(*engines[e], scene));
    std::vector<RunResult> medians;
    for (const std::vector<RunResult>& runsOfOne : all)
    {
        if (runsOfOne.empty())
        {
            RunResult skipped;
            skipped.skipped = true;
            medians.push_back(skipped);
            continue;
        }
        medians.push_back(MedianOf(runsOfOne));
    }
    return medians;
}

// MeasureAll for each scene of a set of sizes: results[scene][engine].
std::vector<std::vector<RunResult>> MeasureEach(const std::vector<std::unique_ptr<Engine>>& engines,
                                                const std::vector<Scene>& scenes, int runs)
{
    std::vector<std::vector<RunResult>> results;
    for (const Scene& scene : scenes)
        results.push_back(MeasureAll(engines, scene, runs));
    return results;
}

// The per-stage times of a separate, untimed run with the engine's stage
// profiler on; empty for engines without one.
std::string ProfiledStages(Engine& engine, const Scene& scene)
{
    std::string stages;
    engine.SetProfiling(true);
    RunScene(engine, scene);
    if (!engine.StageBreakdown(stages))
        stages.clear();
    engine.SetProfiling(false);
    return stages;
}

void PrintStages(const std::string& stages)
{
    if (!stages.empty())
        std::printf("|   | stages of a separate profiled run, us/step: %s |\n", stages.c_str());
}

bool IsOurs(const Engine& e) { return e.Name().rfind("ours", 0) == 0; }
bool IsOurGrid(const Engine& e) { return e.Name() == "ours (level grid)"; }

// What the goal lines compare: one figure per engine configuration.
struct Figure
{
    std::string engine;
    double value = 0;
};

// Ours against the fastest configuration whose name starts with `prefix`
// (and, when `only` is given, holds it too).
double WorstRatio(double ours, const std::vector<Figure>& others, const char* prefix, std::string& against,
                  const char* only = nullptr)
{
    double worst = 0;
    for (const Figure& f : others)
        if (f.engine.rfind(prefix, 0) == 0 && (!only || f.engine.find(only) != std::string::npos) && f.value > 0 &&
            ours / f.value > worst)
        {
            worst = ours / f.value;
            against = f.engine;
        }
    return worst;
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

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool quick = false;
    std::string only, engineFilter;
    int onlyBoxes = 0;
    float onlyMesh = 0.0f;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true, runs = 1;
        else if (std::strncmp(argv[i], "--scene=", 8) == 0)
            only = argv[i] + 8;
        else if (std::strncmp(argv[i], "--engine=", 9) == 0)
            engineFilter = argv[i] + 9;
        else if (std::strncmp(argv[i], "--boxes=", 8) == 0)
            onlyBoxes = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--steps=", 8) == 0)
            g_stepLimit = std::max(0, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--mesh=", 7) == 0)
            onlyMesh = float(std::atof(argv[i] + 7));
        else if (std::strcmp(argv[i], "--hash") == 0)
            g_hash = true;
    }
    if (g_hash)
        runs = 1;
    auto wanted = [&](const char* scene) { return only.empty() || only == scene; };
    std::vector<std::string> missing;
    std::vector<std::unique_ptr<Engine>> engines = AllEngines(missing);
    // --engine=ours keeps the engines whose name starts so.
    if (!engineFilter.empty())
        engines.erase(std::remove_if(engines.begin(), engines.end(),
                                     [&](const auto& e) { return e->Name().rfind(engineFilter, 0) != 0; }),
                      engines.end());

    std::printf("# Physics benchmark\n\n");
    std::printf(
        "one thread of %u hardware threads; step 1/60 s; median of %d runs after a warm-up; only the step "
        "call is timed (us), with our stage profiler off\n",
        std::thread::hardware_concurrency(), runs);
    for (const std::string& m : missing)
        std::printf("%s: not available (its development package was not found at configure time)\n", m.c_str());
    std::printf(
        "\nCaveats: we make one contact per pair per step (a box that arrives fast or sinks half its thickness "
        "into the road gets up to three more corners against it), the others manifolds of up to 4; iteration "
        "counts differ in meaning; the sleeping rules differ; Bullet runs in single precision, Debian's ODE in "
        "double.\n");

    const Mesh field = MakeHeightfield();
    std::vector<int> sizes = {16, 64, 256, 480};
    if (quick)
        sizes = {16, 64};
    if (onlyBoxes > 0)
        sizes = {onlyBoxes};
    // Goal figures, per engine configuration.
    std::vector<Figure> b4Mean, b4P99, rayTimes;
    int rayAnswersDiffering = -1;
    std::vector<std::vector<Figure>> b1Fall(sizes.size()), b1Settled(sizes.size());
    std::vector<std::string> dropLines;
    int ourDropLost = -1;
    // The dense-mesh, wall and pile scenes: mean step per engine, and what
    // ours lost, per scene label.
    struct SceneGoal
    {
        std::string label;
        std::vector<Figure> mean;
        int ourLost = -1;
        // Its goal was set against Bullet with continuous collision: that
        // line is printed too.
        bool againstContinuous = false;
    };
    std::vector<SceneGoal> sceneGoals;
    auto goalFor = [&](const std::string& label) -> SceneGoal& {
        for (SceneGoal& g : sceneGoals)
            if (g.label == label)
                return g;
        const bool earlier = label.rfind("dense", 0) == 0 || label == "wall" || label == "pile";
        sceneGoals.push_back({label, {}, -1, earlier});
        return sceneGoals.back();
    };
    auto record = [&](const std::string& label, const Engine& engine, const RunResult& r) {
        SceneGoal& g = goalFor(label);
        g.mean.push_back({engine.Name(), r.whole.mean});
        if (IsOurGrid(engine))
            g.ourLost = r.lost;
    };

    if (wanted("B1"))
    {
        std::printf("\n## B1: N boxes 2x4x1 dropped on a %d-triangle heightfield, 1200 steps\n\n",
                    field.TriangleCount());
        std::printf("| engine | N | create us | memory KiB | fall mean / p50 / p99 | settled mean / p50 / p99 | "
                    "settled us per box (growth) | at rest | max penetration impact / settled | fell through |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        std::vector<std::vector<RunResult>> results;
        for (int n : sizes)
            results.push_back(MeasureAll(engines, MakeBoxesOnMesh(n, field), runs));
        for (size_t e = 0; e < engines.size(); ++e)
        {
            auto& engine = engines[e];
            double base = 0;
            for (size_t k = 0; k < sizes.size(); ++k)
            {
                const int n = sizes[k];
                const RunResult& r = results[k][e];
                if (r.skipped)
                    continue;
                if (!r.ok)
                {
                    std::printf("| %s | %d | failed to build | | | | | | | |\n", engine->Name().c_str(), n);
                    continue;
                }
                if (k == 0)
                    base = r.settled.p50;
                b1Fall[k].push_back({engine->Name(), r.falling.mean});
                b1Settled[k].push_back({engine->Name(), r.settled.mean});
                std::printf("| %s | %d | %.0f | %.0f | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f | %.2f (x%.1f) | "
                            "%.0f%% | %.3f / %.3f | %d |\n",
                            engine->Name().c_str(), n, r.createUs, r.memoryKb, r.falling.mean, r.falling.p50,
                            r.falling.p99, r.settled.mean, r.settled.p50, r.settled.p99, r.settled.p50 / n,
                            base > 0 ? r.settled.p50 / base : 0.0, 100 * r.restFraction, r.maxPenetration,
                            r.settledPenetration, r.lost);
                std::fflush(stdout);
            }
            if (IsOurs(*engine))
                PrintStages(ProfiledStages(*engine, MakeBoxesOnMesh(sizes.back(), field)));
        }
    }
    if (wanted("B2"))
    {
        std::printf("\n## B2: towers of unit boxes on flat ground, 1200 steps (20 s)\n\n");
        std::printf(
            "| engine | N | step mean / p50 / p99 | top drift | largest drift | top height error | all at rest "
            "from step |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        const int heights[] = {5, 10, 20};
        std::vector<std::vector<RunResult>> results;
        for (int n : heights)
            results.push_back(MeasureAll(engines, MakeTower(n), runs));
        for (size_t e = 0; e < engines.size(); ++e)
            for (size_t k = 0; k < std::size(heights); ++k)
            {
                auto& engine = engines[e];
                const int n = heights[k];
                const RunResult& r = results[k][e];
                if (r.skipped)
                    continue;
                std::printf("| %s | %d | %.1f / %.1f / %.1f | %.3f | %.3f | %+.3f | %s |\n", engine->Name().c_str(), n,
                            r.whole.mean, r.whole.p50, r.whole.p99, r.topDrift, r.maxDrift, r.topHeightError,
                            r.restStep < 0 ? "never" : std::to_string(int(r.restStep)).c_str());
                std::fflush(stdout);
            }
    }
    if (wanted("B3"))
    {
        std::printf("\n## B3: the game load (12 chassis with 4 sensor rays each, 50 props), 1200 steps\n\n");
        std::printf("| engine | game load step mean / p50 / p99 | settled mean / p50 / p99 |\n");
        std::printf("|---|---|---|\n");
        const Scene scene = MakeGameLoad(field);
        const std::vector<RunResult> results = MeasureAll(engines, scene, runs);
        for (size_t e = 0; e < engines.size(); ++e)
        {
            auto& engine = engines[e];
            const RunResult& r = results[e];
            if (r.skipped)
                continue;
            std::printf("| %s | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f |\n", engine->Name().c_str(), r.falling.mean,
                        r.falling.p50, r.falling.p99, r.settled.mean, r.settled.p50, r.settled.p99);
            if (IsOurs(*engine))
                PrintStages(ProfiledStages(*engine, scene));
            std::fflush(stdout);
        }
    }
    if (wanted("B4"))
    {
        std::printf(
            "\n## B4: the game load driven: the 12 chassis pushed along their length (8 N, reversing every "
            "2 s) and turned (3 N m, reversing every 1.5 s) every step, 1200 steps\n\n");
        std::printf(
            "| engine | step mean / p50 / p99 | first 5 s mean / p99 | last 10 s mean / p99 | chassis awake at "
            "the end | lost |\n");
        std::printf("|---|---|---|---|---|---|\n");
        const Scene scene = MakeDrivenGameLoad(field);
        const std::vector<RunResult> results = MeasureAll(engines, scene, runs);
        for (size_t e = 0; e < engines.size(); ++e)
        {
            auto& engine = engines[e];
            const RunResult& r = results[e];
            if (r.skipped)
                continue;
            b4Mean.push_back({engine->Name(), r.whole.mean});
            b4P99.push_back({engine->Name(), r.whole.p99});
            int awake = 0;
            for (int c = 0; c < 12; ++c)
                awake += engine->IsResting(c) ? 0 : 1;
            std::printf("| %s | %.1f / %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %d | %d |\n", engine->Name().c_str(),
                        r.whole.mean, r.whole.p50, r.whole.p99, r.falling.mean, r.falling.p99, r.settled.mean,
                        r.settled.p99, awake, r.lost);
            if (IsOurs(*engine))
                PrintStages(ProfiledStages(*engine, scene));
            std::fflush(stdout);
        }
    }
    if (wanted("drop"))
    {
        const float speeds[] = {10, 20, 30, 40};
        const float thicknesses[] = {1.0f, 0.3f};
        std::printf(
            "\n## Drop table: 30 tilted plates 2 x 4 x thickness arriving at the field at a speed; bodies "
            "whose centre is below the surface after 3 s (deepest corner below the surface then, m)\n\n");
        std::printf("| engine |");
        for (float t : thicknesses)
            for (float v : speeds)
                std::printf(" %.1f m, %.0f m/s |", t, v);
        std::printf("\n|---|");
        for (size_t i = 0; i < std::size(speeds) * std::size(thicknesses); ++i)
            std::printf("---|");
        std::printf("\n");
        for (auto& engine : engines)
        {
            std::printf("| %s |", engine->Name().c_str());
            int total = 0;
            for (float t : thicknesses)
                for (float v : speeds)
                {
                    const RunResult r = RunScene(*engine, MakeDrop(v, t, field));
                    total += r.lost;
                    std::printf(" %d (%.2f) |", r.lost, r.finalPenetration);
                    std::fflush(stdout);
                }
            std::printf("\n");
            if (IsOurGrid(*engine))
                ourDropLost = total;
        }
    }

    if (wanted("dense"))
    {
        std::vector<float> sizes = {2.0f, 1.0f, 0.5f, 0.25f};
        if (onlyMesh > 0.0f)
            sizes = {onlyMesh};
        std::printf(
            "\n## Dense meshes: 200 boxes 2 x 4 x 1 dropped from 1-5 m onto a 76 x 76 bumpy field of square quads "
            "of side s (two triangles each), 600 steps\n\n");
        std::printf(
            "| engine | s | triangles | create us | step mean / p50 / p99 | landing (steps 0-299) mean / p99 | "
            "settled (300-599) mean | at rest | lost | max penetration |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        std::vector<Scene> scenes;
        for (float size : sizes)
            scenes.push_back(MakeDenseDrop(MakeBumpyField(size)));
        const std::vector<std::vector<RunResult>> results = MeasureEach(engines, scenes, runs);
        for (size_t e = 0; e < engines.size(); ++e)
        {
            auto& engine = engines[e];
            for (size_t k = 0; k < scenes.size(); ++k)
            {
                const Scene& scene = scenes[k];
                const RunResult& r = results[k][e];
                if (r.skipped)
                    continue;
                char label[64];
                std::snprintf(label, sizeof(label), "dense mesh %.2f m", sizes[k]);
                if (!r.ok)
                {
                    std::printf("| %s | %.2f | failed to build | | | | | | | |\n", engine->Name().c_str(), sizes[k]);
                    continue;
                }
                record(label, *engine, r);
                std::printf("| %s | %.2f | %d | %.0f | %.1f / %.1f / %.1f | %.1f / %.1f | %.1f | %.0f%% | %d | %.3f |\n",
                            engine->Name().c_str(), sizes[k], scene.mesh.TriangleCount(), r.createUs, r.whole.mean,
                            r.whole.p50, r.whole.p99, r.falling.mean, r.falling.p99, r.settled.mean,
                            100 * r.restFraction, r.lost, r.maxPenetration);
                std::fflush(stdout);
            }
            if (IsOurs(*engine))
                PrintStages(ProfiledStages(*engine, scenes.back()));
        }
    }
    // A run-up and an impact into a wall of boxes: the wall and the crash.
    auto runImpactScene = [&](const char* key, const char* heading, const char* impactColumn, const Scene& scene) {
        std::printf("\n## %s\n\n", heading);
        std::printf("| engine | step mean / p50 / p99 | run-up (steps 0-59) mean / p99 | %s mean / p99 | at rest at "
                    "the end | lost |\n",
                    impactColumn);
        std::printf("|---|---|---|---|---|---|\n");
        const std::vector<RunResult> results = MeasureAll(engines, scene, runs);
        for (size_t e = 0; e < engines.size(); ++e)
        {
            auto& engine = engines[e];
            const RunResult& r = results[e];
            if (r.skipped)
                continue;
            record(key, *engine, r);
            std::printf("| %s | %.1f / %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %.0f%% | %d |\n",
                        engine->Name().c_str(), r.whole.mean, r.whole.p50, r.whole.p99, r.quiet.mean, r.quiet.p99,
                        r.loud.mean, r.loud.p99, 100 * r.restFraction, r.lost);
            if (IsOurs(*engine))
                PrintStages(ProfiledStages(*engine, scene));
            std::fflush(stdout);
        }
    };
    if (wanted("wall"))
        runImpactScene("wall",
                       "Wall: 12 cars (2 x 4 x 1, mass 4) at 40 m/s into a wall of 120 touching unit boxes (40 long, "
                       "3 high) on a road tilted across by 5 degrees, 600 steps",
                       "impact and after (60-599)", MakeWallRun());
    if (wanted("pile"))
    {
        std::printf(
            "\n## Pile: 100 unit boxes dropped in four layers of 5 x 5 (1.5 m apart, 1.6 m between layers, every "
            "other layer shifted by half a spacing, turned a little) onto flat ground, 1200 steps\n\n");
        std::printf(
            "| engine | step mean / p50 / p99 | falling (steps 0-299) mean / p99 | settled (600-1199) mean / p99 | "
            "all at rest from step | at rest at the end | lost |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        const Scene scene = MakePile();
        const std::vector<RunResult> results = MeasureAll(engines, scene, runs);
        for (size_t e = 0; e < engines.size(); ++e)
        {
            auto& engine = engines[e];
            const RunResult& r = results[e];
            if (r.skipped)
                continue;
            record("pile", *engine, r);
            std::printf("| %s | %.1f / %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %s | %.0f%% | %d |\n",
                        engine->Name().c_str(), r.whole.mean, r.whole.p50, r.whole.p99, r.falling.mean,
                        r.falling.p99, r.settled.mean, r.settled.p99,
                        r.restStep < 0 ? "never" : std::to_string(int(r.restStep)).c_str(), 100 * r.restFraction,
                        r.lost);
            if (IsOurs(*engine))
                PrintStages(ProfiledStages(*engine, scene));
            std::fflush(stdout);
        }
    }

    if (wanted("crash"))
        runImpactScene("crash",
                       "Crash: 12 chassis (2 x 4 x 1, mass 4, 4 sensor rays each) at 40 m/s up a road climbing at 5 "
                       "degrees into a wall of 120 touching unit boxes (40 across, 3 high), 360 steps",
                       "impact and after (60-359)", MakeCrash());
    if (wanted("field"))
    {
        std::vector<float> sizes = {0.5f, 0.25f};
        if (onlyMesh > 0.0f)
            sizes = {onlyMesh};
        std::printf(
            "\n## Field: 200 boxes 2 x 4 x 1 dropped from 1-4 m onto a 64 x 64 bumpy field of square quads of side "
            "s (two triangles each), 360 steps\n\n");
        std::printf(
            "| engine | s | triangles | step mean / p50 / p99 | landing (steps 0-119) mean / p99 | after (120-359) "
            "mean / p99 | at rest | lost | max penetration |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
        std::vector<Scene> scenes;
        for (float size : sizes)
            scenes.push_back(MakeFieldDrop64(MakeBumpyField64(size)));
        const std::vector<std::vector<RunResult>> results = MeasureEach(engines, scenes, runs);
        for (size_t e = 0; e < engines.size(); ++e)
        {
            auto& engine = engines[e];
            for (size_t k = 0; k < scenes.size(); ++k)
            {
                const RunResult& r = results[k][e];
                if (r.skipped)
                    continue;
                char label[64];
                std::snprintf(label, sizeof(label), "field %.2f m", sizes[k]);
                record(label, *engine, r);
                std::printf("| %s | %.2f | %d | %.1f / %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %.0f%% | %d | %.3f |\n",
                            engine->Name().c_str(), sizes[k], scenes[k].mesh.TriangleCount(), r.whole.mean,
                            r.whole.p50, r.whole.p99, r.firstThird.mean, r.firstThird.p99, r.rest.mean, r.rest.p99,
                            100 * r.restFraction, r.lost, r.maxPenetration);
                std::fflush(stdout);
            }
            if (IsOurs(*engine))
                PrintStages(ProfiledStages(*engine, scenes.back()));
        }
    }
    if (wanted("rays"))
    {
        std::printf(
            "\n## Rays: 10,000 loose rays of 6 m against B1's field, over the game load (B3's world after 60 "
            "steps)\n\n");
        std::printf("| engine | 10,000 rays us | us per ray | hits | answers unlike ours | largest fraction gap |\n");
        std::printf("|---|---|---|---|---|---|\n");
        const std::vector<RayCast> rays = MakeRays(10000);
        Scene scene = MakeGameLoad(field);
        scene.steps = 60;
        std::vector<std::vector<double>> times(engines.size());
        std::vector<std::vector<RayHit>> answers(engines.size());
        std::vector<int> hits(engines.size(), 0);
        std::vector<char> cast(engines.size(), 0);
        for (size_t e = 0; e < engines.size(); ++e)
            cast[e] = engines[e]->Runs(scene) ? 1 : 0;
        // Every engine keeps the world of its last run while the rays are
        // cast, so each is built once; the warm-up cast gives the answers.
        for (size_t e = 0; e < engines.size(); ++e)
        {
            if (!cast[e])
                continue;
            RunScene(*engines[e], scene);
            hits[e] = engines[e]->CastRays(rays, answers[e]);
        }
        // One engine after the other, round by round, as in the scenes.
        for (int i = 0; i < runs; ++i)
            for (size_t e = 0; e < engines.size(); ++e)
            {
                if (!cast[e])
                    continue;
                std::vector<RayHit> out;
                const auto a = Clock::now();
                engines[e]->CastRays(rays, out);
                const auto b = Clock::now();
                times[e].push_back(std::chrono::duration<double, std::micro>(b - a).count());
            }
        size_t reference = 0;
        for (size_t e = 0; e < engines.size(); ++e)
            if (IsOurGrid(*engines[e]))
                reference = e;
        for (size_t e = 0; e < engines.size(); ++e)
        {
            if (!cast[e])
                continue;
            int unlike = 0;
            double gap = 0;
            for (size_t i = 0; i < rays.size(); ++i)
            {
                const RayHit &a = answers[e][i], &b = answers[reference][i];
                if (a.hit != b.hit)
                    ++unlike;
                else if (a.hit)
                    gap = std::max(gap, double(std::fabs(a.fraction - b.fraction)));
            }
            if (e != reference && !IsOurs(*engines[e]))
                rayAnswersDiffering = std::max(rayAnswersDiffering, unlike);
            if (g_hash && IsOurs(*engines[e]))
            {
                uint64_t h = 1469598103934665603ull;
                for (const RayHit& a : answers[e])
                {
                    uint32_t bits = 0;
                    std::memcpy(&bits, &a.fraction, sizeof(bits));
                    h = (h ^ (a.hit ? 1u : 0u)) * 1099511628211ull;
                    h = (h ^ bits) * 1099511628211ull;
                }
                std::fprintf(stderr, "hash | rays | %zu rays | %s | %016llx\n", rays.size(), engines[e]->Name().c_str(),
                             (unsigned long long)h);
            }
            const double us = Median(times[e]);
            rayTimes.push_back({engines[e]->Name(), us});
            std::printf("| %s | %.0f | %.3f | %d | %d | %.5f |\n", engines[e]->Name().c_str(), us,
                        us / double(rays.size()), hits[e], unlike, gap);
            std::fflush(stdout);
        }
    }

    // The goals, from the figures of this run.
    std::printf("\n## Goals, from this run (ours on the level grid)\n\n");
    auto ours = [](const std::vector<Figure>& v) {
        for (const Figure& f : v)
            if (f.engine == "ours (level grid)")
                return f.value;
        return 0.0;
    };
    auto line = [](const char* what, double ratio, const std::string& against, double limit) {
        std::printf("- %s: %.2f times %s (goal at most %.2f): %s\n", what, ratio, against.c_str(), limit,
                    ratio > 0 && ratio <= limit ? "met" : "missed");
    };
    if (!b4Mean.empty())
    {
        std::string against;
        line("B4 mean step against the fastest Bullet configuration",
             WorstRatio(ours(b4Mean), b4Mean, "Bullet", against), against, 0.5);
        line("B4 mean step against the fastest ODE configuration", WorstRatio(ours(b4Mean), b4Mean, "ODE", against),
             against, 0.5);
        line("B4 p99 step against the fastest Bullet configuration", WorstRatio(ours(b4P99), b4P99, "Bullet", against),
             against, 1.0);
    }
    if (!rayTimes.empty())
    {
        std::string against;
        line("10,000 rays against the fastest Bullet configuration",
             WorstRatio(ours(rayTimes), rayTimes, "Bullet", against), against, 0.5);
        line("10,000 rays against the fastest ODE configuration", WorstRatio(ours(rayTimes), rayTimes, "ODE", against),
             against, 0.5);
        if (rayAnswersDiffering >= 0)
            std::printf("- 10,000 rays, answers (hit or miss) unlike the other engines': %d (goal 0): %s\n",
                        rayAnswersDiffering, rayAnswersDiffering == 0 ? "met" : "missed");
    }
    for (size_t k = 0; k < sizes.size() && !b1Fall[k].empty(); ++k)
    {
        std::string against;
        const std::string n = std::to_string(sizes[k]);
        for (const char* other : {"Bullet", "ODE"})
        {
            line(("B1 N=" + n + " landing mean against " + other).c_str(),
                 WorstRatio(ours(b1Fall[k]), b1Fall[k], other, against), against, 1.0);
            line(("B1 N=" + n + " settled mean against " + other).c_str(),
                 WorstRatio(ours(b1Settled[k]), b1Settled[k], other, against), against, 1.0);
        }
    }
    if (ourDropLost >= 0)
        std::printf("- drop table, bodies lost by ours: %d (goal 0): %s\n", ourDropLost,
                    ourDropLost == 0 ? "met" : "missed");
    for (const SceneGoal& g : sceneGoals)
    {
        std::string against;
        if (g.againstContinuous)
            line((g.label + " mean step against Bullet with continuous collision").c_str(),
                 WorstRatio(ours(g.mean), g.mean, "Bullet", against, "CCD"), against, 0.5);
        line((g.label + " mean step against every Bullet configuration").c_str(),
             WorstRatio(ours(g.mean), g.mean, "Bullet", against), against, 0.5);
        line((g.label + " mean step against ODE").c_str(), WorstRatio(ours(g.mean), g.mean, "ODE", against), against,
             0.5);
        if (g.ourLost >= 0)
            std::printf("- %s, bodies lost by ours: %d (goal 0): %s\n", g.label.c_str(), g.ourLost,
                        g.ourLost == 0 ? "met" : "missed");
    }
    return 0;
}
