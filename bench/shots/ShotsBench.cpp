// 200 live shots in a race, one frame: every shot stepped (its segment
// tested against the twelve participants, the level's spatial tree of 200
// trees and the road's level grid), the spent ones back in their pools and
// as many fired again from them, the rest handed to the renderer's root
// block, whose ring then takes their vertices (the headless renderer). The
// shots are 150 tracers and 50 rockets that fly over the ring 3 units above
// the road, so they pass the cars and the trees without hitting them; each
// lives about two seconds, so a few are fired every frame and the rockets
// explode (their bursts throw no particles: the particle task is not
// running). "Stepping alone" is the same frame without the drawing. Every
// operator new of the program is counted, so the allocations per frame are
// reported beside the times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../BenchGameFolder.h"
#include "../BenchRenderer.h"
#include "../BenchRingLevel.h"
#include "../CountedAllocations.h"
#include "core/GlobalTimer.h"
#include "core/MMObject.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "render/RenderBlock.h"
#include "scene/AnimationManager.h"
#include "scene/ParticlesManager.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"
#include "scene/RenderObjectManager.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"
#include "vehicles/ShotManager.h"


namespace
{
constexpr float kRadius = 300.0f;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLiveShots = 200;
constexpr int kFrames = 20000;

using namespace bench_ring;

// A streak of three crossed quads along -y, as the demo's tracers are.
MeshNode Streak(const std::string& name, float length)
{
    MeshNode node;
    node.name = name;
    const float h = 0.06f;
    const VECTOR3 sides[3][2] = {{{-h, 0, 0}, {h, 0, 0}}, {{0, 0, -h}, {0, 0, h}}, {{-h, 0, -h}, {h, 0, h}}};
    for (const auto& side : sides) {
        const uint16_t base = uint16_t(node.vertices.size());
        for (const VECTOR3& corner : {side[0], side[1], side[1] + VECTOR3(0, length, 0), side[0] + VECTOR3(0, length, 0)}) {
            CPVertex v;
            v.x = corner.x, v.y = corner.y, v.z = corner.z;
            v.nz = 1.0f;
            v.diffuse = 0xffffffff;
            node.vertices.push_back(v);
        }
        node.indices.insert(node.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                                 uint16_t(base + 2), uint16_t(base + 3)});
    }
    return node;
}

class ShotScene : public BenchRenderer
{
public:
    ShotScene() : m_folder("kovrant_shots_bench", {"error.fx", "simple.fx"}) {}

    bool Make()
    {
        GetMessageLog()->SetEchoToStderr(false);
        m_settings = std::make_unique<CPSettings>();
        if (!Start(640, 480))
            return false;
        m_engine.Make();
        InstallPhysicsBinding();
        m_physics = std::make_unique<CPPhysics>();
        SetParticipantFactory(&m_factory);
        WriteModels();
        WriteLevel();
        m_engine.gameData->SetPlayerName("zil_130_");
        m_level = InitLevel("level1", false, false);
        if (!m_level->IsLoaded())
            return false;
        BuildRoad();
        m_shots = std::make_unique<CPShotManager>();
        const std::string shots = "tracer;bullet;120;240;1;hit;tracer.rdf;none\n"
                                  "rocket;rocket;60;120;1;boom;rocket.rdf;none\n"
                                  "hit;burst;sparks;6;0.3;0;none\n"
                                  "boom;burst;sparks;8;2;10;none\n";
        m_shots->LoadPrototypes(shots.data(), shots.size(), "shots.txt");
        g_DeltaTime = kFrame;
        // Two seconds of frames, so the pools and lists have their working sizes.
        for (int i = 0; i < 150; ++i)
            Frame(true);
        return m_shots->GetLiveCount() == size_t(kLiveShots);
    }
    ~ShotScene()
    {
        if (GetRender() && GetRender()->GetRootBlock())
            GetRender()->GetRootBlock()->Reset();
        m_shots.reset();
        DeleteLevel();
        DeletePendingObjects();
        SetParticipantFactory(nullptr);
        m_road.reset();
        m_physics.reset();
        SetPhysicsDataFactory(nullptr);
        m_engine.Release();
        Stop();
        m_settings.reset();
        g_DeltaTime = 0.0f;
    }

    // One frame: the shots step (and are drawn), then the spent ones are
    // fired again round the ring.
    void Frame(bool draw)
    {
        ++g_FrameCount;
        CPRenderBlock* block = draw ? GetRender()->GetRootBlock() : nullptr;
        m_shots->Step(block);
        if (block) {
            block->FillBuffers();
            block->Reset();
        }
        while (m_shots->GetLiveCount() < size_t(kLiveShots)) {
            const float degrees = float(m_fired * 7 % 360);
            const VECTOR3 from = OnCircle(kRadius + float(m_fired % 9) - 4.0f, degrees, 3.0f);
            // Along the road, the way the ring runs.
            const VECTOR3 along = OnCircle(1.0f, degrees + 90.0f);
            m_shots->FireShot(m_fired % 4 == 3 ? "rocket" : "tracer", from, along, 2.0f, nullptr);
            ++m_fired;
        }
    }

private:
    void WriteModels()
    {
        WriteBoxMesh();
        for (const char* model : {"tree", "zil_130_"})
            WriteText(std::string("Data/Meshes/") + model + ".rdf", "model=box.x\n");
        for (int i = 1; i <= 11; ++i)
            WriteText("Data/Meshes/subaru" + std::to_string(i) + "_enemy.rdf", "model=box.x\n");

        MeshFile tracer;
        tracer.roots = {Streak("tracer", 2.5f)};
        WriteBytes("Data/Meshes/tracer.x", MeshFileBytes(tracer, false));
        WriteText("Data/Meshes/tracer.rdf", "model=tracer.x\n[tracer]\neffectfile=simple.fx\n");
        MeshFile rocket;
        rocket.roots = {Streak("rocket", 0.9f)};
        rocket.roots[0].children = {Streak("rocket_flame", 1.4f)};
        WriteBytes("Data/Meshes/rocket.x", MeshFileBytes(rocket, false));
        WriteText("Data/Meshes/rocket.rdf",
                  "model=rocket.x\n[rocket]\neffectfile=simple.fx\n[rocket_flame]\neffectfile=simple.fx\n");
    }

    void WriteLevel()
    {
        LevelFile file;
        file.lights.push_back(LevelLight());
        file.objects.push_back({"player", OnCircle(kRadius, -2.0f), Facing(90.0f), VECTOR3(1, 1, 1)});
        for (int i = 0; i < 11; ++i)
            file.objects.push_back({"enemy" + std::to_string(i + 1), OnCircle(kRadius, -4.0f - 2.0f * float(i), -2.0f),
                                    Facing(90.0f), VECTOR3(1, 1, 1)});
        AddTrees(file, kRadius);
        file.splines = {Ring("c_path", kRadius), Ring("left", kRadius - 7.0f), Ring("right", kRadius + 7.0f)};
        WriteBytes("Data/Levels/level1.lvl", LevelFileBytes(file));
    }

    // The road: a ring of quads 20 wide under the track, in the level grid.
    void BuildRoad()
    {
        std::vector<CPVertex> vertices;
        std::vector<uint16_t> indices;
        const int pieces = 240;
        for (int i = 0; i < pieces; ++i)
            for (float r : {kRadius - 10.0f, kRadius + 10.0f}) {
                CPVertex v;
                const VECTOR3 p = OnCircle(r, 360.0f * float(i) / float(pieces));
                v.x = p.x, v.y = p.y, v.nz = 1.0f;
                vertices.push_back(v);
            }
        for (int i = 0; i < pieces; ++i) {
            const auto at = [pieces](int piece, int side) { return uint16_t(((piece % pieces) * 2) + side); };
            indices.insert(indices.end(), {at(i, 0), at(i, 1), at(i + 1, 1), at(i, 0), at(i + 1, 1), at(i + 1, 0)});
        }
        m_road = std::make_unique<CPGameObject>("road");
        m_road->SetKind(kRenderNodeMesh);
        auto* node = new CPRenderObject(m_road.get());
        node->SetMesh(vertices, indices);
        m_road->SetRenderNode(node);
        m_road->UpdateTransform();
        m_physics->BuildLevelCollision(node);
    }

    BenchGameFolder m_folder;
    std::unique_ptr<CPSettings> m_settings;
    LevelSingletons m_engine;
    std::unique_ptr<CPPhysics> m_physics;
    std::unique_ptr<CPGameObject> m_road;
    std::unique_ptr<CPShotManager> m_shots;
    QuietFactory m_factory;
    CPLevel* m_level = nullptr;
    int m_fired = 0;
};

void Run(benchmark::State& state, bool draw)
{
    ShotScene scene;
    if (!scene.Make()) {
        state.SkipWithError("the level did not load, the renderer did not start or the shots did not fly");
        return;
    }
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = g_allocations.load(std::memory_order_relaxed);
        scene.Frame(draw);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::ClobberMemory();
    }
    const double frames = double(state.iterations());
    state.counters["us_per_frame"] =
        benchmark::Counter(frames * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / frames;
    state.counters["live"] = double(kLiveShots);
}

void StepAndDraw(benchmark::State& state) { Run(state, true); }
void SteppingAlone(benchmark::State& state) { Run(state, false); }

} // namespace

BENCHMARK(StepAndDraw)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteppingAlone)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
